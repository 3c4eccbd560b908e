#pragma once

#include <memory>

#include "fileutil/file.h"
#include "fileutil/file_exe.h"

namespace pendrel {

// clsFile on Linux: what the main window uses is built; the rest answers as a failure.
class QtFile final : public clsFile {
public:
    int16_t F_ExistFile(std::string_view sFilePath) override;
    std::string F_GetFileDialog(int16_t bOpenFlg, WindowHandle lngHWnd, std::string_view strFilter,
                                std::string_view strDefDir, std::string_view sDlgTitle,
                                std::string_view sDefExt, int16_t bSumFlg) override;
    std::string F_OpenFindDialog(WindowHandle frmHwnd, std::string_view sFolder) override;
    Amount F_GetDiskFreeSpace2(std::string_view sPathName, int16_t Sw) override;
};

// clsFileExe on Linux: documents open with the desktop's program for their type; the rest
// answers as a failure.
class QtFileExe final : public clsFileExe {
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
};

class QtUtilities final : public UtilityFactory {
public:
    std::unique_ptr<clsFile> NewFile() override { return std::make_unique<QtFile>(); }
    std::unique_ptr<clsFileExe> NewFileExe() override { return std::make_unique<QtFileExe>(); }
};

}  // namespace pendrel
