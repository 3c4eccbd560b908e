#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

#include "core/geometry.h"
#include "core/kept_pointer.h"
#include "core/ports/desktop.h"
#include "qt/portal_qt.h"

namespace pendrel {

// How far the portal's remote desktop has come.
enum class PortalMotion {
    kAsking,    // the session is being set up; the desktop may be asking the user
    kAbsolute,  // absolute positions on a screen cast of a monitor: every step exact
    kRelative,  // relative motion only (the screen cast did not start: no PipeWire)
    kNone,      // refused (by the user or the desktop), or ended since
};

// The version of the portal's RemoteDesktop on `bus`, 0 where none runs (never started).
uint RemoteDesktopPortalVersion(const QDBusConnection& bus, int timeoutMs);

// The pointer moved through the desktop portal's remote desktop
// (org.freedesktop.portal.RemoteDesktop), the path a desktop sanctions for any program: the
// desktop asks the user once (a dialog: which monitor, allow remote interaction), then the
// program moves the pointer the way a remote-desktop client does, with absolute positions on
// a screen cast of the monitor the user picked, exact to the pixel.
//
// The user's yes is kept where the portal can (version 2: `persist_mode` 2, until the user
// revokes it): the single-use restore token each start returns is kept in `tokenFile`, for
// the owner's eyes only, and given back at the next start, which then asks nothing. Version 1
// keeps nothing and asks at every start of the program.
//
// The work area is `fallbackArea` (where Xwayland has its primary screen), known before the
// user answers; positions go to the stream from its corner. Where the user picks another
// monitor than the primary one, the motion runs from that one's corner, inside it.
//
// Without PipeWire the screen cast cannot start and the portal fails the whole start; a
// second session without a screen cast then moves by relative steps (RelativeSteps, and its
// limits).
//
// The user may refuse, and may end the session at any time (GNOME Shell's screen-sharing
// indicator); the portal may go. `ended` is then called once, and from then on the mover
// moves nothing (SetCursorPos false) and does not ask again behind the user's back.
// Destroying it closes the session.
//
// Every call is asynchronous; lives on the thread that owns `bus` (the GUI thread).
class PortalRemoteDesktop final : public QObject, public Desktop {
    Q_OBJECT

public:
    using Area = std::function<std::optional<Rect>()>;
    // An identifier of the program's window for the portal's dialog ("x11:…"), or empty.
    using ParentWindow = std::function<QString()>;

    // Starts asking at once.
    PortalRemoteDesktop(uint version, QString tokenFile, Area fallbackArea,
                        ParentWindow parentWindow, std::function<void()> ended,
                        QDBusConnection bus = QDBusConnection::sessionBus());
    ~PortalRemoteDesktop() override;
    PortalRemoteDesktop(const PortalRemoteDesktop&) = delete;
    PortalRemoteDesktop& operator=(const PortalRemoteDesktop&) = delete;

    PortalMotion Motion() const { return m_motion; }
    // Why the session is not there, for the log; empty while it is or is being asked for.
    QString Failure() const { return m_failure; }

    std::optional<Rect> QueryWorkArea() override;
    std::optional<Point> GetCursorPos() override { return std::nullopt; }
    bool SetCursorPos(Point pointer) override;
    // The real pointer, seen elsewhere: relative steps go on from there.
    void Sighted(Point pointer);

private slots:
    void OnClosed(const QDBusMessage& message);

private:
    void CreateSession(bool withStream);
    void SelectDevices();
    void SelectSources();
    void Start();
    void Started(const QVariantMap& results);
    // A step's Response that is not success: false after giving up.
    bool Granted(const char* step, uint response);
    void CloseSession();
    void Ended(const QString& failure);
    std::optional<QString> StoredToken() const;
    // The yes, kept only for a session that served: a token of one that did not would be
    // restored at every start without a question, and fail the same way.
    void KeepToken(const QString& token) const;
    void ForgetToken() const;

    QDBusConnection m_bus;
    PortalRequest m_request;
    uint m_version;
    QString m_tokenFile;
    Area m_fallbackArea;
    ParentWindow m_parentWindow;
    std::function<void()> m_ended;

    PortalMotion m_motion = PortalMotion::kAsking;
    bool m_withStream = true;
    QString m_failure;
    QString m_sessionPath;
    uint m_streamNode = 0;            // the screen cast's PipeWire node, for absolute motion
    std::optional<Rect> m_stream;     // its place and size
    std::optional<Rect> m_workArea;   // the last one the form was told
    RelativeSteps m_steps;
};

}  // namespace pendrel
