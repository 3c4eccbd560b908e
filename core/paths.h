#pragma once

#include <string>
#include <string_view>

// Paths are UTF-8 text in the core, as every other text is: each platform turns them into
// its own form at its boundary (UTF-16 for the Win32 calls, the bytes themselves on Linux).

namespace pendrel {

// The directory part of a Windows executable's full path, as Windows reports folders:
// no trailing backslash, except for a drive root such as "D:\".
std::string ExecutableDirectory(std::string_view executablePath);

// `name` (a relative name) inside `folder`: joined by this platform's separator unless the
// folder already ends in a separator; an empty folder gives the name alone.
std::string JoinPath(std::string_view folder, std::string_view name);

// What comes before the last '/' of a POSIX path, without the slashes that end it unless
// nothing else is left: "/usr/bin/pendrel" -> "/usr/bin", "/pendrel" -> "/", "/usr/bin/" ->
// "/usr/bin"; empty for a bare name.
std::string ParentFolder(std::string_view path);

}  // namespace pendrel
