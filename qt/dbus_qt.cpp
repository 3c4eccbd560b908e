#include "qt/dbus_qt.h"

#include <QDBusArgument>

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

namespace {

// An (ii) as QtDBus hands it over: a structure still to be read.
std::optional<Point> IntPair(const QVariant& value) {
    if (!value.canConvert<QDBusArgument>()) {
        return std::nullopt;
    }
    const QDBusArgument argument = value.value<QDBusArgument>();
    if (argument.currentType() != QDBusArgument::StructureType ||
        argument.currentSignature() != QLatin1String("(ii)")) {
        return std::nullopt;
    }
    int32_t x = 0;
    int32_t y = 0;
    argument.beginStructure();
    argument >> x >> y;
    argument.endStructure();
    return Point{x, y};
}

}  // namespace

std::optional<Rect> StreamArea(const QVariantMap& properties, bool positionOptional) {
    const QVariant told = properties.value(QStringLiteral("position"));
    const std::optional<Point> position =
        !told.isValid() && positionOptional ? Point{0, 0} : IntPair(told);
    const std::optional<Point> size = IntPair(properties.value(QStringLiteral("size")));
    if (!position || !size || size->x <= 0 || size->y <= 0) {
        return std::nullopt;
    }
    return Rect{position->x, position->y, position->x + size->x, position->y + size->y};
}

}  // namespace pendrel
