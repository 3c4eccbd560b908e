#pragma once

#include <string>
#include <string_view>

namespace pendrel {

struct AppPaths {
    std::string appPath;  // the program directory, ending in exactly one backslash
    std::string iniPath;  // the settings file beside the executable
};

// The program directory and settings file for the executable's directory.
AppPaths F_AppPaths(std::string_view executableDirectory);

}  // namespace pendrel
