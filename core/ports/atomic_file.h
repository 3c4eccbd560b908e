#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The few file operations the settings file needs from the system: a read that cannot block
// or run away, and a replace that cannot leave half a file. Paths are the system's bytes
// (UTF-8). One implementation per platform (atomic_file_posix.cpp).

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
FileRead ReadSmallFile(std::string_view path, size_t maxBytes);

// Creates the folder and any missing parents, each for its owner's eyes only.
bool MakeFolders(std::string_view folder);

// Puts `bytes` at `path` (a regular file or nothing; not a symlink): written to a new file in
// the same folder, flushed to the disk, renamed over the old one, the folder flushed. An
// existing file keeps its permissions and, where the caller may set it, its owner; a file the
// caller may not write stays as it is. On any failure the old file is untouched and no
// temporary file is left behind. Each call that gets as far as writing first removes the
// temporaries that calls killed in the middle left behind, however recent: the temporary
// is locked while it is written, and one nobody holds any more belongs to no running save.
// `ownerOnly` makes the file, new or old, readable by its owner only (a permission the
// desktop granted, which any program of the user's could otherwise present as its own).
bool ReplaceFile(std::string_view path, std::string_view bytes, bool ownerOnly = false);

// Where a chain of symlinks ends: `path` itself when it is no symlink or names nothing, else
// the last link's target (a relative one taken from the link's folder), with `followed` set;
// nothing for a loop or a step that cannot be read.
std::optional<std::string> FollowLinks(std::string_view path, bool& followed);

}  // namespace pendrel
