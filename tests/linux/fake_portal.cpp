// A stand-in for the desktop portal's GlobalShortcuts and RemoteDesktop (with the ScreenCast
// calls a remote-desktop session takes) on the session bus, speaking them as
// xdg-desktop-portal does: each method that may need the user answers a request path made of
// the caller's unique name and its handle_token, and tells the outcome as that request's
// Response signal (sent here before the call's own answer, which a real portal may also do).
// Each call goes into LOG, one line each, written before the answer:
//   Started
//   CreateSession<TAB>session path                      (GlobalShortcuts)
//   BindShortcuts<TAB>session path<TAB>id=preferred trigger=description;…
//   RemoteDesktop.CreateSession<TAB>session path
//   SelectDevices<TAB>session path<TAB>the options but handle_token, as name=value;…
//   SelectSources<TAB>session path<TAB>the same
//   Start<TAB>session path<TAB>parent window
//   NotifyPointerMotionAbsolute<TAB>session path<TAB>stream<TAB>x<TAB>y
//   NotifyPointerMotion<TAB>session path<TAB>dx<TAB>dy
//   CloseSession<TAB>session path
//   CloseRequest<TAB>request path
// Options: --refuse-session CODE and --refuse-bind CODE answer that Response code instead
// of success; --user ID=TRIGGER binds ID to TRIGGER whatever was preferred (the user's own
// choice in the portal's dialog); --version N answers N as GlobalShortcuts' version;
// --started-by-bus only writes Started and ends.
// Remote desktop: --rd-version N (default 2) is its version, which keeps a permission from 2
// on: a Start after SelectDevices asked persist_mode 1 or 2 answers a new restore_token
// "token-N"; --refuse-start CODE answers every Start with CODE; --no-cast fails (code 2) the
// Start of a session that selected sources, as a portal without PipeWire does; --devices N
// grants N whatever was asked; --no-position leaves the stream's position out; --stream-size
// WxH gives the stream that size. A granted screen cast is stream 42 at (100,50), 1280×720
// unless told.
// The test drives it through org.pendrel.FakePortal on the same object: Press(id) sends
// Activated for the last session bound, Change(id, trigger) sends ShortcutsChanged,
// CloseRemoteDesktop() closes every remote-desktop session as the desktop's indicator does.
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
#include <QTimer>

#include <cstdio>
#include <optional>

namespace {

struct Shortcut {
    QString id;
    QVariantMap properties;
};

struct Pair {
    int x = 0;
    int y = 0;
};

struct StreamOut {
    uint node = 0;
    QVariantMap properties;
};

}  // namespace

Q_DECLARE_METATYPE(Shortcut)
Q_DECLARE_METATYPE(Pair)
Q_DECLARE_METATYPE(StreamOut)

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

QDBusArgument& operator<<(QDBusArgument& argument, const Pair& pair) {
    argument.beginStructure();
    argument << pair.x << pair.y;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, Pair& pair) {
    argument.beginStructure();
    argument >> pair.x >> pair.y;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const StreamOut& stream) {
    argument.beginStructure();
    argument << stream.node << stream.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, StreamOut& stream) {
    argument.beginStructure();
    argument >> stream.node >> stream.properties;
    argument.endStructure();
    return argument;
}

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kRemoteDesktop = QStringLiteral("org.freedesktop.portal.RemoteDesktop");
const QString kScreenCast = QStringLiteral("org.freedesktop.portal.ScreenCast");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString kControl = QStringLiteral("org.pendrel.FakePortal");

struct Options {
    QString log;
    uint refuseSession = 0;
    uint refuseBind = 0;
    uint version = 1;
    QHash<QString, QString> user;
    uint rdVersion = 2;
    std::optional<uint> refuseStart;
    bool noCast = false;
    std::optional<uint> devices;
    bool noPosition = false;
    Pair streamSize{1280, 720};
};

// What a remote-desktop session asked for so far.
struct RemoteSession {
    uint types = 0;
    uint persist = 0;
    bool sources = false;
};

// A call's options but its handle_token, sorted, as name=value;…
QString OptionsText(const QVariantMap& options) {
    QStringList told;
    for (auto it = options.cbegin(); it != options.cend(); ++it) {
        if (it.key() != QLatin1String("handle_token")) {
            told << it.key() + u'=' + it.value().toString();
        }
    }
    return told.join(u';');
}

