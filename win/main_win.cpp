// pendrel.exe: moves the mouse pointer by itself.
#include <windows.h>

#include "core/run_program.h"
#include "win/program_win.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
    // Load system DLLs from the system folder only, never from beside the exe.
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    pendrel::Win32FrontEnd frontEnd(instance, showCommand);
    return pendrel::RunProgram(frontEnd);
}
