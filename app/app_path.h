#pragma once

#include <string>
#include <string_view>

namespace pendrel {

struct AppPaths {
    std::string appPath;  // the program directory, ending in exactly one backslash
    std::string iniPath;  // the settings file beside the executable
};

// The directory part of the executable's full path, as the platform reports folders:
// no trailing backslash, except for a drive root such as "D:\".
std::string ExecutableDirectory(std::string_view executablePath);

// The program directory and settings file for the executable's directory.
AppPaths F_AppPaths(std::string_view executableDirectory);

}  // namespace pendrel
