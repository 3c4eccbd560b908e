#include "posix/file_ops_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <memory>

extern char** environ;

namespace pendrel {
namespace {

// A path as the system takes it: a NUL would cut it short, so such a text names nothing.
std::optional<std::string> NativePath(std::string_view path) {
    if (path.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    return std::string(path);
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) {
        return name;
    }
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::string ParentOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool SameInode(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

uint64_t Bytes(uint64_t blocks, uint64_t blockSize) {
    // A count past what 64 bits hold is no amount either: the largest value stands for it.
    if (blockSize != 0 && blocks > UINT64_MAX / blockSize) {
        return UINT64_MAX;
    }
    return blocks * blockSize;
}

// A hidden name in the folder of `path` for what is put in its place in one rename. It does
// not borrow the name itself, which may already be as long as a name can be.
std::string HiddenNameBeside(const std::string& path, const std::string& suffix) {
    std::string name(".pendrel-");
    name += suffix;
    return JoinPath(ParentOf(path), name);
}

// A name beside `path` that no one else uses.
std::string TemporaryNameBeside(const std::string& path) {
    static std::atomic<unsigned> counter{0};
    return HiddenNameBeside(
        path, "link-" + std::to_string(getpid()) + "-" + std::to_string(counter.fetch_add(1)));
}

// A symbolic link made beside `path` and renamed over it: whoever looks sees the old link
// or the new one, never none. 0 or an errno value.
int PlaceSymlink(const std::string& target, const std::string& path) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string temporary = TemporaryNameBeside(path);
        if (symlink(target.c_str(), temporary.c_str()) != 0) {
            if (errno == EEXIST) {
                continue;
            }
            return errno;
        }
        if (rename(temporary.c_str(), path.c_str()) != 0) {
            const int error = errno;
            unlink(temporary.c_str());
            return error;
        }
        return 0;
    }
    return EEXIST;
}

bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t written = write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

// Closes a descriptor when it goes out of scope.
struct FdCloser {
    int fd;
    ~FdCloser() {
        if (fd >= 0) {
            close(fd);
        }
    }
};

// The names in a folder opened as `fd` (which it takes over), "." and ".." left out.
bool ListFolder(int fd, std::vector<std::string>& names, int& error) {
    DIR* dir = fdopendir(fd);
    if (!dir) {
        error = errno;
        close(fd);
        return false;
    }
    errno = 0;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") {
            names.push_back(name);
        }
    }
    error = errno;
    closedir(dir);
    return error == 0;
}

// Copies what `name` is in the folder `fromDir`, reading the source only through descriptors
// opened without following a link, so nothing outside what was named is read.
class Copier {
public:
    explicit Copier(const ReplaceQuestion& askReplace) : m_askReplace(askReplace) {}

    bool Declined() const { return m_declined; }

    int32_t Copy(int fromDir, const std::string& name, const std::string& to) {
        struct stat source {};
        if (fstatat(fromDir, name.c_str(), &source, AT_SYMLINK_NOFOLLOW) != 0) {
            return ShellCodeFromErrno(errno);
        }
        struct stat existing {};
        const bool exists = lstat(to.c_str(), &existing) == 0;
        if (!exists && errno != ENOENT) {
            return ShellCodeFromErrno(errno);
        }
        if (exists && SameInode(existing, source)) {
            return S_ISDIR(source.st_mode) ? shell_code::kDestinationInsideSource
                                           : shell_code::kSameFile;
        }
        if (S_ISDIR(source.st_mode)) {
            if (exists && !S_ISDIR(existing.st_mode)) {
                return shell_code::kFolderOntoFile;
            }
            if (WouldLandInside(to, source)) {
                return shell_code::kDestinationInsideSource;
            }
            return CopyFolder(fromDir, name, source, to, exists);
        }
        if (exists && S_ISDIR(existing.st_mode)) {
            return shell_code::kFileOntoFolder;
        }
        if (!S_ISREG(source.st_mode) && !S_ISLNK(source.st_mode)) {
            return shell_code::kNotSupported;  // a device, pipe or socket has no contents to copy
        }
        if (exists && !m_askReplace(to)) {
            m_declined = true;
            return shell_code::kSuccess;
        }
        return S_ISLNK(source.st_mode) ? CopyLink(fromDir, name, to)
                                       : CopyFile(fromDir, name, source, to);
    }

private:
    // Whether the folder `to` would stand inside the source folder (or be it): walked up
    // from where it goes, by inode, so no spelling of either path fools it.
    static bool WouldLandInside(const std::string& to, const struct stat& source) {
        char* resolved = realpath(ParentOf(to).c_str(), nullptr);
        if (!resolved) {
            return false;
        }
        std::string folder = resolved;
        free(resolved);
        for (;;) {
            struct stat here {};
            if (stat(folder.c_str(), &here) == 0 && SameInode(here, source)) {
                return true;
            }
            if (folder == "/") {
                return false;
            }
            folder = ParentOf(folder);
        }
    }

