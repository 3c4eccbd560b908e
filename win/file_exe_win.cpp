#include "win/file_exe_win.h"

#include <windows.h>

#include <shellapi.h>

#include "core/paths.h"
#include "core/shell_texts.h"
#include "win/automation_win.h"
#include "win/file_win.h"
#include "win/handles_win.h"
#include "win/message_box_win.h"
#include "win/module_path_win.h"
#include "win/system_error_win.h"
#include "win/text_win.h"

namespace pendrel {
namespace {

constexpr wchar_t kShellObject[] = L"Wscript.Shell";
constexpr char kNoPropertySheet[] = "のプロパティダイアログが表示できませんでした！";
// FindExecutable writes at most MAX_PATH characters; the buffer has room to spare.
constexpr size_t kAssociationBufferLength = 516;

// The shell's shortcut object for the .lnk file at `path`, read if the file exists. COM must
// be initialized on this thread while it lives.
AutomationObject ShortcutAt(std::string_view path) {
    AutomationObject shell = AutomationObject::Create(kShellObject);
    Variant result;
    shell.Call(L"CreateShortcut", {Widen(path)}, &result);
    return AutomationObject::FromResult(result);
}

HWND AsWindow(WindowHandle window) {
    return static_cast<HWND>(window);
}

// ShellExecute and FindExecutable return their result code dressed as an HINSTANCE.
int32_t ShellCode(HINSTANCE result) {
    return static_cast<int32_t>(reinterpret_cast<intptr_t>(result));
}

// The shell reads pFrom and pTo as lists: every name ended by a NUL, the list by one more.
// A caller that joins names with one NUL each gets a list of several.
std::wstring ShellNameList(std::string_view names) {
    std::wstring list = Widen(names);
    list.push_back(L'\0');
    list.push_back(L'\0');
    return list;
}

std::wstring CurrentDirectory() {
    std::wstring directory(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetCurrentDirectoryW(static_cast<DWORD>(directory.size()), directory.data());
        if (length == 0) {
            return {};
        }
        if (length < directory.size()) {
            directory.resize(length);
            return directory;
        }
        directory.resize(length);  // the size it needs, its NUL included
    }
}

int32_t RunFileOperation(WindowHandle window, UINT function, const std::wstring& from,
                         const std::wstring* to, FILEOP_FLAGS flags) {
    SHFILEOPSTRUCTW operation{};
    operation.hwnd = AsWindow(window);
    operation.wFunc = function;
    operation.pFrom = from.c_str();
    operation.pTo = to ? to->c_str() : nullptr;
    operation.fFlags = flags;
    return SHFileOperationW(&operation);
}

}  // namespace

std::string Win32FileExe::F_ExecuteFileRelation(std::string_view sPath) {
    if (NamesNothing(sPath)) {
        return F_ShellErrorText(SE_ERR_FNF);
    }
    const std::wstring path = Widen(sPath);
    const HINSTANCE result =
        ShellExecuteW(GetDesktopWindow(), L"open", path.c_str(), L"", L"", SW_SHOW);
    return F_ShellErrorText(ShellCode(result));
}

int32_t Win32FileExe::F_FileCopy(WindowHandle frmHwnd, std::string_view sMotoPath,
                                 std::string_view sSakiPath) {
    const std::wstring from = ShellNameList(sMotoPath);
    const std::wstring to = ShellNameList(sSakiPath);
    return RunFileOperation(frmHwnd, FO_COPY, from, &to, FOF_ALLOWUNDO);
}

std::string Win32FileExe::F_FileDelete(WindowHandle frmHwnd, std::string_view sFiles,
                                       int16_t iFlg) {
    const std::wstring from = ShellNameList(sFiles);
    const FILEOP_FLAGS flags = iFlg == 0 ? FOF_ALLOWUNDO : 0;
    return std::to_string(RunFileOperation(frmHwnd, FO_DELETE, from, nullptr, flags));
}

std::string Win32FileExe::F_GetPathWithRelation(std::string_view sFilePath) {
    if (NamesNothing(sFilePath)) {
        return {};
    }
    const std::wstring file = Widen(sFilePath);
    const std::wstring directory = CurrentDirectory();
    std::wstring buffer(kAssociationBufferLength, L'\0');
    const int32_t code = ShellCode(FindExecutableW(file.c_str(), directory.c_str(), buffer.data()));
    if (code <= kShellSuccessAbove) {
        return {};
    }
    const size_t end = buffer.find(L'\0');
    if (end != std::wstring::npos) {
        buffer.resize(end);
    }
    return Narrow(buffer);
}

std::string Win32FileExe::F_GetPathFromLNK(std::string_view sPath, int16_t bErrDisp) {
    std::string errorText;
    try {
        const ComApartment apartment;
        AutomationObject shortcut = ShortcutAt(sPath);
        return Narrow(shortcut.GetText(L"TargetPath"));
    } catch (const AutomationError& error) {
        errorText = ErrorText(error.Number(), error.what());
    }
    // The objects and COM are released by now; the box only reports.
    if (bErrDisp == -1) {
        // Over whichever of the program's windows is active, as a message box of its own.
        ShowMessageBox(GetActiveWindow(), errorText, MessageKind::kExclamation);
    }
    return {};
}

std::string Win32FileExe::F_CreateLNK(std::string_view sMotoPath, std::string_view sSakiPath) {
    try {
        const ComApartment apartment;
        AutomationObject shortcut = ShortcutAt(sSakiPath);
        shortcut.PutText(L"TargetPath", Widen(sMotoPath));
        shortcut.Call(L"Save", {});
    } catch (const AutomationError& error) {
        return ErrorText(error.Number(), error.what());
    }
    return {};
}

int32_t Win32FileExe::F_ShellWaitProcess(std::string_view sExePath) {
    // CreateProcess may write into the command line, so it gets a copy of its own.
    std::wstring commandLine = Widen(sExePath);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &started)) {
        const DWORD error = GetLastError();
        throw ProgramStartError(static_cast<int32_t>(error), SystemErrorDescription(error));
    }
    const UniqueHandle thread(started.hThread);
    // The handle from the start itself: it stays valid after the program ends and cannot
    // stand for another process that later gets the same identifier.
    const UniqueHandle process(started.hProcess);
    WaitForSingleObject(process.get(), INFINITE);
    return 0;
}

