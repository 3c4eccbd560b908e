#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

#include <optional>

#include "core/geometry.h"
#include "core/kept_pointer.h"
#include "core/ports/desktop.h"

namespace pendrel {

// How mutter takes this program's motion.
enum class GnomeMotion {
    kNone,      // no remote-desktop session (refused, never offered, or closed since)
    kAbsolute,  // absolute positions on a screen cast of the monitor: every step exact
    kRelative,  // relative motion only (the screen cast did not start: no PipeWire)
};

// GNOME's pointer moved through mutter's own remote-desktop input
// (org.gnome.Mutter.RemoteDesktop on the session bus), the way GNOME's remote-desktop server
// does: a remote-desktop session with a screen cast of the primary monitor tied to it, so
// that a motion is an absolute position on that stream, exact to the pixel. Without
// PipeWire the screen cast cannot start; mutter then ends the whole session, and a second
// session without a stream moves the pointer by relative steps from where this program put
// it last (see kRelative's limits below).
//
// The work area is the recorded monitor's rectangle in layout coordinates. No call of this
// interface reads the pointer: GetCursorPos answers nothing; what is seen of the real pointer
// reaches the KeptPointer from elsewhere, and `Sighted` here.
//
// mutter ends a session when this connection leaves the bus, when the user stops it from
// GNOME Shell's screen-sharing indicator, or when its monitor goes; the mover then moves
// nothing (SetCursorPos false) and does not ask again behind the user's back. Destroying it
// stops the session.
//
// Relative motion (RelativeSteps) has limits absolute motion has not: the pointer stops at the
// layout's edges, and a hand that moves it unseen shifts every later position. mutter 43
// applies no acceleration to a virtual device's steps (seen: exact 50 px steps), though the
// first positions after the pointer appears came a few pixels off.
//
// Lives on the thread that owns `bus` (the GUI thread); construction waits for mutter's
// answers, each at most kCallTimeoutMs.
class GnomeRemoteDesktop final : public QObject, public Desktop {
    Q_OBJECT

public:
    static constexpr int kCallTimeoutMs = 1000;

    explicit GnomeRemoteDesktop(QDBusConnection bus = QDBusConnection::sessionBus());
    ~GnomeRemoteDesktop() override;
    GnomeRemoteDesktop(const GnomeRemoteDesktop&) = delete;
    GnomeRemoteDesktop& operator=(const GnomeRemoteDesktop&) = delete;

    GnomeMotion Motion() const { return m_closed ? GnomeMotion::kNone : m_motion; }
    // Why the session is not there, for the log; empty while it is.
    QString Failure() const { return m_failure; }

    std::optional<Rect> QueryWorkArea() override { return m_area; }
    std::optional<Point> GetCursorPos() override { return std::nullopt; }
    bool SetCursorPos(Point pointer) override;
    // The real pointer, seen elsewhere: relative steps go on from there. The news of the
    // last few motions of this program arrives late and is not taken back.
    void Sighted(Point pointer);

private slots:
    void OnClosed(const QDBusMessage& message);

private:
    bool Open();
    bool StartSession(bool withStream);
    // Leaves a session that did not start (stopping it unless mutter has): false.
    bool Abandon(const QString& failure, bool stop);
    void Close();
    void Ended();
    QDBusMessage Call(const QString& path, const QString& interface, const QString& method,
                      const QList<QVariant>& arguments, const QString& service);
    bool Send(const QString& method, const QList<QVariant>& arguments);

    QDBusConnection m_bus;
    QString m_owner;        // mutter's unique name on the bus
    QString m_sessionPath;  // the remote-desktop session
    QString m_streamPath;   // the screen cast stream, for absolute motion
    std::optional<Rect> m_area;
    GnomeMotion m_motion = GnomeMotion::kNone;
    bool m_closed = false;
    QString m_failure;
    RelativeSteps m_steps;
};

}  // namespace pendrel
