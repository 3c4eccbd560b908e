#include "qt/dbus_qt.h"

namespace pendrel {

QDBusMessage CallWithoutStarting(const QString& service, const QString& path,
                                 const QString& interface, const QString& method,
                                 const QList<QVariant>& arguments) {
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, method);
    call.setArguments(arguments);
    call.setAutoStartService(false);
    return call;
}

QDBusMessage AskWithoutStarting(const QDBusConnection& bus, const QString& service,
                                const QString& path, const QString& interface,
                                const QString& method, const QList<QVariant>& arguments,
                                int timeoutMs) {
    return bus.call(CallWithoutStarting(service, path, interface, method, arguments), QDBus::Block,
                    timeoutMs);
}

namespace {

// The first value of the bus daemon's own answer to `method` about `name`.
QVariant AskTheBus(const QDBusConnection& bus, const QString& method, const QString& name,
                   int timeoutMs) {
    if (!bus.isConnected()) {
        return {};
    }
    const QString daemon = QStringLiteral("org.freedesktop.DBus");
    const QDBusMessage reply = AskWithoutStarting(
        bus, daemon, QStringLiteral("/org/freedesktop/DBus"), daemon, method, {name}, timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return {};
    }
    return reply.arguments().constFirst();
}

}  // namespace

bool NameHasOwner(const QDBusConnection& bus, const QString& name, int timeoutMs) {
    return AskTheBus(bus, QStringLiteral("NameHasOwner"), name, timeoutMs).toBool();
}

QString NameOwner(const QDBusConnection& bus, const QString& name, int timeoutMs) {
    return AskTheBus(bus, QStringLiteral("GetNameOwner"), name, timeoutMs).toString();
}

}  // namespace pendrel
