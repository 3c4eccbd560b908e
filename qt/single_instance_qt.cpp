#include "qt/single_instance_qt.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <utility>

namespace pendrel {
namespace {

// What a second start sends, and what the running copy answers once it has taken it.
constexpr char kRequest[] = "pendrel come-forward 1\n";
constexpr char kAnswer[] = "ok\n";
constexpr int kConnectMs = 250;
// A client that sends nothing useful is dropped after this long.
constexpr int kIdleClientMs = 2000;

QByteArray Request() {
    return QByteArray(kRequest);
}

}  // namespace

QtInstanceGate::QtInstanceGate(QString folder, QString name)
    : m_folder(std::move(folder)), m_name(std::move(name)) {
    QObject::connect(&m_server, &QLocalServer::newConnection, &m_server,
                     [this] { TakeConnections(); });
}

QtInstanceGate::~QtInstanceGate() {
    m_server.close();
    if (m_lock >= 0) {
        ::close(m_lock);
    }
}

GateClaim QtInstanceGate::Claim() {
    if (m_lock >= 0) {
        return GateClaim::kFirst;
    }
    if (!QDir().mkpath(m_folder)) {
        return GateClaim::kUnavailable;
    }
    const QByteArray lockPath = QFile::encodeName(LockPath());
    const int lock = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock < 0) {
        return GateClaim::kUnavailable;
    }
    if (::flock(lock, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(lock);
        return error == EWOULDBLOCK ? GateClaim::kTaken : GateClaim::kUnavailable;
    }
    m_lock = lock;
    // Only the lock's holder gets here: a socket file still there was left by a copy that
    // did not end normally, and nobody listens on it.
    QLocalServer::removeServer(SocketPath());
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    // Without the socket the program still runs; a second start then finds no answer and
    // leaves after its attempts.
    m_server.listen(SocketPath());
    return GateClaim::kFirst;
}

bool QtInstanceGate::AskToComeForward() {
    QLocalSocket socket;
    socket.connectToServer(SocketPath());
    if (!socket.waitForConnected(kConnectMs)) {
        return false;
    }
    socket.write(Request());
    if (!socket.waitForBytesWritten(kConnectMs)) {
        return false;
    }
    const QByteArray answer(kAnswer);
    QByteArray reply;
    const QDeadlineTimer deadline(kGateAnswer);
    while (reply.size() < answer.size() &&
           (socket.bytesAvailable() > 0 || socket.waitForReadyRead(deadline.remainingTime()))) {
        reply += socket.read(answer.size() - reply.size());
    }
    return reply == answer;
}

void QtInstanceGate::TakeConnections() {
    while (QLocalSocket* client = m_server.nextPendingConnection()) {
        QObject::connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
        QTimer::singleShot(kIdleClientMs, client, [client] { client->abort(); });
        auto received = std::make_shared<QByteArray>();
        QObject::connect(client, &QLocalSocket::readyRead, client, [this, client, received] {
            const QByteArray request = Request();
            *received += client->read(request.size() - received->size());
            if (!request.startsWith(*received)) {
                client->abort();  // not ours to answer
                return;
            }
            if (received->size() < request.size()) {
                return;  // the rest is on its way
            }
            client->write(kAnswer);
            client->disconnectFromServer();
            if (m_handler) {
                m_handler();
            }
        });
    }
}

std::unique_ptr<QtInstanceGate> SessionInstanceGate() {
    // ":0.1" and ":0" are the same display; the characters of a host name stay apart from
    // the file name's own.
    QString display = qEnvironmentVariable("DISPLAY");
    if (const qsizetype dot = display.indexOf(u'.', display.lastIndexOf(u':')); dot >= 0) {
        display.truncate(dot);
    }
    for (QChar& c : display) {
        if (!c.isLetterOrNumber()) {
            c = u'_';
        }
    }
    const QString name =
        QStringLiteral("pendrel-%1-display%2").arg(QString::number(::getuid()), display);
    return std::make_unique<QtInstanceGate>(
        QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation), name);
}

}  // namespace pendrel
