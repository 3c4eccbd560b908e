#include "qt/portal_qt.h"

#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QRandomGenerator>

#include <cstdio>
#include <utility>

#include "qt/dbus_qt.h"

namespace pendrel {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");

namespace {

const QString kRequestInterface = QStringLiteral("org.freedesktop.portal.Request");

// Our unique name as the portal writes it into request and session paths.
QString Sender(const QDBusConnection& bus) {
    QString sender = bus.baseService();
    if (sender.startsWith(u':')) {
        sender.remove(0, 1);
    }
    return sender.replace(u'.', u'_');
}

}  // namespace

QString PortalToken() {
    static quint32 counter = 0;
    return QStringLiteral("pendrel_%1_%2")
        .arg(++counter)
        .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
}

QDBusMessage PortalCall(const QString& path, const QString& interface, const QString& method,
                        const QList<QVariant>& arguments) {
    return CallWithoutStarting(kPortalService, path, interface, method, arguments);
}

uint PortalInterfaceVersion(const QDBusConnection& bus, const QString& interface,
                            int timeoutMs) {
    if (!NameHasOwner(bus, kPortalService, timeoutMs)) {
        return 0;
    }
    const QDBusMessage reply =
        bus.call(PortalCall(kPortalPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                            QStringLiteral("Get"), {interface, QStringLiteral("version")}),
                 QDBus::Block, timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return 0;
    }
    const QVariant version = qvariant_cast<QDBusVariant>(reply.arguments().constFirst()).variant();
    return version.metaType() == QMetaType::fromType<uint>() ? version.toUInt() : 0;
}

QString PortalSessionPath(const QDBusConnection& bus, const QString& token) {
    return kPortalPath + QStringLiteral("/session/") + Sender(bus) + u'/' + token;
}

PortalRequest::PortalRequest(QDBusConnection bus, QObject* parent)
    : QObject(parent), m_bus(std::move(bus)) {}

PortalRequest::~PortalRequest() {
    Cancel();
}

void PortalRequest::Ask(const QString& interface, const QString& method,
                        QList<QVariant> arguments, Answer answer) {
    Cancel();
    const QString token = PortalToken();
    QVariantMap options = arguments.isEmpty() ? QVariantMap() : arguments.takeLast().toMap();
    options.insert(QStringLiteral("handle_token"), token);
    arguments.push_back(options);
    m_answer = std::move(answer);
    Listen(kPortalPath + QStringLiteral("/request/") + Sender(m_bus) + u'/' + token);
    auto* watcher = new QDBusPendingCallWatcher(
        m_bus.asyncCall(PortalCall(kPortalPath, interface, method, arguments), kCallTimeoutMs),
        this);
    const QString expected = m_requestPath;
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, expected, method] {
        watcher->deleteLater();
        if (m_requestPath != expected) {
            return;  // answered or given up already
        }
        const QDBusPendingReply<QDBusObjectPath> reply = *watcher;
        if (reply.isError()) {
            std::fprintf(stderr, "pendrel: the desktop portal's %s failed (%s)\n",
                         method.toUtf8().constData(),
                         reply.error().message().toLocal8Bit().constData());
            StopWaiting();
            if (Answer answer = std::exchange(m_answer, nullptr)) {
                answer(kPortalCallFailed, {});
            }
            return;
        }
        if (const QString handle = reply.value().path(); handle != m_requestPath) {
            StopWaiting();
            Listen(handle);
        }
    });
}

void PortalRequest::Cancel() {
    if (!m_requestPath.isEmpty()) {
        // A dialog still open for us has nothing left to ask.
        m_bus.send(PortalCall(m_requestPath, kRequestInterface, QStringLiteral("Close"), {}));
        StopWaiting();
    }
    m_answer = nullptr;
}

void PortalRequest::Listen(const QString& path) {
    m_requestPath = path;
    m_bus.connect(kPortalService, m_requestPath, kRequestInterface, QStringLiteral("Response"),
                  this, SLOT(OnResponse(QDBusMessage)));
}

void PortalRequest::StopWaiting() {
    if (m_requestPath.isEmpty()) {
        return;
    }
    m_bus.disconnect(kPortalService, m_requestPath, kRequestInterface,
                     QStringLiteral("Response"), this, SLOT(OnResponse(QDBusMessage)));
    m_requestPath.clear();
}

void PortalRequest::OnResponse(const QDBusMessage& message) {
    if (message.path() != m_requestPath || message.arguments().size() < 2) {
        return;
    }
    StopWaiting();
    const uint response = message.arguments().at(0).toUInt();
    const auto results = qdbus_cast<QVariantMap>(message.arguments().at(1));
    // The answer may ask again, which sets a new one.
    if (Answer answer = std::exchange(m_answer, nullptr)) {
        answer(response, results);
    }
}

}  // namespace pendrel