    int32_t CopyFolder(int fromDir, const std::string& name, const struct stat& source,
                       const std::string& to, bool exists) {
        const int fd =
            openat(fromDir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            return ShellCodeFromErrno(errno);
        }
        const FdCloser folder{fd};
        std::vector<std::string> names;
        int error = 0;
        if (!ListFolder(dup(fd), names, error)) {
            return ShellCodeFromErrno(error);
        }
        // Open to us while it fills, whatever the source's own mode; that mode comes last.
        if (!exists && mkdir(to.c_str(), 0700) != 0) {
            return ShellCodeFromErrno(errno);
        }
        int32_t result = shell_code::kSuccess;
        for (const std::string& child : names) {
            result = Copy(fd, child, JoinPath(to, child));
            if (result != shell_code::kSuccess) {
                break;
            }
        }
        if (!exists) {
            chmod(to.c_str(), source.st_mode & 07777);
        }
        return result;
    }

    static int32_t CopyLink(int fromDir, const std::string& name, const std::string& to) {
        std::string target(PATH_MAX, '\0');
        const ssize_t length = readlinkat(fromDir, name.c_str(), target.data(), target.size());
        if (length < 0) {
            return ShellCodeFromErrno(errno);
        }
        target.resize(static_cast<size_t>(length));
        return ShellCodeFromErrno(PlaceSymlink(target, to));
    }

    static int32_t CopyFile(int fromDir, const std::string& name, const struct stat& source,
                            const std::string& to) {
        const int in = openat(fromDir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (in < 0) {
            return ShellCodeFromErrno(errno);
        }
        const FdCloser input{in};
        struct stat opened {};
        if (fstat(in, &opened) != 0) {
            return ShellCodeFromErrno(errno);
        }
        if (!SameInode(opened, source) || !S_ISREG(opened.st_mode)) {
            return shell_code::kFileNotFound;  // replaced while we looked: not what was named
        }
        std::string temporary = HiddenNameBeside(to, "copy-XXXXXX");
        const int out = mkostemp(temporary.data(), O_CLOEXEC);
        if (out < 0) {
            return ShellCodeFromErrno(errno);
        }
        int error = 0;
        char buffer[64 * 1024];
        for (;;) {
            const ssize_t got = read(in, buffer, sizeof(buffer));
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got < 0 || (got > 0 && !WriteAll(out, buffer, static_cast<size_t>(got)))) {
                error = errno;
                break;
            }
            if (got == 0) {
                break;
            }
        }
        // The copy keeps the source's permissions and times, as the shell's copy does.
        if (error == 0 && fchmod(out, opened.st_mode & 0777) != 0) {
            error = errno;
        }
        const timespec times[2] = {opened.st_atim, opened.st_mtim};
        futimens(out, times);
        if (close(out) != 0 && error == 0) {
            error = errno;
        }
        if (error == 0 && rename(temporary.c_str(), to.c_str()) != 0) {
            error = errno;
        }
        if (error != 0) {
            unlink(temporary.c_str());
        }
        return ShellCodeFromErrno(error);
    }

    const ReplaceQuestion& m_askReplace;
    bool m_declined = false;
};

