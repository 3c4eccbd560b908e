#pragma once

#include <string_view>

#include "core/ports/file.h"

namespace pendrel {

// A path with a NUL inside names nothing: the W calls would read it only up to the NUL and
// answer for another file.
inline bool NamesNothing(std::string_view path) {
    return path.find('\0') != std::string_view::npos;
}

// clsFile over the real file system, common dialogs and shell (the W forms).
class Win32File final : public clsFile {
public:
    int16_t F_ExistFile(std::string_view sFilePath) override;
    std::string F_GetFileDialog(int16_t bOpenFlg, WindowHandle lngHWnd, std::string_view strFilter,
                                std::string_view strDefDir, std::string_view sDlgTitle,
                                std::string_view sDefExt, int16_t bSumFlg) override;
    std::string F_OpenFindDialog(WindowHandle frmHwnd, std::string_view sFolder) override;
    Amount F_GetDiskFreeSpace2(std::string_view sPathName, int16_t Sw) override;
};

}  // namespace pendrel
