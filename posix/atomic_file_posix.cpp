#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <filesystem>

#include "core/ports/atomic_file.h"

namespace pendrel {

namespace {

namespace fs = std::filesystem;

class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int Get() const { return m_fd; }
    bool Valid() const { return m_fd >= 0; }
    // Closes now and tells whether the close succeeded: the last chance for a write error.
    bool Close() {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

// Sixteen hex digits from the process, the clock and a counter: no two saves running at
// once pick the same name, and O_EXCL catches the rest. (std::random_device may throw.)
std::string UniqueName() {
    static std::atomic<uint64_t> counter{0};
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    uint64_t bits = static_cast<uint64_t>(now.tv_nsec) ^ (static_cast<uint64_t>(now.tv_sec) << 30) ^
                    (static_cast<uint64_t>(::getpid()) << 40) ^ (++counter * 0x9E3779B97F4A7C15u);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string name(16, '0');
    for (char& digit : name) {
        digit = kHex[bits & 0xF];
        bits >>= 4;
    }
    return name;
}

}  // namespace

FileRead ReadSmallFile(std::string_view pathText, size_t maxBytes) {
    const fs::path path(pathText);
    // Looked at before it is opened: opening a FIFO waits for a writer, and opening some
    // devices does things.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return {errno == ENOENT ? FileReadStatus::kMissing : FileReadStatus::kUnusable, {}};
    }
    if (!S_ISREG(info.st_mode)) {
        return {};
    }
    // O_NONBLOCK in case the path was swapped for a FIFO since; checked again below.
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!fd.Valid()) {
        return {errno == ENOENT ? FileReadStatus::kMissing : FileReadStatus::kUnusable, {}};
    }
    if (::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<uintmax_t>(info.st_size) > maxBytes) {
        return {};
    }
    // Read to the end, not to the size fstat gave: the file may have grown since.
    FileRead result{FileReadStatus::kRead, {}};
    result.bytes.reserve(static_cast<size_t>(info.st_size));
    char chunk[16384];
    for (;;) {
        const ssize_t got = ::read(fd.Get(), chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return {};
        }
        if (got == 0) {
            return result;
        }
        if (result.bytes.size() + static_cast<size_t>(got) > maxBytes) {
            return {};
        }
        result.bytes.append(chunk, static_cast<size_t>(got));
    }
}

bool MakeFolders(std::string_view folderText) {
    const fs::path folder(folderText);
    std::error_code error;
    if (fs::is_directory(folder, error)) {
        return true;
    }
    const fs::path parent = folder.parent_path();
    if (parent == folder || (!parent.empty() && !MakeFolders(parent.native()))) {
        return false;
    }
    // 0700 as the XDG base directories ask for the folders a program makes there.
    if (::mkdir(folder.c_str(), 0700) == 0) {
        return true;
    }
    return errno == EEXIST && fs::is_directory(folder, error);
}

namespace {

// Where the file system has no locks, a temporary of ours older than this was left by a save
// that never finished (the program killed, the power gone): a save takes milliseconds.
constexpr time_t kStaleAfterSeconds = 60;

// ".<name>.<16 hex digits>.tmp"
bool IsOurTemporary(const std::string& name, const std::string& prefix) {
    constexpr size_t kDigits = 16;
    return name.size() == prefix.size() + kDigits + 4 &&
           name.compare(0, prefix.size(), prefix) == 0 &&
           name.compare(name.size() - 4, 4, ".tmp") == 0 &&
           name.find_first_not_of("0123456789abcdef", prefix.size()) == name.size() - 4;
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A save holds an exclusive lock on its temporary from the moment it makes it until the
// rename is done, and the kernel lets go of it when the process ends, however it ends. So a
// temporary of ours that nobody holds is one a killed save left behind, and goes now,
// whatever its age: going by age alone let the leftovers of saves killed within a minute of
// each other (a session that kills the program at every logout, a crash loop) pile up, a
// whole settings file each. The lock is taken and the name checked again before the
// removal, so that a save which has just made the file and not yet locked it loses it
// here only before it has written anything (it then makes another, see LockAsOurs).
void RemoveLeftTemporaries(const fs::path& folder, const std::string& prefix) {
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        const fs::path& path = entry.path();
        struct stat seen {};
        if (!IsOurTemporary(path.filename().string(), prefix) ||
            ::lstat(path.c_str(), &seen) != 0 || !S_ISREG(seen.st_mode)) {
            continue;
        }
        Descriptor fd(
            ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK));
        bool left = false;
        if (fd.Valid() && ::fstat(fd.Get(), &seen) == 0 && S_ISREG(seen.st_mode)) {
            if (::flock(fd.Get(), LOCK_EX | LOCK_NB) == 0) {
                left = true;
            } else if (errno != EWOULDBLOCK) {
                // No locks on this file system: only the age tells.
                left = ::time(nullptr) - seen.st_mtime > kStaleAfterSeconds;
            }
        } else if (!fd.Valid()) {
            // Not ours to open (another user's, from a run with other rights): only the age.
            left = ::time(nullptr) - seen.st_mtime > kStaleAfterSeconds;
        }
        struct stat named {};
        if (left && ::lstat(path.c_str(), &named) == 0 && SameFile(named, seen)) {
            ::unlink(path.c_str());
        }
    }
}

