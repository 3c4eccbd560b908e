#include "qt/remote_desktop_gnome.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QDBusVariant>

#include <cstdio>

#include "qt/dbus_qt.h"

namespace pendrel {
namespace {

const QString kRemoteDesktopService = QStringLiteral("org.gnome.Mutter.RemoteDesktop");
const QString kRemoteDesktopPath = QStringLiteral("/org/gnome/Mutter/RemoteDesktop");
const QString kRemoteDesktopInterface = QStringLiteral("org.gnome.Mutter.RemoteDesktop");
const QString kSessionInterface = QStringLiteral("org.gnome.Mutter.RemoteDesktop.Session");
const QString kScreenCastService = QStringLiteral("org.gnome.Mutter.ScreenCast");
const QString kScreenCastPath = QStringLiteral("/org/gnome/Mutter/ScreenCast");
const QString kScreenCastInterface = QStringLiteral("org.gnome.Mutter.ScreenCast");
const QString kScreenCastSessionInterface = QStringLiteral("org.gnome.Mutter.ScreenCast.Session");
const QString kStreamInterface = QStringLiteral("org.gnome.Mutter.ScreenCast.Stream");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

bool Replied(const QDBusMessage& reply) {
    return reply.type() == QDBusMessage::ReplyMessage;
}

QString FirstPath(const QDBusMessage& reply) {
    if (!Replied(reply) || reply.arguments().isEmpty()) {
        return {};
    }
    return reply.arguments().constFirst().value<QDBusObjectPath>().path();
}

// A property's value, unwrapped from the variant Get answers with.
QVariant PropertyValue(const QDBusMessage& reply) {
    if (!Replied(reply) || reply.arguments().isEmpty()) {
        return {};
    }
    return reply.arguments().constFirst().value<QDBusVariant>().variant();
}

QVariantMap PropertyMap(const QVariant& value) {
    if (value.canConvert<QDBusArgument>()) {
        QVariantMap map;
        value.value<QDBusArgument>() >> map;
        return map;
    }
    return value.toMap();
}

QString ErrorText(const QDBusMessage& reply) {
    if (reply.type() == QDBusMessage::ErrorMessage) {
        return reply.errorName() + QStringLiteral(": ") + reply.errorMessage();
    }
    return QStringLiteral("no answer");
}

}  // namespace

GnomeRemoteDesktop::GnomeRemoteDesktop(QDBusConnection bus) : m_bus(std::move(bus)) {
    if (!Open()) {
        Close();
    }
}

GnomeRemoteDesktop::~GnomeRemoteDesktop() {
    Close();
}

QDBusMessage GnomeRemoteDesktop::Call(const QString& path, const QString& interface,
                                      const QString& method, const QList<QVariant>& arguments,
                                      const QString& service) {
    return AskWithoutStarting(m_bus, service, path, interface, method, arguments, kCallTimeoutMs);
}

bool GnomeRemoteDesktop::Open() {
    if (!m_bus.isConnected()) {
        m_failure = QStringLiteral("no session bus");
        return false;
    }
    // The one whose signals count, and whose leaving ends the session.
    m_owner = NameOwner(m_bus, kRemoteDesktopService, kCallTimeoutMs);
    if (m_owner.isEmpty()) {
        m_failure = QStringLiteral("no org.gnome.Mutter.RemoteDesktop on the session bus");
        return false;
    }
    auto* watcher = new QDBusServiceWatcher(kRemoteDesktopService, m_bus,
                                            QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& newOwner) {
                if (newOwner != m_owner) {
                    Ended();
                }
            });

    if (StartSession(true)) {
        m_motion = GnomeMotion::kAbsolute;
        return true;
    }
    // mutter closes a remote-desktop session whose screen cast fails to start (without
    // PipeWire: "Couldn't connect pipewire context"); the monitor was known before that.
    const QString withStream = m_failure;
    if (m_area && StartSession(false)) {
        m_motion = GnomeMotion::kRelative;
        m_failure = withStream;
        return true;
    }
    return false;
}

