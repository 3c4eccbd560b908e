// A program for the process tests to start: sleeps the given milliseconds, then, when given
// a file name, writes its own process and thread identifiers there, so that the test can tell
// that it ran to its end and look for what is left of it.
//   sleeper.exe <milliseconds> [<file>]
#include <windows.h>

#include <shellapi.h>

#include <cwchar>
#include <string>

int main() {
    int count = 0;
    // The arguments as UTF-16: the file name may hold characters of any script.
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!arguments || count < 2) {
        return 2;
    }
    Sleep(static_cast<DWORD>(std::wcstoul(arguments[1], nullptr, 10)));
    int result = 0;
    if (count >= 3) {
        const std::string ids =
            std::to_string(GetCurrentProcessId()) + " " + std::to_string(GetCurrentThreadId());
        const HANDLE file = CreateFileW(arguments[2], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD written = 0;
        if (file == INVALID_HANDLE_VALUE ||
            !WriteFile(file, ids.data(), static_cast<DWORD>(ids.size()), &written, nullptr)) {
            result = 1;
        }
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
        }
    }
    LocalFree(arguments);
    return result;
}
