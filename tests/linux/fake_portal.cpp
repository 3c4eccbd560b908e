// A stand-in for the desktop portal's GlobalShortcuts on the session bus, speaking it as
// xdg-desktop-portal does: CreateSession and BindShortcuts answer a request path made of the
// caller's unique name and its handle_token, and tell the outcome as that request's Response
// signal (sent here before the call's own answer, which a real portal may also do). Each
// call goes into LOG, one line each, written before the answer:
//   Started
//   CreateSession<TAB>session path
//   BindShortcuts<TAB>session path<TAB>id=preferred trigger=description;…
//   CloseSession<TAB>session path
//   CloseRequest<TAB>request path
// Options: --refuse-session CODE and --refuse-bind CODE answer that Response code instead
// of success; --user ID=TRIGGER binds ID to TRIGGER whatever was preferred (the user's own
// choice in the portal's dialog); --version N answers N as the interface's version;
// --started-by-bus only writes Started and ends.
// The test drives it through org.pendrel.FakePortal on the same object: Press(id) sends
// Activated for the last session bound, Change(id, trigger) sends ShortcutsChanged.
//   fake_portal LOG [options]
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QStringList>

#include <cstdio>

namespace {

struct Shortcut {
    QString id;
    QVariantMap properties;
};

}  // namespace

Q_DECLARE_METATYPE(Shortcut)

