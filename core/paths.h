#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace pendrel {

// The directory part of a Windows executable's full path, as Windows reports folders:
// no trailing backslash, except for a drive root such as "D:\".
std::string ExecutableDirectory(std::string_view executablePath);

// Paths cross into the program's UTF-8 text and back without a code page on the way.
std::string PathToUtf8(const std::filesystem::path& path);
std::filesystem::path Utf8ToPath(std::string_view utf8);

}  // namespace pendrel
