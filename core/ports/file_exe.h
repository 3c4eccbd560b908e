#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/ports/file.h"

namespace pendrel {

// A program that could not be started: the one failure that F_ShellWaitProcess lets reach
// its caller, with the platform's error number and text.
class ProgramStartError : public std::runtime_error {
public:
    ProgramStartError(int32_t number, const std::string& description)
        : std::runtime_error(description), m_number(number) {}
    int32_t Number() const { return m_number; }

private:
    int32_t m_number;
};

// clsFileExe: work handed to the shell. Stateless; failures come back as texts.
class clsFileExe {
public:
    virtual ~clsFileExe() = default;

    // Opens a document with its associated program: empty text, or the shell's error text.
    virtual std::string F_ExecuteFileRelation(std::string_view sPath) = 0;
    // Copies through the shell (its own dialogs): 0 on success.
    virtual int32_t F_FileCopy(WindowHandle frmHwnd, std::string_view sMotoPath,
                               std::string_view sSakiPath) = 0;
    // Deletes through the shell; iFlg 0 keeps an undo (the recycle bin). Names are joined by
    // one NUL each. The shell's result in decimal, "0" on success.
    virtual std::string F_FileDelete(WindowHandle frmHwnd, std::string_view sFiles,
                                     int16_t iFlg) = 0;
    // The full path of the program associated with a document, or the empty text.
    virtual std::string F_GetPathWithRelation(std::string_view sFilePath) = 0;
    // The target of a shortcut file, or the empty text; bErrDisp -1 shows a failure first.
    virtual std::string F_GetPathFromLNK(std::string_view sPath, int16_t bErrDisp) = 0;
    // Writes a shortcut to sMotoPath at sSakiPath: empty text, or the error text.
    virtual std::string F_CreateLNK(std::string_view sMotoPath, std::string_view sSakiPath) = 0;
    // Starts a command line and returns 0 once the program has ended. Throws
    // ProgramStartError when it cannot be started.
    virtual int32_t F_ShellWaitProcess(std::string_view sExePath) = 0;
    // Hands an address (web, mailto:) to the shell as it is: empty text, or the error text.
    virtual std::string F_OpenBrowser(WindowHandle frmHwnd, std::string_view sURL) = 0;
    // The file's property sheet: empty text, or the name and why nothing was shown.
    virtual std::string F_ShowPropety(std::string_view sFileName, WindowHandle OwnhWnd) = 0;
};

// Where start-up gets the shared instances from.
class UtilityFactory {
public:
    virtual ~UtilityFactory() = default;
    virtual std::unique_ptr<clsFile> NewFile() = 0;
    virtual std::unique_ptr<clsFileExe> NewFileExe() = 0;
};

}  // namespace pendrel
