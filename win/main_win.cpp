// pendrel.exe: moves the mouse pointer by itself.
#include <windows.h>

#include <string_view>
#include <vector>

#include "core/run_program.h"
#include "win/console_win.h"
#include "win/program_win.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
    // Load system DLLs from the system folder only, never from beside the exe.
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    const std::vector<std::string> arguments = pendrel::CommandLineArguments();
    const std::vector<std::string_view> views(arguments.begin(), arguments.end());
    pendrel::Win32Console console;
    return pendrel::RunProgram(views, console, [instance, showCommand] {
        return std::make_unique<pendrel::Win32FrontEnd>(instance, showCommand);
    });
}
