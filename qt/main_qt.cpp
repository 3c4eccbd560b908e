// pendrel: moves the mouse pointer by itself (Linux, X11).
#include <QApplication>
#include <QByteArray>
#include <QSessionManager>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <thread>

#include "core/app_path.h"
#include "core/profile_file.h"
#include "qt/desktop_qt.h"
#include "qt/font_check_qt.h"
#include "qt/key_grabber_qt.h"
#include "qt/main_window_qt.h"
#include "qt/session_end_qt.h"
#include "qt/single_instance_qt.h"
#include "qt/utilities_qt.h"
#include "x11/desktop_x11.h"
#include "x11/display_x11.h"

namespace {

std::string_view Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string_view(value) : std::string_view();
}

// Qt ends the process when it cannot open the display, and aborts on a screen number the
// display does not have; find out first.
bool XServerReachable() {
    if (Environment("DISPLAY").empty()) {
        return false;
    }
    int screen = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screen);
    const bool reachable = pendrel::DisplayScreen(connection, screen) != nullptr;
    xcb_disconnect(connection);
    return reachable;
}

// The window while the program runs, for the way out that Qt takes when the X server goes
// away: it ends the process with exit(1), which runs no event handler of ours.
pendrel::QtMainWindow* g_runningWindow = nullptr;

void SaveChoicesOnExit() {
    if (g_runningWindow != nullptr) {
        g_runningWindow->Form().DisplayLost();
    }
}

}  // namespace

int main(int argc, char** argv) {
    // The pointer and the keys are X calls: always the xcb platform, also under a Wayland
    // session (XWayland). Only for ourselves: the programs the Help menu and the utilities
    // start get the environment as the user had it.
    const bool platformWasSet = qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    qputenv("QT_QPA_PLATFORM", "xcb");
    if (!XServerReachable()) {
        std::fputs(
            "pendrel: cannot open the X display (DISPLAY is unset or unreachable, or "
            "names a screen it does not have)\n",
            stderr);
        return 1;
    }

    QApplication app(argc, argv);
    if (platformWasSet) {
        qputenv("QT_QPA_PLATFORM", platform);
    } else {
        qunsetenv("QT_QPA_PLATFORM");
    }
    // The window may be in the tray while a message box closes: the program ends with the
    // main window's close only.
    QApplication::setQuitOnLastWindowClosed(false);

    // A second start brings the running copy forward and ends, having touched nothing.
    const auto gate = pendrel::SessionInstanceGate();
    pendrel::SteadyStartClock clock(
        [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); });
    if (pendrel::DecideStart(*gate, clock) == pendrel::StartDecision::kLeave) {
        return 0;
    }

    pendrel::X11Desktop desktop(pendrel::PrimaryScreenPixels());
    pendrel::FileProfile profile;
    pendrel::QtX11KeyGrabber keys;
    pendrel::QtUtilities utilities;
    pendrel::QtMainWindow window(
        desktop, profile, keys, utilities,
        pendrel::LinuxProgramPaths(QCoreApplication::applicationFilePath().toStdString(),
                                   Environment("XDG_CONFIG_HOME"), Environment("HOME")));
    // Told to stop from outside, the program ends as when its window is closed.
    pendrel::SessionEnd sessionEnd([&window] { window.close(); });
    // The desktop session asks for the data first and may still be cancelled. Ending it
    // quits the program, which ends the form as a close would.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &window,
                     [&window](QSessionManager&) { window.Form().SaveForSession(); });
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &window,
                     [&window] { window.Form().Shutdown(); });
    gate->OnComeForward([&window] { window.Form().ComeForward(); });
    pendrel::WarnWithoutJapaneseFont(window);
    window.Load();
    // The end of the X server is how a session without a session manager ends: the choices
    // made in the window must survive it.
    g_runningWindow = &window;
    std::atexit(SaveChoicesOnExit);
    const int code = QApplication::exec();
    g_runningWindow = nullptr;
    return code;
}
