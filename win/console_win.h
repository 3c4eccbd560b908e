#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "core/ports/program_front_end.h"

namespace pendrel {

// The arguments after the program's name, as the system splits its command line, in UTF-8.
std::vector<std::string> CommandLineArguments();

// A GUI program has no console of its own. Its output goes where the start sent the standard
// handles (a file, a pipe), else to the console of the program that started it, if there is
// one; else nowhere, and nothing shows.
class Win32Console final : public Console {
public:
    Win32Console() = default;
    ~Win32Console() override;
    Win32Console(const Win32Console&) = delete;
    Win32Console& operator=(const Win32Console&) = delete;

    void Print(std::string_view text) override { Write(STD_OUTPUT_HANDLE, text); }
    void Complain(std::string_view text) override { Write(STD_ERROR_HANDLE, text); }

private:
    void Write(DWORD which, std::string_view text);

    bool m_attachTried = false;
    HANDLE m_console = INVALID_HANDLE_VALUE;  // the parent's console output, once attached
};

}  // namespace pendrel
