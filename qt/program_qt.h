#pragma once

#include <QApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "core/kept_pointer.h"
#include "core/pointer_backend.h"
#include "core/ports/program_front_end.h"
#include "core/profile_file.h"
#include "qt/key_grabber_qt.h"
#include "qt/kwin_cursor_kde.h"
#include "qt/main_window_qt.h"
#include "qt/remote_desktop_gnome.h"
#include "qt/remote_desktop_portal.h"
#include "qt/session_end_qt.h"
#include "qt/single_instance_qt.h"
#include "qt/utilities_qt.h"
#include "wayland/pointer_wayland.h"
#include "wayland/session_wayland.h"
#include "x11/desktop_x11.h"

namespace pendrel {

// What the session offers this program, found out at start: the environment, the
// interfaces the compositor advertises to it, the services on the session bus.
struct SessionFound {
    SessionOffer offer;
    std::unique_ptr<WaylandSession> wayland;  // the connection, on a Wayland session

    static SessionFound Find();
};

// The pointer as the session lets this program move it: XTest on an X11 session; on a
// Wayland one, the compositor's own pointer through what it offers (kept by the program,
// which reads it there only through KWin's script), else XTest in Xwayland alone. On GNOME,
// mutter's remote desktop; where it takes nothing, what else the session offers. Through
// the desktop portal, the user answers later: where the answer is no, or the session ends,
// the motion goes on in Xwayland and `OnUnseen` is told.
class SessionPointer {
public:
    // `tokenFile`: where the desktop portal's permission is kept (empty: nowhere).
    SessionPointer(SessionFound session, QString tokenFile);
    ~SessionPointer();
    SessionPointer(const SessionPointer&) = delete;
    SessionPointer& operator=(const SessionPointer&) = delete;

    PointerBackend Backend() const { return m_backend; }
    // Why the motion stays in Xwayland, where it does.
    UnseenCause Cause() const { return m_cause; }
    Desktop& Pointer() { return m_front; }
    // The real pointer seen over the program's window, in device pixels.
    void Sighted(Point pointer);
    // The program's window, for the portal's question.
    void SetWindow(QWidget* window);
    // Called when the motion comes to stay in Xwayland after start (Backend() and Cause()
    // then say why).
    void OnUnseen(std::function<void()> unseen) { m_unseen = std::move(unseen); }

private:
    class ReportedMover;
    // What the form moves: the chosen way, or XTest in Xwayland once that way is gone.
    class Front final : public Desktop {
    public:
        explicit Front(SessionPointer& owner) : m_owner(owner) {}
        std::optional<Rect> QueryWorkArea() override { return Current().QueryWorkArea(); }
        std::optional<Point> GetCursorPos() override { return Current().GetCursorPos(); }
        bool SetCursorPos(Point pointer) override { return Current().SetCursorPos(pointer); }

    private:
        Desktop& Current() {
            return m_owner.m_kept && CompositorSeesMotion(m_owner.m_backend)
                       ? static_cast<Desktop&>(*m_owner.m_kept)
                       : m_owner.m_x11;
        }
        SessionPointer& m_owner;
    };

    void PortalEnded();

    PointerBackend m_backend;
    UnseenCause m_cause = UnseenCause::kNothingOffered;
    X11Desktop m_x11;
    Front m_front{*this};
    std::unique_ptr<WaylandSession> m_wayland;
    std::unique_ptr<QSocketNotifier> m_waylandEvents;
    std::unique_ptr<WaylandPointer> m_waylandPointer;
    std::unique_ptr<KWinCursorReader> m_reader;
    std::unique_ptr<GnomeRemoteDesktop> m_gnome;
    std::unique_ptr<PortalRemoteDesktop> m_portal;
    std::unique_ptr<ReportedMover> m_mover;
    std::unique_ptr<KeptPointer> m_kept;
    QPointer<QWidget> m_window;
    std::function<void()> m_unseen;
};

// What the Linux program's form works with besides its window.
struct QtServices {
    // `settingsFile`: the program's settings, beside which the desktop's permissions are kept.
    QtServices(SessionFound session, const std::string& settingsFile);

    KeyBackend keyBackend;
    SessionPointer pointer;
    FileProfile profile;
    std::unique_ptr<KeyGrabber> keys;
    QtUtilities utilities;

    FormServices Form() { return FormServices{pointer.Pointer(), profile, *keys, utilities}; }
};

// The command line as the Linux program reads it: the arguments after its name, without the
// session manager's "-session ID" with which it restarts the program for a saved session
// (Qt takes that one itself).
std::vector<std::string_view> ProgramArguments(int argc, char** argv);

// Standard output and error of the process.
class StdioConsole final : public Console {
public:
    void Print(std::string_view text) override;
    void Complain(std::string_view text) override;
};

// The Linux program's pieces for RunProgram: Qt on the X display.
class QtFrontEnd final : public ProgramFrontEnd {
public:
    // Null, having said why on stderr, when there is no X display to run on.
    static std::unique_ptr<QtFrontEnd> Open(int& argc, char** argv);
    ~QtFrontEnd() override;
    QtFrontEnd(const QtFrontEnd&) = delete;
    QtFrontEnd& operator=(const QtFrontEnd&) = delete;

    InstanceGate& Gate() override { return *m_gate; }
    StartClock& Clock() override { return m_clock; }
    frmMain* MakeForm() override;
    void Listen(OutsideEvents events) override;
    int RunLoop() override;

private:
    QtFrontEnd(int& argc, char** argv);

    QApplication m_app;
    std::unique_ptr<QtInstanceGate> m_gate;
    SteadyStartClock m_clock;
    std::unique_ptr<QtServices> m_services;
    std::unique_ptr<QtMainWindow> m_window;  // goes before the services it works with
    std::unique_ptr<SessionEnd> m_sessionEnd;
    OutsideEvents m_outside;
};

}  // namespace pendrel
