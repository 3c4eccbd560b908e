#include "win/program_win.h"

#include <commctrl.h>

#include <utility>

#include "core/app_path.h"
#include "win/module_path_win.h"
#include "win/window_win.h"

namespace pendrel {

Win32FrontEnd::Win32FrontEnd(HINSTANCE instance, int showCommand)
    : m_instance(instance),
      m_showCommand(showCommand),
      m_gate(kInstanceMutexName, MainWindow::kClassName, ComeForwardMessage()),
      m_clock([](std::chrono::milliseconds pause) { Sleep(static_cast<DWORD>(pause.count())); }) {}

frmMain* Win32FrontEnd::MakeForm() {
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof(controls);
    controls.dwICC = ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES;
    InitCommonControlsEx(&controls);

    m_services = std::make_unique<Win32Services>();
    m_window = std::make_unique<MainWindow>(m_instance, m_services->Form(),
                                            WindowsProgramPaths(ModuleFileName()));
    if (!m_window->CreateHidden(m_showCommand)) {
        return nullptr;
    }
    // The system-wide keys arrive as messages to the window.
    m_services->keys.Bind(m_window->Handle());
    return &m_window->Form();
}

void Win32FrontEnd::Listen(OutsideEvents events) {
    m_window->Listen(std::move(events));
}

int Win32FrontEnd::RunLoop() {
    try {
        MSG message{};
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            if (!m_window->PreTranslateMessage(message)) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
            RethrowCallbackException();
        }
        return static_cast<int>(message.wParam);
    } catch (...) {
        // A handler failed. The window closes with the front end as it does at the end (the
        // form saves its settings and lets go of its keys and tray icon); the program ends
        // with a failure code rather than run on in a state nobody chose.
        return 1;
    }
}

}  // namespace pendrel