bool GnomeRemoteDesktop::StartSession(bool withStream) {
    const QDBusMessage created = Call(kRemoteDesktopPath, kRemoteDesktopInterface,
                                      QStringLiteral("CreateSession"), {}, kRemoteDesktopService);
    m_sessionPath = FirstPath(created);
    if (m_sessionPath.isEmpty()) {
        m_failure = QStringLiteral("CreateSession: ") + ErrorText(created);
        return false;
    }
    m_bus.connect(m_owner, m_sessionPath, kSessionInterface, QStringLiteral("Closed"), this,
                  SLOT(OnClosed(QDBusMessage)));
    m_streamPath.clear();
    if (withStream) {
        const QVariant id = PropertyValue(Call(m_sessionPath, kProperties, QStringLiteral("Get"),
                                               {kSessionInterface, QStringLiteral("SessionId")},
                                               kRemoteDesktopService));
        if (!id.isValid()) {
            return Abandon(QStringLiteral("no SessionId"), true);
        }
        QVariantMap tie;
        tie.insert(QStringLiteral("remote-desktop-session-id"), id.toString());
        const QDBusMessage cast = Call(kScreenCastPath, kScreenCastInterface,
                                       QStringLiteral("CreateSession"), {tie}, kScreenCastService);
        const QString castPath = FirstPath(cast);
        if (castPath.isEmpty()) {
            return Abandon(QStringLiteral("ScreenCast CreateSession: ") + ErrorText(cast), true);
        }
        // The empty connector is the primary monitor, where Xwayland has its primary screen
        // and the program its window.
        const QDBusMessage recorded =
            Call(castPath, kScreenCastSessionInterface, QStringLiteral("RecordMonitor"),
                 {QString(), QVariantMap()}, kScreenCastService);
        m_streamPath = FirstPath(recorded);
        if (m_streamPath.isEmpty()) {
            return Abandon(QStringLiteral("RecordMonitor: ") + ErrorText(recorded), true);
        }
        m_area = StreamArea(PropertyMap(PropertyValue(
            Call(m_streamPath, kProperties, QStringLiteral("Get"),
                 {kStreamInterface, QStringLiteral("Parameters")}, kScreenCastService))));
        if (!m_area) {
            return Abandon(QStringLiteral("the stream tells no monitor"), true);
        }
    }
    const QDBusMessage started =
        Call(m_sessionPath, kSessionInterface, QStringLiteral("Start"), {}, kRemoteDesktopService);
    if (!Replied(started)) {
        // mutter has closed it already.
        return Abandon(QStringLiteral("Start: ") + ErrorText(started), false);
    }
    m_failure.clear();
    return true;
}

bool GnomeRemoteDesktop::Abandon(const QString& failure, bool stop) {
    m_failure = failure;
    m_bus.disconnect(m_owner, m_sessionPath, kSessionInterface, QStringLiteral("Closed"), this,
                     SLOT(OnClosed(QDBusMessage)));
    if (stop) {
        Call(m_sessionPath, kSessionInterface, QStringLiteral("Stop"), {}, kRemoteDesktopService);
    }
    m_sessionPath.clear();
    m_streamPath.clear();
    return false;
}

void GnomeRemoteDesktop::Close() {
    if (!m_sessionPath.isEmpty()) {
        m_bus.disconnect(m_owner, m_sessionPath, kSessionInterface, QStringLiteral("Closed"), this,
                         SLOT(OnClosed(QDBusMessage)));
        if (!m_closed) {
            // Stopping the remote-desktop session stops its screen cast too.
            Call(m_sessionPath, kSessionInterface, QStringLiteral("Stop"), {},
                 kRemoteDesktopService);
        }
        m_sessionPath.clear();
    }
    m_streamPath.clear();
    m_closed = true;
}

void GnomeRemoteDesktop::OnClosed(const QDBusMessage& message) {
    // A session that failed to start closes too, and may say so after the next one began.
    if (message.path() == m_sessionPath) {
        Ended();
    }
}

void GnomeRemoteDesktop::Ended() {
    if (m_closed) {
        return;
    }
    m_closed = true;
    std::fputs(
        "pendrel: GNOME ended the remote-desktop session; the pointer no longer moves "
        "where the compositor sees it\n",
        stderr);
}

bool GnomeRemoteDesktop::Send(const QString& method, const QList<QVariant>& arguments) {
    // The answer says nothing a tick could use; a session that went away says so in Closed.
    return m_bus.send(
        CallWithoutStarting(m_owner, m_sessionPath, kSessionInterface, method, arguments));
}

bool GnomeRemoteDesktop::SetCursorPos(Point pointer) {
    if (Motion() == GnomeMotion::kNone) {
        return false;
    }
    if (m_motion == GnomeMotion::kAbsolute) {
        return Send(QStringLiteral("NotifyPointerMotionAbsolute"),
                    {m_streamPath, static_cast<double>(pointer.x - m_area->left),
                     static_cast<double>(pointer.y - m_area->top)});
    }
    return m_steps.MoveTo(pointer, *m_area, [this](double dx, double dy) {
        return Send(QStringLiteral("NotifyPointerMotionRelative"), {dx, dy});
    });
}

void GnomeRemoteDesktop::Sighted(Point pointer) {
    if (m_motion == GnomeMotion::kRelative) {
        m_steps.Sighted(pointer);
    }
}

}  // namespace pendrel
