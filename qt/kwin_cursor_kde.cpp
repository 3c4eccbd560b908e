#include "qt/kwin_cursor_kde.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDBusVirtualObject>
#include <QDir>
#include <QFile>
#include <QMetaType>

#include <cmath>
#include <cstdint>
#include <limits>

#include "qt/dbus_qt.h"

namespace pendrel {
namespace {

const QString kKWinService = QStringLiteral("org.kde.KWin");
const QString kScriptingPath = QStringLiteral("/Scripting");
const QString kScriptingInterface = QStringLiteral("org.kde.kwin.Scripting");
const QString kScriptInterface = QStringLiteral("org.kde.kwin.Script");
// One name per session: a reader takes it over, so that a script an earlier run could not
// unload (it was killed) stops calling a name that is gone.
const QString kScriptName = QStringLiteral("pendrel-cursor");

std::optional<int32_t> WholeNumber(const QVariant& value) {
    switch (value.metaType().id()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::LongLong:
        case QMetaType::ULongLong: {
            bool ok = false;
            const qlonglong whole = value.toLongLong(&ok);
            if (ok && whole >= std::numeric_limits<int32_t>::min() &&
                whole <= std::numeric_limits<int32_t>::max() &&
                // A ULongLong past qlonglong's range comes back negative.
                !(value.metaType().id() == QMetaType::ULongLong && whole < 0)) {
                return static_cast<int32_t>(whole);
            }
            return std::nullopt;
        }
        case QMetaType::Double: {
            const double number = value.toDouble();
            if (std::isfinite(number) && std::trunc(number) == number &&
                number >= std::numeric_limits<int32_t>::min() &&
                number <= std::numeric_limits<int32_t>::max()) {
                return static_cast<int32_t>(number);
            }
            return std::nullopt;
        }
        default:
            return std::nullopt;
    }
}

// The user's own runtime folder, as the session set it up: a folder that only we can enter.
std::optional<QString> PrivateRuntimeFolder() {
    const QByteArray folder = qgetenv("XDG_RUNTIME_DIR");
    if (folder.isEmpty() || !folder.startsWith('/')) {
        return std::nullopt;
    }
    struct stat status {};
    if (lstat(folder.constData(), &status) != 0 || !S_ISDIR(status.st_mode) ||
        status.st_uid != geteuid() || (status.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        return std::nullopt;
    }
    return QFile::decodeName(folder);
}

}  // namespace

std::optional<Point> ReportedPosition(const QList<QVariant>& arguments) {
    if (arguments.size() != 2) {
        return std::nullopt;
    }
    const auto x = WholeNumber(arguments[0]);
    const auto y = WholeNumber(arguments[1]);
    if (!x || !y) {
        return std::nullopt;
    }
    return Point{*x, *y};
}

QString CursorScript(const QString& service, const QString& path, const QString& interface,
                     const QString& method) {
    // The names are a bus name and our own constants: nothing in them needs escaping in a
    // JavaScript string.
    return QStringLiteral(
               "(function () {\n"
               "    function report() {\n"
               "        var p = workspace.cursorPos;\n"
               "        callDBus(\"%1\", \"%2\", \"%3\", \"%4\", Math.round(p.x), "
               "Math.round(p.y));\n"
               "    }\n"
               "    workspace.cursorPosChanged.connect(report);\n"
               "    report();\n"
               "})();\n")
        .arg(service, path, interface, method);
}

// The object the script calls: a virtual object, so that it sees who sent each call.
class KWinCursorReader::Receiver final : public QDBusVirtualObject {
public:
    explicit Receiver(KWinCursorReader& reader) : m_reader(reader) {}

