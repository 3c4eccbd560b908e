#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

// The few file operations the settings file needs beyond the standard library: a read that
// cannot block or run away, and a replace that cannot leave half a file. One implementation
// per platform (atomic_file_posix.cpp).

namespace pendrel {

enum class FileReadStatus {
    kRead,      // a regular file of at most the given size, in `bytes`
    kMissing,   // nothing at the path
    kUnusable,  // something that is not such a file: a folder, a FIFO, a device, a symlink
                // loop, a file too big or unreadable
};

struct FileRead {
    FileReadStatus status = FileReadStatus::kUnusable;
    std::string bytes;
};

// Never opens anything but a regular file, so a FIFO or a device cannot block the caller.
FileRead ReadSmallFile(const std::filesystem::path& path, size_t maxBytes);

// Creates the folder and any missing parents, each for its owner's eyes only.
bool MakeFolders(const std::filesystem::path& folder);

// Puts `bytes` at `path` (a regular file or nothing; not a symlink): written to a new file in
// the same folder, flushed to the disk, renamed over the old one, the folder flushed. An
// existing file keeps its permissions and, where the caller may set it, its owner; a file the
// caller may not write stays as it is. On any failure the old file is untouched and no
// temporary file is left behind. Each call that gets as far as writing first removes the
// temporaries that calls killed in the middle left behind, however recent: the temporary
// is locked while it is written, and one nobody holds any more belongs to no running save.
bool ReplaceFile(const std::filesystem::path& path, std::string_view bytes);

}  // namespace pendrel