std::string Win32FileExe::F_OpenBrowser(WindowHandle frmHwnd, std::string_view sURL) {
    const std::wstring url = Widen(sURL);
    // The exe's own folder as the platform reports it: a trailing backslash only at a root.
    const std::wstring directory = Widen(ExecutableDirectory(ModuleFileName()));
    const HINSTANCE result =
        ShellExecuteW(AsWindow(frmHwnd), L"open", url.c_str(), nullptr, directory.c_str(), SW_HIDE);
    return F_ShellErrorText(ShellCode(result));
}

std::string Win32FileExe::F_ShowPropety(std::string_view sFileName, WindowHandle OwnhWnd) {
    const std::wstring file = Widen(sFileName);
    SHELLEXECUTEINFOW execute{};
    execute.cbSize = sizeof(execute);
    execute.fMask = SEE_MASK_INVOKEIDLIST | SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    execute.hwnd = AsWindow(OwnhWnd);
    execute.lpVerb = L"properties";
    execute.lpFile = file.c_str();
    execute.lpParameters = L"";
    execute.lpDirectory = L"";
    execute.nShow = SW_HIDE;
    const BOOL shown = ShellExecuteExW(&execute);
    // Asking for the process handle makes it ours to close, whether or not the sheet showed.
    const UniqueHandle process(execute.hProcess);
    if (shown) {
        return {};
    }
    return std::string(sFileName) + kNoPropertySheet;
}

std::string Win32FileExe::F_ShellErrorText(int32_t lngCode) const {
    return std::string(ShellErrorText(lngCode));
}

}  // namespace pendrel
