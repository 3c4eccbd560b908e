#pragma once

#include <windows.h>

#include "core/run_program.h"
#include "win/main_window_win.h"
#include "win/window_hook_win.h"

namespace pendrel {

// Runs the program's own message loop for a while: the window takes its dialog keys first.
// A quit message is dropped, so that a closed window does not end the tests.
inline void PumpMessages(MainWindow* window, DWORD milliseconds) {
    const ULONGLONG end = GetTickCount64() + milliseconds;
    do {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                continue;
            }
            if (!window || !window->PreTranslateMessage(message)) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
        }
        Sleep(5);
    } while (GetTickCount64() < end);
}

// Opens `window` as the program does: created hidden, the system-wide keys arriving at it,
// the outside events wired as the program wires them, the form opened.
inline bool OpenMainWindow(MainWindow& window, Win32KeyGrabber& keys) {
    if (!window.CreateHidden(SW_SHOWNORMAL)) {
        return false;
    }
    keys.Bind(window.Handle());
    window.Listen(OutsideEventsFor(window.Form()));
    window.Form().Open();
    return true;
}

}  // namespace pendrel