class Portal final : public QDBusVirtualObject {
public:
    explicit Portal(Options options) : m_options(std::move(options)) { Log({"Started"}); }

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        const QString interface = message.interface();
        const QString member = message.member();
        const QList<QVariant> arguments = message.arguments();
        if (interface == QLatin1String("org.freedesktop.DBus.Properties") && member == "Get" &&
            arguments.size() == 2 && arguments[1].toString() == QLatin1String("version") &&
            (arguments[0].toString() == kInterface || arguments[0].toString() == kRemoteDesktop)) {
            const uint version =
                arguments[0].toString() == kInterface ? m_options.version : m_options.rdVersion;
            connection.send(message.createReply(
                QVariant::fromValue(QDBusVariant(QVariant::fromValue(version)))));
            return true;
        }
        if (interface == kRemoteDesktop || interface == kScreenCast) {
            return RemoteDesktop(message, connection);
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
            if (session) {
                m_remote.remove(message.path());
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
        if (interface == kControl && member == "CloseRemoteDesktop") {
            for (auto it = m_remote.cbegin(); it != m_remote.cend(); ++it) {
                connection.send(QDBusMessage::createSignal(
                    it.key(), QStringLiteral("org.freedesktop.portal.Session"),
                    QStringLiteral("Closed")));
            }
            m_remote.clear();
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
    bool RemoteDesktop(const QDBusMessage& message, const QDBusConnection& connection) {
        const QString member = message.member();
        const QList<QVariant> arguments = message.arguments();
        if (member == "CreateSession" && arguments.size() == 1) {
            const auto options = qdbus_cast<QVariantMap>(arguments[0]);
            // As xdg-desktop-portal 1.16: a session needs the caller's token.
            if (!options.contains("session_handle_token")) {
                connection.send(message.createErrorReply(
                    QStringLiteral("org.freedesktop.portal.Error.InvalidArgument"),
                    QStringLiteral("Missing token")));
                return true;
            }
            const QString request = Handle("request", message, options.value("handle_token"));
            const QString session = Handle("session", message, options.value("session_handle_token"));
            m_remote.insert(session, {});
            Log({"RemoteDesktop.CreateSession", session});
            Respond(connection, request, 0,
                    {{QStringLiteral("session_handle"),
                      QVariant::fromValue(QDBusObjectPath(session))}});
            connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
            return true;
        }
        if (arguments.isEmpty()) {
            return false;
        }
        const QString session = qdbus_cast<QDBusObjectPath>(arguments[0]).path();
        if (member.startsWith(QLatin1String("NotifyPointerMotion"))) {
            QStringList fields{member, session};
            for (qsizetype i = 2; i < arguments.size(); ++i) {
                fields << arguments[i].toString();
            }
            Log(fields);
            connection.send(message.createReply());
            return true;
        }
        const auto options = qdbus_cast<QVariantMap>(arguments.constLast());
        const QString request = Handle("request", message, options.value("handle_token"));
        RemoteSession& asked = m_remote[session];
        uint code = 0;
        QVariantMap results;
        if (member == "SelectDevices") {
            Log({member, session, OptionsText(options)});
            asked.types = options.value("types", 7u).toUInt();
            asked.persist = options.value("persist_mode").toUInt();
        } else if (member == "SelectSources") {
            Log({member, session, OptionsText(options)});
            asked.sources = true;
        } else if (member == "Start" && arguments.size() == 3) {
            Log({member, session, arguments[1].toString()});
            code = m_options.refuseStart.value_or(asked.sources && m_options.noCast ? 2 : 0);
            results.insert("devices", m_options.devices.value_or(asked.types));
            if (asked.sources) {
                QVariantMap properties{{"size", QVariant::fromValue(m_options.streamSize)}};
                if (!m_options.noPosition) {
                    properties.insert("position", QVariant::fromValue(Pair{100, 50}));
                }
                results.insert("streams",
                               QVariant::fromValue(QList<StreamOut>{{42, properties}}));
            }
            if (m_options.rdVersion >= 2 && asked.persist != 0) {
                results.insert("restore_token", QStringLiteral("token-%1").arg(++m_tokens));
            }
        } else {
            return false;
        }
        Respond(connection, request, code, results);
        connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
        return true;
    }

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
    QHash<QString, RemoteSession> m_remote;  // the remote-desktop sessions open
    int m_tokens = 0;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    qDBusRegisterMetaType<Shortcut>();
    qDBusRegisterMetaType<QList<Shortcut>>();
    qDBusRegisterMetaType<Pair>();
    qDBusRegisterMetaType<StreamOut>();
    qDBusRegisterMetaType<QList<StreamOut>>();
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 2) {
        std::fputs("usage: fake_portal LOG [options]\n", stderr);
        return 2;
    }
    Options options;
    options.log = arguments[1];
    for (qsizetype i = 2; i < arguments.size(); ++i) {
        if (arguments[i] == "--no-cast") {
            options.noCast = true;
            continue;
        }
        if (arguments[i] == "--no-position") {
            options.noPosition = true;
            continue;
        }
        if (i + 1 >= arguments.size()) {
            break;
        }
        const QString& flag = arguments[i];
        const QString& value = arguments[++i];
        if (flag == "--refuse-session") {
            options.refuseSession = value.toUInt();
        } else if (flag == "--refuse-bind") {
            options.refuseBind = value.toUInt();
        } else if (flag == "--version") {
            options.version = value.toUInt();
        } else if (flag == "--rd-version") {
            options.rdVersion = value.toUInt();
        } else if (flag == "--refuse-start") {
            options.refuseStart = value.toUInt();
        } else if (flag == "--stream-size") {
            options.streamSize = {value.section(u'x', 0, 0).toInt(),
                                  value.section(u'x', 1, 1).toInt()};
        } else if (flag == "--devices") {
            options.devices = value.toUInt();
        } else if (flag == "--user") {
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
    // Gone with the test's bus, also where the test itself died: nothing of it outlives the
    // run holding the test runner's output.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&bus] {
        if (!bus.isConnected()) {
            QCoreApplication::exit(1);
        }
    });
    watch.start(500);
    return QCoreApplication::exec();
}