namespace {

QDBusArgument& operator<<(QDBusArgument& argument, const Shortcut& shortcut) {
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, Shortcut& shortcut) {
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString kControl = QStringLiteral("org.pendrel.FakePortal");

struct Options {
    QString log;
    uint refuseSession = 0;
    uint refuseBind = 0;
    uint version = 1;
    QHash<QString, QString> user;
};

class Portal final : public QDBusVirtualObject {
public:
    explicit Portal(Options options) : m_options(std::move(options)) { Log({"Started"}); }

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        const QString interface = message.interface();
        const QString member = message.member();
        const QList<QVariant> arguments = message.arguments();
        if (interface == QLatin1String("org.freedesktop.DBus.Properties") && member == "Get" &&
            arguments.size() == 2 && arguments[0].toString() == kInterface &&
            arguments[1].toString() == QLatin1String("version")) {
            connection.send(message.createReply(
                QVariant::fromValue(QDBusVariant(QVariant::fromValue(m_options.version)))));
            return true;
        }
        if (interface == kInterface && member == "CreateSession" && arguments.size() == 1) {
            const auto options = qdbus_cast<QVariantMap>(arguments[0]);
            const QString request = Handle("request", message, options.value("handle_token"));
            const QString session =
                Handle("session", message, options.value("session_handle_token"));
            Log({member, session});
            Respond(connection, request, m_options.refuseSession,
                    {{QStringLiteral("session_handle"), session}});
            connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
            return true;
        }
        if (interface == kInterface && member == "BindShortcuts" && arguments.size() == 4) {
            const QString session = qdbus_cast<QDBusObjectPath>(arguments[0]).path();
            const auto shortcuts = qdbus_cast<QList<Shortcut>>(arguments[1]);
            const auto options = qdbus_cast<QVariantMap>(arguments[3]);
            QStringList told;
            QList<Shortcut> bound;
            for (const Shortcut& shortcut : shortcuts) {
                const QString preferred = shortcut.properties.value("preferred_trigger").toString();
                const QString description = shortcut.properties.value("description").toString();
                told << shortcut.id + u'=' + preferred + u'=' + description;
                bound.push_back({shortcut.id,
                                 {{QStringLiteral("description"), description},
                                  {QStringLiteral("trigger_description"),
                                   m_options.user.value(shortcut.id, preferred)}}});
            }
            Log({member, session, told.join(u';')});
            const QString request = Handle("request", message, options.value("handle_token"));
            if (m_options.refuseBind == 0) {
                m_session = session;
            }
            Respond(connection, request, m_options.refuseBind,
                    {{QStringLiteral("shortcuts"), QVariant::fromValue(bound)}});
            connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
            return true;
        }
        if (member == "Close" && (interface == QLatin1String("org.freedesktop.portal.Session") ||
                                  interface == QLatin1String("org.freedesktop.portal.Request"))) {
            const bool session = interface.endsWith(QLatin1String("Session"));
            Log({session ? "CloseSession" : "CloseRequest", message.path()});
            if (session && message.path() == m_session) {
                m_session.clear();
            }
            connection.send(message.createReply());
            return true;
        }
        if (interface == kControl && member == "Press" && arguments.size() == 1) {
            QDBusMessage activated = QDBusMessage::createSignal(kPath, kInterface, "Activated");
            activated << QVariant::fromValue(
                             QDBusObjectPath(m_session.isEmpty() ? kPath : m_session))
                      << arguments[0].toString()
                      << static_cast<qulonglong>(QDateTime::currentMSecsSinceEpoch())
                      << QVariantMap();
            connection.send(activated);
            connection.send(message.createReply());
            return true;
        }
        if (interface == kControl && member == "Change" && arguments.size() == 2) {
            QDBusMessage changed =
                QDBusMessage::createSignal(kPath, kInterface, "ShortcutsChanged");
            changed << QVariant::fromValue(QDBusObjectPath(m_session.isEmpty() ? kPath : m_session))
                    << QVariant::fromValue(QList<Shortcut>{
                           {arguments[0].toString(),
                            {{QStringLiteral("trigger_description"), arguments[1].toString()}}}});
            connection.send(changed);
            connection.send(message.createReply());
            return true;
        }
        return false;
    }

private:
    // /org/freedesktop/portal/desktop/KIND/SENDER/TOKEN, SENDER being the caller's unique name
    // without its colon and with its dots as underscores.
    static QString Handle(const char* kind, const QDBusMessage& message, const QVariant& token) {
        QString sender = message.service().mid(1).replace(u'.', u'_');
        return kPath + u'/' + QLatin1String(kind) + u'/' + sender + u'/' + token.toString();
    }

    static void Respond(const QDBusConnection& connection, const QString& request, uint code,
                        const QVariantMap& results) {
        QDBusMessage response = QDBusMessage::createSignal(
            request, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
        response << code << (code == 0 ? results : QVariantMap());
        connection.send(response);
    }

    void Log(const QStringList& fields) {
        QFile log(m_options.log);
        if (log.open(QIODevice::Append)) {
            log.write(fields.join(u'\t').toUtf8() + '\n');
        }
    }

    Options m_options;
    QString m_session;  // the last session bound
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    qDBusRegisterMetaType<Shortcut>();
    qDBusRegisterMetaType<QList<Shortcut>>();
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 2) {
        std::fputs("usage: fake_portal LOG [options]\n", stderr);
        return 2;
    }
    Options options;
    options.log = arguments[1];
    for (qsizetype i = 2; i + 1 < arguments.size(); i += 2) {
        const QString& value = arguments[i + 1];
        if (arguments[i] == "--refuse-session") {
            options.refuseSession = value.toUInt();
        } else if (arguments[i] == "--refuse-bind") {
            options.refuseBind = value.toUInt();
        } else if (arguments[i] == "--version") {
            options.version = value.toUInt();
        } else if (arguments[i] == "--user") {
            options.user.insert(value.section(u'=', 0, 0), value.section(u'=', 1));
        }
    }
    Portal portal(std::move(options));
    // Started by the bus: the log says so, and nothing outlives the test's bus.
    if (arguments.contains(QStringLiteral("--started-by-bus"))) {
        return 0;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerVirtualObject(kPath, &portal, QDBusConnection::SubPath) ||
        !bus.registerService(kService)) {
        std::fputs("fake_portal: cannot own the name on the session bus\n", stderr);
        return 1;
    }
    return QCoreApplication::exec();
}