    QString introspect(const QString&) const override {
        return QStringLiteral(
                   "<interface name=\"%1\"><method name=\"%2\">"
                   "<arg type=\"i\" name=\"x\" direction=\"in\"/>"
                   "<arg type=\"i\" name=\"y\" direction=\"in\"/></method></interface>")
            .arg(QLatin1String(kInterface), QLatin1String(kMethod));
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.type() != QDBusMessage::MethodCallMessage ||
            message.interface() != QLatin1String(kInterface) ||
            message.member() != QLatin1String(kMethod)) {
            return false;
        }
        if (!m_reader.m_kwinOwner.isEmpty() && message.service() == m_reader.m_kwinOwner) {
            if (const auto position = ReportedPosition(message.arguments())) {
                m_reader.m_position = position;
            }
        }
        if (message.isReplyRequired()) {
            connection.send(message.createReply());
        }
        return true;
    }

private:
    KWinCursorReader& m_reader;
};

KWinCursorReader::KWinCursorReader(QDBusConnection bus) : m_bus(std::move(bus)) {
    if (!Load()) {
        Unload();
    }
}

KWinCursorReader::~KWinCursorReader() {
    Unload();
}

std::optional<Point> KWinCursorReader::Position() const {
    return m_live ? m_position : std::nullopt;
}

bool KWinCursorReader::Live() const {
    return m_live;
}

QDBusMessage KWinCursorReader::CallScripting(const QString& path, const QString& interface,
                                             const QString& method,
                                             const QList<QVariant>& arguments) {
    return AskWithoutStarting(m_bus, kKWinService, path, interface, method, arguments,
                              kCallTimeoutMs);
}

bool KWinCursorReader::Load() {
    if (!m_bus.isConnected()) {
        return false;
    }
    const auto folder = PrivateRuntimeFolder();
    if (!folder) {
        return false;
    }
    m_kwinOwner = NameOwner(m_bus, kKWinService, kCallTimeoutMs);
    if (m_kwinOwner.isEmpty()) {
        return false;  // no KWin on this bus
    }

    // KWin leaving (or another taking its name) takes the script with it.
    m_watcher = std::make_unique<QDBusServiceWatcher>(
        kKWinService, m_bus,
        QDBusServiceWatcher::WatchForUnregistration | QDBusServiceWatcher::WatchForOwnerChange);
    QObject::connect(m_watcher.get(), &QDBusServiceWatcher::serviceOwnerChanged, m_watcher.get(),
                     [this](const QString&, const QString&, const QString& newOwner) {
                         if (newOwner != m_kwinOwner) {
                             m_live = false;
                             m_position.reset();
                             m_kwinOwner.clear();
                         }
                     });

    m_receiver = std::make_unique<Receiver>(*this);
    m_registered = m_bus.registerVirtualObject(QLatin1String(kPath), m_receiver.get());
    if (!m_registered) {
        return false;
    }

    m_scriptFile = QDir(*folder).filePath(
        QStringLiteral("pendrel-kwin-cursor-%1.js").arg(QCoreApplication::applicationPid()));
    QFile::remove(m_scriptFile);
    QFile file(m_scriptFile);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(CursorScript(m_bus.baseService(), QLatin1String(kPath),
                                QLatin1String(kInterface), QLatin1String(kMethod))
                       .toUtf8()) < 0 ||
        !file.flush()) {
        return false;
    }
    file.close();

    const QDBusMessage loaded = CallScripting(kScriptingPath, kScriptingInterface,
                                              QStringLiteral("isScriptLoaded"), {kScriptName});
    if (loaded.type() == QDBusMessage::ReplyMessage && !loaded.arguments().isEmpty() &&
        loaded.arguments().constFirst().toBool()) {
        CallScripting(kScriptingPath, kScriptingInterface, QStringLiteral("unloadScript"),
                      {kScriptName});
    }
    const QDBusMessage load =
        CallScripting(kScriptingPath, kScriptingInterface, QStringLiteral("loadScript"),
                      {m_scriptFile, kScriptName});
    if (load.type() != QDBusMessage::ReplyMessage || load.arguments().isEmpty()) {
        return false;
    }
    m_scriptName = kScriptName;  // from here on there may be something to unload
    const int id = load.arguments().constFirst().toInt();
    if (id < 0) {
        return false;
    }
    // The script's own object runs it alone; /Scripting's start() would also start every
    // other script loaded and not yet running.
    const QDBusMessage run =
        CallScripting(QStringLiteral("/%1").arg(id), kScriptInterface, QStringLiteral("run"), {});
    if (run.type() != QDBusMessage::ReplyMessage) {
        return false;
    }
    m_live = !m_kwinOwner.isEmpty();
    return m_live;
}

void KWinCursorReader::Unload() {
    const bool kwinHere = !m_kwinOwner.isEmpty();
    m_live = false;
    m_position.reset();
    if (!m_scriptName.isEmpty() && kwinHere) {
        CallScripting(kScriptingPath, kScriptingInterface, QStringLiteral("unloadScript"),
                      {m_scriptName});
    }
    m_scriptName.clear();
    if (!m_scriptFile.isEmpty()) {
        QFile::remove(m_scriptFile);
        m_scriptFile.clear();
    }
    if (m_registered) {
        m_bus.unregisterObject(QLatin1String(kPath));
        m_registered = false;
    }
    m_receiver.reset();
    m_watcher.reset();
    m_kwinOwner.clear();
}

}  // namespace pendrel