// Removes the folder `name` in `parentDir` with everything in it, through descriptors opened
// without following links: a link inside is removed, never what it points to.
int RemoveTreeAt(int parentDir, const std::string& name) {
    const int fd = openat(parentDir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return errno;
    }
    const FdCloser folder{fd};
    std::vector<std::string> names;
    int error = 0;
    if (!ListFolder(dup(fd), names, error)) {
        return error;
    }
    for (const std::string& child : names) {
        struct stat entry {};
        if (fstatat(fd, child.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) {
            return errno;
        }
        if (S_ISDIR(entry.st_mode)) {
            error = RemoveTreeAt(fd, child);
        } else if (unlinkat(fd, child.c_str(), 0) != 0) {
            error = errno;
        }
        if (error != 0) {
            return error;
        }
    }
    return unlinkat(parentDir, name.c_str(), AT_REMOVEDIR) == 0 ? 0 : errno;
}

}  // namespace

int32_t ShellCodeFromErrno(int error) {
    switch (error) {
        case 0:
            return shell_code::kSuccess;
        case ENOENT:
            return shell_code::kFileNotFound;
        case ENOTDIR:
        case ELOOP:
            return shell_code::kPathNotFound;
        case EACCES:
        case EPERM:
        case EROFS:
            return shell_code::kAccessDenied;
        case EBUSY:
        case ETXTBSY:
            return shell_code::kSharingViolation;
        case ENOSPC:
        case EDQUOT:
            return shell_code::kDiskFull;
        case ENOTEMPTY:
            return shell_code::kDirectoryNotEmpty;
        case ENAMETOOLONG:
            return shell_code::kNameTooLong;
        case EIO:
            return shell_code::kIoError;
        default:
            return shell_code::kUnknown;
    }
}

std::vector<std::string> SplitNameList(std::string_view names) {
    std::vector<std::string> list;
    while (!names.empty()) {
        const size_t end = names.find('\0');
        const std::string_view name = names.substr(0, end);
        if (name.empty()) {
            break;
        }
        list.emplace_back(name);
        if (end == std::string_view::npos) {
            break;
        }
        names.remove_prefix(end + 1);
    }
    return list;
}

