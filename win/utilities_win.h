#pragma once

#include <memory>

#include "win/file_exe_win.h"
#include "win/file_win.h"

namespace pendrel {

// The real utility classes, for start-up's shared instances.
class Win32Utilities final : public UtilityFactory {
public:
    std::unique_ptr<clsFile> NewFile() override { return std::make_unique<Win32File>(); }
    std::unique_ptr<clsFileExe> NewFileExe() override { return std::make_unique<Win32FileExe>(); }
};

}  // namespace pendrel