// Locks a temporary just made against the clean-up of other saves. False when one of them
// got to it first (it holds the lock, or has removed the name already): the file is no
// longer ours to write, and the caller makes another.
bool LockAsOurs(int fd, const fs::path& temporary) {
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // No locks on this file system: clean-ups there leave a fresh file alone.
        return errno != EWOULDBLOCK;
    }
    struct stat held {};
    struct stat named {};
    return ::fstat(fd, &held) == 0 && ::lstat(temporary.c_str(), &named) == 0 &&
           SameFile(held, named);
}

}  // namespace

bool ReplaceFile(std::string_view pathText, std::string_view bytes, bool ownerOnly) {
    const fs::path path(pathText);
    struct stat old {};
    const bool exists = ::lstat(path.c_str(), &old) == 0;
    if (exists) {
        if (!S_ISREG(old.st_mode)) {
            return false;
        }
        // The rename would go through a read-only file as if it were not there: the user
        // made it read-only to keep it as it is.
        if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
            return false;
        }
    } else if (errno != ENOENT) {
        return false;
    }

    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    std::string prefix(1, '.');
    prefix += path.filename().string();
    prefix += '.';
    // First, so that even a save that then fails for want of room gets the room back.
    RemoveLeftTemporaries(folder, prefix);

    fs::path temporary;
    int created = -1;
    for (int attempt = 0; attempt < 16 && created < 0; ++attempt) {
        temporary = folder / (prefix + UniqueName());
        temporary += ".tmp";
        // 0666 for a new file lets the umask decide, as for any file the user makes.
        created = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                         exists || ownerOnly ? 0600 : 0666);
        if (created < 0 && errno != EEXIST) {
            return false;
        }
        if (created >= 0 && !LockAsOurs(created, temporary)) {
            ::close(created);
            created = -1;
        }
    }
    Descriptor fd(created);
    if (!fd.Valid()) {
        return false;
    }
    // The lock belongs to the open file, not to one descriptor: a second one keeps it past
    // the close below (where a late write error shows), until the rename is done.
    const Descriptor held(::dup(fd.Get()));

    bool ok = true;
    if (exists && !ownerOnly) {
        ok = ::fchmod(fd.Get(), old.st_mode & 0777) == 0;
    }
    if (exists) {
        // Only root can give a file away; a root run (sudo) must not leave the user a
        // settings file they can no longer save.
        if (ok && ::geteuid() == 0 && (old.st_uid != 0 || old.st_gid != 0)) {
            ok = ::fchown(fd.Get(), old.st_uid, old.st_gid) == 0;
        }
    }
    ok = ok && held.Valid() && WriteAll(fd.Get(), bytes) && ::fsync(fd.Get()) == 0;
    ok = fd.Close() && ok;
    ok = ok && ::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) {
        ::unlink(temporary.c_str());
        return false;
    }

    // The rename itself reaches the disk with the folder. Past this point the new file is in
    // place whatever happens, so a failure here does not undo the save.
    Descriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.Valid()) {
        ::fsync(directory.Get());
    }
    return true;
}

std::optional<std::string> FollowLinks(std::string_view pathText, bool& followed) {
    fs::path path(pathText);
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code error;
        const fs::file_status status = fs::symlink_status(path, error);
        if (status.type() == fs::file_type::not_found) {
            return path.string();
        }
        if (error) {
            return std::nullopt;
        }
        if (!fs::is_symlink(status)) {
            return path.string();
        }
        const fs::path target = fs::read_symlink(path, error);
        if (error) {
            return std::nullopt;
        }
        path = target.is_absolute() ? target : path.parent_path() / target;
        followed = true;
    }
    return std::nullopt;
}

}  // namespace pendrel