bool IsRegularFile(std::string_view path) {
    const auto native = NativePath(path);
    struct stat info {};
    return native && stat(native->c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

int StatError(std::string_view path) {
    const auto native = NativePath(path);
    if (!native) {
        return ENOENT;
    }
    struct stat info {};
    return stat(native->c_str(), &info) == 0 ? 0 : errno;
}

bool Exists(std::string_view path) {
    const auto native = NativePath(path);
    struct stat info {};
    return native && lstat(native->c_str(), &info) == 0;
}

bool IsFolder(std::string_view path) {
    const auto native = NativePath(path);
    struct stat info {};
    return native && stat(native->c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::optional<DiskCounts> QueryDiskCounts(std::string_view path) {
    const auto native = NativePath(path);
    struct statvfs disk {};
    if (!native || statvfs(native->c_str(), &disk) != 0) {
        return std::nullopt;
    }
    const uint64_t unit = disk.f_frsize != 0 ? disk.f_frsize : disk.f_bsize;
    // f_bavail leaves out the blocks kept for the superuser: what this user may still write.
    return DiskCounts{Bytes(disk.f_bavail, unit), Bytes(disk.f_blocks, unit),
                      Bytes(disk.f_bfree, unit)};
}

int32_t CopyItems(const std::vector<std::string>& sources, std::string_view destination,
                  const ReplaceQuestion& askReplace) {
    // An empty list is refused as the shell refuses it; an empty destination is the
    // current folder, as it is there.
    if (sources.empty()) {
        return shell_code::kAccessDenied;
    }
    const auto native = NativePath(destination.empty() ? std::string_view(".") : destination);
    if (!native) {
        return shell_code::kPathNotFound;
    }
    // Nothing is copied unless every source is there.
    for (const std::string& source : sources) {
        struct stat info {};
        if (lstat(WithoutTrailingSeparators(source).c_str(), &info) != 0) {
            return ShellCodeFromErrno(errno);
        }
    }
    struct stat target {};
    bool intoFolder = stat(native->c_str(), &target) == 0 && S_ISDIR(target.st_mode);
    std::error_code error;
    if (!intoFolder && (sources.size() > 1 || native->back() == '/')) {
        // Several names go into a folder, made when it is not there yet.
        std::filesystem::create_directories(*native, error);
        if (error) {
            return ShellCodeFromErrno(error.value());
        }
        intoFolder = true;
    } else if (!intoFolder) {
        // One name to a new name: the folders on the way are made, as the shell makes them.
        std::filesystem::create_directories(ParentOf(*native), error);
        if (error) {
            return ShellCodeFromErrno(error.value());
        }
    }
    Copier copier(askReplace);
    for (const std::string& named : sources) {
        const std::string source = WithoutTrailingSeparators(named);
        const std::string to = intoFolder ? JoinPath(*native, BaseName(source)) : *native;
        const int32_t result = copier.Copy(AT_FDCWD, source, to);
        if (result != shell_code::kSuccess) {
            return result;
        }
    }
    return copier.Declined() ? shell_code::kCancelled : shell_code::kSuccess;
}

std::string WithoutTrailingSeparators(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') {
        path.remove_suffix(1);
    }
    return std::string(path);
}

int32_t CheckDeletable(const std::vector<std::string>& names) {
    if (names.empty()) {
        return shell_code::kAccessDenied;
    }
    for (const std::string& named : names) {
        const std::string name = WithoutTrailingSeparators(named);
        const std::string last = BaseName(name);
        if (name == "/" || last == "." || last == "..") {
            return shell_code::kAccessDenied;
        }
        struct stat info {};
        if (lstat(name.c_str(), &info) != 0) {
            return ShellCodeFromErrno(errno);
        }
    }
    return shell_code::kSuccess;
}

int32_t RemoveForGood(const std::string& named) {
    const std::string name = WithoutTrailingSeparators(named);
    struct stat info {};
    if (lstat(name.c_str(), &info) != 0) {
        return ShellCodeFromErrno(errno);
    }
    if (S_ISDIR(info.st_mode)) {
        return ShellCodeFromErrno(RemoveTreeAt(AT_FDCWD, name));
    }
    return ShellCodeFromErrno(unlink(name.c_str()) == 0 ? 0 : errno);
}

int WriteSymlink(const std::string& target, std::string_view linkPath) {
    const auto native = NativePath(linkPath);
    if (!native || target.find('\0') != std::string::npos) {
        return EINVAL;
    }
    struct stat existing {};
    if (lstat(native->c_str(), &existing) != 0) {
        return symlink(target.c_str(), native->c_str()) == 0 ? 0 : errno;
    }
    // Only a link is rewritten; a file or folder of that name is not ours to replace.
    if (!S_ISLNK(existing.st_mode)) {
        return S_ISDIR(existing.st_mode) ? EISDIR : EEXIST;
    }
    return PlaceSymlink(target, *native);
}

int ReadSymlink(std::string_view path, std::string& target) {
    const auto native = NativePath(path);
    if (!native) {
        return ENOENT;
    }
    std::string text(256, '\0');
    for (;;) {
        const ssize_t length =
            readlink(WithoutTrailingSeparators(*native).c_str(), text.data(), text.size());
        if (length < 0) {
            return errno;
        }
        if (static_cast<size_t>(length) < text.size()) {
            text.resize(static_cast<size_t>(length));
            break;
        }
        text.resize(text.size() * 2);
    }
    if (!text.empty() && text.front() == '/') {
        target = text;
        return 0;
    }
    // A relative link is read from its own folder; the caller gets where that leads.
    std::error_code error;
    const std::filesystem::path folder =
        std::filesystem::absolute(ParentOf(WithoutTrailingSeparators(*native)), error);
    if (error) {
        return error.value();
    }
    target = (folder / text).lexically_normal().string();
    return 0;
}

int RunAndWait(const std::vector<std::string>& argv) {
    if (argv.empty() || argv.front().empty()) {
        return ENOENT;
    }
    std::vector<char*> arguments;
    for (const std::string& argument : argv) {
        arguments.push_back(const_cast<char*>(argument.c_str()));
    }
    arguments.push_back(nullptr);

    // The program starts with no signal blocked and a broken pipe ending it as usual,
    // whatever this process set for itself.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t child = 0;
    const int started =
        posix_spawnp(&child, arguments.front(), nullptr, &attributes, arguments.data(), environ);
    posix_spawnattr_destroy(&attributes);
    if (started != 0) {
        return started;
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return 0;
}

}  // namespace pendrel
