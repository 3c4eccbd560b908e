#pragma once

#include <filesystem>
#include <memory>

#include "core/ports/file.h"
#include "core/ports/file_exe.h"

namespace pendrel {

// Set once by start-up from what the front end supplies.
inline std::filesystem::path g_sAppPath;  // the program's folder
inline std::filesystem::path g_sIniPath;  // the settings file

// The shared utility objects, from start-up to shutdown.
inline std::unique_ptr<clsFile> g_objFile;
inline std::unique_ptr<clsFileExe> g_objFileExe;

}  // namespace pendrel
