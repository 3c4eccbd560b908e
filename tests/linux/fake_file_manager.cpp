// A stand-in for the desktop's file manager on the session bus: it owns
// org.freedesktop.FileManager1, writes every call it gets into a file, one line each
// ("Method<TAB>uri uri…<TAB>startup id"), and answers each call, or refuses it with an
// error when started with "refuse".
//   fake_file_manager LOG [refuse]
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QFile>
#include <QStringList>

#include <cstdio>

namespace {

constexpr char kService[] = "org.freedesktop.FileManager1";
constexpr char kPath[] = "/org/freedesktop/FileManager1";
constexpr char kInterface[] = "org.freedesktop.FileManager1";

class FileManager final : public QDBusVirtualObject {
public:
    FileManager(QString log, bool refuse) : m_log(std::move(log)), m_refuse(refuse) {}

    QString introspect(const QString&) const override {
        QString methods;
        for (const char* method : {"ShowFolders", "ShowItems", "ShowItemProperties"}) {
            methods += QStringLiteral(
                           "<method name=\"%1\"><arg type=\"as\" name=\"URIs\" direction=\"in\"/>"
                           "<arg type=\"s\" name=\"StartupId\" direction=\"in\"/></method>")
                           .arg(QLatin1String(method));
        }
        return QStringLiteral("<interface name=\"%1\">%2</interface>")
            .arg(QLatin1String(kInterface), methods);
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() != QLatin1String(kInterface)) {
            return false;
        }
        const QList<QVariant> arguments = message.arguments();
        QString line = message.member();
        line += u'\t' + (arguments.size() > 0 ? arguments[0].toStringList().join(u' ') : QString());
        line += u'\t' + (arguments.size() > 1 ? arguments[1].toString() : QString());
        QFile log(m_log);
        if (log.open(QIODevice::Append)) {
            log.write(line.toUtf8() + '\n');
        }
        connection.send(
            m_refuse ? message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.Failed"),
                                                QStringLiteral("refused by the test"))
                     : message.createReply());
        return true;
    }

private:
    QString m_log;
    bool m_refuse;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fputs("usage: fake_file_manager LOG [refuse]\n", stderr);
        return 2;
    }
    FileManager manager(QString::fromLocal8Bit(argv[1]),
                        argc > 2 && QByteArray(argv[2]) == "refuse");
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerVirtualObject(QLatin1String(kPath), &manager) ||
        !bus.registerService(QLatin1String(kService))) {
        std::fputs("fake_file_manager: cannot own the name on the session bus\n", stderr);
        return 1;
    }
    return QCoreApplication::exec();
}
