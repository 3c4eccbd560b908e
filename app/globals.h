#pragma once

#include <memory>
#include <string>

#include "fileutil/file.h"
#include "fileutil/file_exe.h"

namespace pendrel {

// Set once by start-up and read by whatever needs the program's folder.
inline std::string g_sAppPath;  // the program directory, ending in one backslash
inline std::string g_sIniPath;  // the settings file beside the executable

// The shared utility objects, from start-up to shutdown.
inline std::unique_ptr<clsFile> g_objFile;
inline std::unique_ptr<clsFileExe> g_objFileExe;

}  // namespace pendrel
