#pragma once

#include "core/ports/file_exe.h"

namespace pendrel {

// clsFileExe over the real shell, Windows Script Host and processes (the W forms).
class Win32FileExe final : public clsFileExe {
public:
    std::string F_ExecuteFileRelation(std::string_view sPath) override;
    int32_t F_FileCopy(WindowHandle frmHwnd, std::string_view sMotoPath,
                       std::string_view sSakiPath) override;
    std::string F_FileDelete(WindowHandle frmHwnd, std::string_view sFiles, int16_t iFlg) override;
    std::string F_GetPathWithRelation(std::string_view sFilePath) override;
    std::string F_GetPathFromLNK(std::string_view sPath, int16_t bErrDisp) override;
    std::string F_CreateLNK(std::string_view sMotoPath, std::string_view sSakiPath) override;
    int32_t F_ShellWaitProcess(std::string_view sExePath) override;
    std::string F_OpenBrowser(WindowHandle frmHwnd, std::string_view sURL) override;
    std::string F_ShowPropety(std::string_view sFileName, WindowHandle OwnhWnd) override;

private:
    std::string F_ShellErrorText(int32_t lngCode) const;
};

}  // namespace pendrel
