#pragma once

#include <memory>
#include <string>

#include "core/ports/file.h"
#include "core/ports/file_exe.h"

namespace pendrel {

// Set once by start-up from what the front end supplies.
inline std::string g_sAppPath;  // the program's folder, UTF-8
inline std::string g_sIniPath;  // the settings file, UTF-8

// The shared utility objects, from start-up to shutdown.
inline std::unique_ptr<clsFile> g_objFile;
inline std::unique_ptr<clsFileExe> g_objFileExe;

}  // namespace pendrel
