#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/amount.h"

namespace pendrel {

// A window as the utility classes take it: the platform's handle, opaque here.
using WindowHandle = void*;

// clsFile: questions about files and the common file dialogs. Stateless.
class clsFile {
public:
    virtual ~clsFile() = default;

    // -1 when the path names an existing file that is not a folder, else 0.
    virtual int16_t F_ExistFile(std::string_view sFilePath) = 0;

    // The Open (bOpenFlg -1) or Save dialog. Returns the chosen file, the raw buffer of a
    // multiple selection (bSumFlg -1), or the empty text when the user cancels.
    // strFilter holds descriptions and patterns, each ended by a NUL.
    virtual std::string F_GetFileDialog(int16_t bOpenFlg, WindowHandle lngHWnd,
                                        std::string_view strFilter, std::string_view strDefDir,
                                        std::string_view sDlgTitle, std::string_view sDefExt,
                                        int16_t bSumFlg) = 0;

    // The shell's search window for a folder: empty when it opened, else a message.
    virtual std::string F_OpenFindDialog(WindowHandle frmHwnd, std::string_view sFolder) = 0;

    // A disk's size (Sw 0), free bytes for this user (1) or free bytes in all (2); -1 when
    // the disk cannot be queried, 0 for any other Sw.
    virtual Amount F_GetDiskFreeSpace2(std::string_view sPathName, int16_t Sw) = 0;
};

}  // namespace pendrel
