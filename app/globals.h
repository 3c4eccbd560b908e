#pragma once

#include <string>

namespace pendrel {

// Set once by start-up and read by whatever needs the program's folder.
inline std::string g_sAppPath;  // the program directory, ending in one backslash
inline std::string g_sIniPath;  // the settings file beside the executable

}  // namespace pendrel
