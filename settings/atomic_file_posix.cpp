#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <ctime>

#include "settings/atomic_file.h"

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

FileRead ReadSmallFile(const fs::path& path, size_t maxBytes) {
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

bool MakeFolders(const fs::path& folder) {
    std::error_code error;
    if (fs::is_directory(folder, error)) {
        return true;
    }
    const fs::path parent = folder.parent_path();
    if (parent == folder || (!parent.empty() && !MakeFolders(parent))) {
        return false;
    }
    // 0700 as the XDG base directories ask for the folders a program makes there.
    if (::mkdir(folder.c_str(), 0700) == 0) {
        return true;
    }
    return errno == EEXIST && fs::is_directory(folder, error);
}

namespace {

// A save takes milliseconds; a temporary of ours older than this was left by a save that
// never finished (the program killed, the power gone).
constexpr auto kStaleAfter = std::chrono::minutes(1);

// Our own leftovers only: ".<name>.<16 hex digits>.tmp", old enough that no save can still
// be writing it.
void RemoveStaleTemporaries(const fs::path& folder, const std::string& prefix) {
    std::error_code error;
    const auto now = fs::file_time_type::clock::now();
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        constexpr size_t kDigits = 16;
        if (name.size() != prefix.size() + kDigits + 4 || name.compare(0, prefix.size(), prefix) ||
            name.compare(name.size() - 4, 4, ".tmp") ||
            name.find_first_not_of("0123456789abcdef", prefix.size()) != name.size() - 4 ||
            !entry.is_regular_file(error)) {
            continue;
        }
        const auto written = entry.last_write_time(error);
        if (!error && now - written > kStaleAfter) {
            fs::remove(entry.path(), error);
        }
    }
}

}  // namespace

bool ReplaceFile(const fs::path& path, std::string_view bytes) {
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
    fs::path temporary;
    int created = -1;
    for (int attempt = 0; attempt < 16 && created < 0; ++attempt) {
        temporary = folder / (prefix + UniqueName());
        temporary += ".tmp";
        // 0666 for a new file lets the umask decide, as for any file the user makes.
        created = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                         exists ? 0600 : 0666);
        if (created < 0 && errno != EEXIST) {
            return false;
        }
    }
    Descriptor fd(created);
    if (!fd.Valid()) {
        return false;
    }

    bool ok = true;
    if (exists) {
        ok = ::fchmod(fd.Get(), old.st_mode & 0777) == 0;
        // Only root can give a file away; a root run (sudo) must not leave the user a
        // settings file they can no longer save.
        if (ok && ::geteuid() == 0 && (old.st_uid != 0 || old.st_gid != 0)) {
            ok = ::fchown(fd.Get(), old.st_uid, old.st_gid) == 0;
        }
    }
    ok = ok && WriteAll(fd.Get(), bytes) && ::fsync(fd.Get()) == 0;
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
    RemoveStaleTemporaries(folder, prefix);
    return true;
}

}  // namespace pendrel
