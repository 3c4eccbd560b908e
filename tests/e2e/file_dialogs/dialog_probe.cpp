// Shows the program's Open or Save dialog (Win32File::F_GetFileDialog) for the end-to-end
// test, which drives it from outside, and writes what the call returned to a file.
//
//   dialog_probe OUT bOpenFlg bSumFlg FILTER DEFDIR TITLE DEFEXT
//
// FILTER stands with "|" where the dialog's list has a NUL ("Text|*.txt|"). The dialog is
// owned by a small window of the probe's own, titled "dialog probe owner", as the program's
// dialogs are owned by its main window. OUT receives the returned bytes in hexadecimal, two
// digits a byte, so that NULs and UTF-8 come through as they are; the exit code is 0 once
// it is written.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "win/file_win.h"
#include "win/text_win.h"

namespace {

constexpr wchar_t kOwnerClass[] = L"PendrelDialogProbeOwner";
constexpr wchar_t kOwnerTitle[] = L"dialog probe owner";

HWND MakeOwner() {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kOwnerClass;
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    RegisterClassW(&windowClass);
    HWND owner = CreateWindowExW(0, kOwnerClass, kOwnerTitle, WS_OVERLAPPEDWINDOW, 0, 0, 200, 100,
                                 nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ShowWindow(owner, SW_SHOWNORMAL);
    return owner;
}

std::string Hex(const std::string& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (const unsigned char byte : bytes) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0xF];
    }
    return text;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 8) {
        std::fputs("usage: dialog_probe OUT bOpenFlg bSumFlg FILTER DEFDIR TITLE DEFEXT\n", stderr);
        return 2;
    }
    const auto openFlag = static_cast<int16_t>(std::wcstol(argv[2], nullptr, 10));
    const auto sumFlag = static_cast<int16_t>(std::wcstol(argv[3], nullptr, 10));
    std::string filter = pendrel::Narrow(argv[4]);
    for (char& c : filter) {
        if (c == '|') {
            c = '\0';
        }
    }

    HWND owner = MakeOwner();
    pendrel::Win32File file;
    const std::string result =
        file.F_GetFileDialog(openFlag, owner, filter, pendrel::Narrow(argv[5]),
                             pendrel::Narrow(argv[6]), pendrel::Narrow(argv[7]), sumFlag);
    DestroyWindow(owner);

    const std::string text = Hex(result) + "\n";
    HANDLE out = CreateFileW(argv[1], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE) {
        return 3;
    }
    DWORD written = 0;
    const BOOL ok = WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(out);
    return ok && written == text.size() ? 0 : 3;
}
