#include "win/file_win.h"

#include <windows.h>

#include <commdlg.h>
#include <shellapi.h>

#include <exception>
#include <new>
#include <string>

#include "core/file_dialog.h"
#include "core/shell_texts.h"
#include "win/system_error_win.h"
#include "win/text_win.h"

namespace pendrel {
namespace {

// An empty text means "none" to the dialog: a null pointer, not a pointer to nothing.
const wchar_t* OrNull(const std::wstring& text) {
    return text.empty() ? nullptr : text.c_str();
}

}  // namespace

int16_t Win32File::F_ExistFile(std::string_view sFilePath) {
    if (NamesNothing(sFilePath)) {
        return 0;
    }
    const DWORD attributes = GetFileAttributesW(Widen(sFilePath).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return 0;
    }
    return -1;
}

std::string Win32File::F_GetFileDialog(int16_t bOpenFlg, WindowHandle lngHWnd,
                                       std::string_view strFilter, std::string_view strDefDir,
                                       std::string_view sDlgTitle, std::string_view sDefExt,
                                       int16_t bSumFlg) {
    const FileDialogSetup setup = ChooseFileDialog(bOpenFlg, bSumFlg, !sDefExt.empty());

    // The dialog reads pairs of NUL-ended texts until an empty one, so the list must end in
    // two NULs: the caller ends the last pattern with one and the string's own terminator
    // gives the other. A caller who left the last NUL off would send the dialog reading
    // past the end; add it for them.
    std::wstring filter = Widen(strFilter);
    if (!filter.empty() && filter.back() != L'\0') {
        filter.push_back(L'\0');
    }
    const std::wstring initialDir = Widen(strDefDir);
    const std::wstring title = Widen(sDlgTitle);
    const std::wstring defaultExt = setup.useDefaultExt ? Widen(sDefExt) : std::wstring();
    std::wstring file(setup.bufferChars, L'\0');
    std::wstring fileTitle(setup.bufferChars, L'\0');

    OPENFILENAMEW record{};
    // The record's first size, without the three fields Windows 2000 appended (and so
    // without the places bar they switch on).
    record.lStructSize = OPENFILENAME_SIZE_VERSION_400W;
    record.hwndOwner = static_cast<HWND>(lngHWnd);
    record.hInstance = GetModuleHandleW(nullptr);
    record.lpstrFilter = OrNull(filter);
    record.nFilterIndex = 1;
    record.lpstrFile = file.data();
    record.nMaxFile = static_cast<DWORD>(file.size());
    record.lpstrFileTitle = fileTitle.data();
    record.nMaxFileTitle = static_cast<DWORD>(fileTitle.size());
    record.lpstrInitialDir = OrNull(initialDir);
    record.lpstrTitle = OrNull(title);
    record.Flags = setup.flags;
    record.lpstrDefExt = setup.useDefaultExt ? defaultExt.c_str() : nullptr;

    const BOOL chosen = setup.open ? GetOpenFileNameW(&record) : GetSaveFileNameW(&record);
    if (!chosen) {
        return {};
    }
    // The whole buffer: a multiple selection is a list of NUL-ended names that the caller
    // splits; for one file FileDialogResult cuts it at the first NUL.
    return FileDialogResult(Narrow(file), setup);
}

std::string Win32File::F_OpenFindDialog(WindowHandle frmHwnd, std::string_view sFolder) {
    try {
        if (NamesNothing(sFolder)) {
            return FindDialogText(SE_ERR_FNF);
        }
        const std::wstring folder = Widen(sFolder);
        // The parameters and the directory are the one-character text "1", not empty; the
        // "find" verb takes no use of either.
        const HINSTANCE result = ShellExecuteW(static_cast<HWND>(frmHwnd), L"find", folder.c_str(),
                                               L"1", L"1", SW_SHOWNORMAL);
        // Not a real instance handle: the shell's result code in a handle's clothing.
        return FindDialogText(static_cast<int32_t>(reinterpret_cast<intptr_t>(result)));
    } catch (const std::bad_alloc&) {
        // Running out of memory is the system's own "not enough storage" error, so the
        // caller sees the number and text that Windows gives for it.
        return ErrorText(ERROR_NOT_ENOUGH_MEMORY, SystemErrorDescription(ERROR_NOT_ENOUGH_MEMORY));
    } catch (const std::exception&) {
        // Any other failure of our own has no system error of its own: report it as the
        // system's unspecified failure, E_FAIL, with the system's text for that.
        return ErrorText(static_cast<int32_t>(E_FAIL),
                         SystemErrorDescription(static_cast<DWORD>(E_FAIL)));
    }
}

Amount Win32File::F_GetDiskFreeSpace2(std::string_view sPathName, int16_t Sw) {
    try {
        ULARGE_INTEGER freeToCaller{};
        ULARGE_INTEGER total{};
        ULARGE_INTEGER totalFree{};
        const BOOL queried =
            !NamesNothing(sPathName) &&
            GetDiskFreeSpaceExW(Widen(sPathName).c_str(), &freeToCaller, &total, &totalFree);
        return DiskSpaceAmount(queried != 0,
                               {freeToCaller.QuadPart, total.QuadPart, totalFree.QuadPart}, Sw);
    } catch (...) {
        return Amount{};
    }
}

}  // namespace pendrel
