#pragma once

#include <string>
#include <string_view>

namespace pendrel {

// The directory part of an executable's full path, as the platform reports folders:
// no trailing backslash, except for a drive root such as "D:\".
std::string ExecutableDirectory(std::string_view executablePath);

}  // namespace pendrel
