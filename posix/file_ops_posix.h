#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/amount.h"

namespace pendrel {

// The result codes of the shell's file operations, numbered as Windows numbers them, so that
// a caller written against the Windows class reads the same numbers here.
namespace shell_code {
inline constexpr int32_t kSuccess = 0;
inline constexpr int32_t kFileNotFound = 2;                // ERROR_FILE_NOT_FOUND
inline constexpr int32_t kPathNotFound = 3;                // ERROR_PATH_NOT_FOUND
inline constexpr int32_t kAccessDenied = 5;                // ERROR_ACCESS_DENIED
inline constexpr int32_t kSharingViolation = 32;           // ERROR_SHARING_VIOLATION
inline constexpr int32_t kNotSupported = 50;               // ERROR_NOT_SUPPORTED
inline constexpr int32_t kDiskFull = 112;                  // ERROR_DISK_FULL
inline constexpr int32_t kSameFile = 0x71;                 // DE_SAMEFILE
inline constexpr int32_t kDestinationInsideSource = 0x76;  // DE_DESTSUBTREE
inline constexpr int32_t kFolderOntoFile = 0x7E;           // DE_FLDDESTISFILE
inline constexpr int32_t kFileOntoFolder = 0x80;           // DE_FILEDESTISFLD
inline constexpr int32_t kDirectoryNotEmpty = 145;         // ERROR_DIR_NOT_EMPTY
inline constexpr int32_t kNameTooLong = 206;               // ERROR_FILENAME_EXCED_RANGE
inline constexpr int32_t kIoError = 1117;                  // ERROR_IO_DEVICE
inline constexpr int32_t kCancelled = 1223;                // ERROR_CANCELLED
inline constexpr int32_t kUnknown = 0x402;  // the shell's "unknown error" for a bad path
}  // namespace shell_code

// An errno value as the shell's result code for the same failure.
int32_t ShellCodeFromErrno(int error);

// A list of names as the shell takes it: joined by one NUL each, ended by the first empty
// name (two NULs in a row end it, as they end the shell's list).
std::vector<std::string> SplitNameList(std::string_view names);

// stat() of the path, following links: an existing regular file. A path with a NUL inside
// names nothing.
bool IsRegularFile(std::string_view path);

// The errno of stat() for the path, 0 when it exists.
int StatError(std::string_view path);

// lstat(): something of that name exists, a dangling link included.
bool Exists(std::string_view path);

// stat(): an existing folder, or a link to one.
bool IsFolder(std::string_view path);

// statvfs(): the disk's three counts in bytes, or nothing when the query fails.
std::optional<DiskCounts> QueryDiskCounts(std::string_view path);

// Asked before an existing file is replaced; false keeps it.
using ReplaceQuestion = std::function<bool(const std::string& path)>;

// Copies files and folders as the shell's copy does: into `destination` when it is a folder
// (or when several names are copied, creating it), else to that name. Folders are copied
// whole; a symbolic link is copied as a link, never followed, wherever it stands. Existing
// files are replaced only when `askReplace` says so, through a temporary beside them, so a
// failed copy leaves the old file whole. 0 on success, else a shell result code.
int32_t CopyItems(const std::vector<std::string>& sources, std::string_view destination,
                  const ReplaceQuestion& askReplace);

// Whether every name may be deleted before anything is: 0, or the code for the first that
// does not exist or must not go (the root folder, "." and "..").
int32_t CheckDeletable(const std::vector<std::string>& names);

// The name without the separators after it, so a link named "link/" is the link itself.
std::string WithoutTrailingSeparators(std::string_view path);

// Deletes for good: a file or link is unlinked, a folder removed with everything in it
// without following any link inside. 0 on success, else a shell result code.
int32_t RemoveForGood(const std::string& name);

// Makes `linkPath` a symbolic link to `target`; an existing link there is replaced in one
// step, anything else there stays. 0 or an errno value.
int WriteSymlink(const std::string& target, std::string_view linkPath);

// The target of the symbolic link at `path`, as an absolute path when the link's own text is
// relative (to the link's folder). 0 or an errno value.
int ReadSymlink(std::string_view path, std::string& target);

// Starts argv[0] (looked up on PATH when it holds no '/') with the arguments, never through
// a shell, and waits for it to end; the calling thread blocks meanwhile. 0 once it ended, or
// the errno value that kept it from starting.
int RunAndWait(const std::vector<std::string>& argv);

}  // namespace pendrel
