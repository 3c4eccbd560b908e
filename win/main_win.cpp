// pendrel.exe: moves the mouse pointer by itself.
#include <windows.h>

#include <commctrl.h>

#include "win/desktop_win.h"
#include "win/main_window_win.h"
#include "win/module_path_win.h"
#include "win/profile_win.h"
#include "win/single_instance_win.h"
#include "win/utilities_win.h"
#include "win/window_win.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
    // Load system DLLs from the system folder only, never from beside the exe.
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);

    // A second start brings the running copy forward and ends, having touched nothing. The
    // gate holds the session until the program ends.
    pendrel::Win32InstanceGate gate(pendrel::kInstanceMutexName, pendrel::MainWindow::kClassName,
                                    pendrel::ComeForwardMessage());
    pendrel::SteadyStartClock clock(
        [](std::chrono::milliseconds pause) { Sleep(static_cast<DWORD>(pause.count())); });
    if (pendrel::DecideStart(gate, clock) == pendrel::StartDecision::kLeave) {
        return 0;
    }

    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof(controls);
    controls.dwICC = ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES;
    InitCommonControlsEx(&controls);

    pendrel::Win32Desktop desktop;
    pendrel::Win32Profile profile;
    pendrel::Win32Utilities utilities;
    try {
        pendrel::MainWindow window(instance, desktop, profile, utilities,
                                   pendrel::ModuleFileName());
        if (!window.Create(showCommand)) {
            return 1;
        }
        MSG message{};
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            if (!window.PreTranslateMessage(message)) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
            pendrel::RethrowCallbackException();
        }
        return static_cast<int>(message.wParam);
    } catch (...) {
        // A handler failed. The window has closed on the way here as it does at the end
        // (the form saved its settings and let go of its keys and tray icon); the program
        // ends with a failure code rather than run on in a state nobody chose.
        return 1;
    }
}
