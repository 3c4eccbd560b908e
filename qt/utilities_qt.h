#pragma once

#include <memory>

#include "core/ports/file.h"
#include "core/ports/file_exe.h"

class QWidget;

namespace pendrel {

// On Linux a WindowHandle is the owner window's QWidget*, or null for none.
inline WindowHandle QtWindowHandle(QWidget* window) {
    return window;
}

// clsFile on Linux: stat() and statvfs(), Qt's own file dialog with the common dialog's
// rules, and the folder shown by the desktop's file manager.
class QtFile final : public clsFile {
public:
    int16_t F_ExistFile(std::string_view sFilePath) override;
    std::string F_GetFileDialog(int16_t bOpenFlg, WindowHandle lngHWnd, std::string_view strFilter,
                                std::string_view strDefDir, std::string_view sDlgTitle,
                                std::string_view sDefExt, int16_t bSumFlg) override;
    std::string F_OpenFindDialog(WindowHandle frmHwnd, std::string_view sFolder) override;
    Amount F_GetDiskFreeSpace2(std::string_view sPathName, int16_t Sw) override;
};

// clsFileExe on Linux: documents and addresses open through the desktop (xdg-open), the
// program for a type comes from GIO, the trash is the desktop's, shortcuts are symbolic
// links and property sheets belong to the file manager (org.freedesktop.FileManager1).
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

private:
    std::string F_ShellErrorText(int32_t lngCode) const;
};

class QtUtilities final : public UtilityFactory {
public:
    std::unique_ptr<clsFile> NewFile() override { return std::make_unique<QtFile>(); }
    std::unique_ptr<clsFileExe> NewFileExe() override { return std::make_unique<QtFileExe>(); }
};

}  // namespace pendrel
