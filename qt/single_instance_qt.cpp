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

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

namespace pendrel {
namespace {

// What a second start sends, by GateRequest, and what the running copy answers once it has
// taken it.
constexpr const char* kRequests[kGateRequestCount] = {
    "pendrel come-forward 1\n", "pendrel start 1\n", "pendrel stop 1\n",
    "pendrel toggle 1\n",       "pendrel quit 1\n",
};
constexpr char kAnswer[] = "ok\n";
constexpr int kConnectMs = 250;
// A client that sends nothing useful is dropped after this long.
constexpr int kIdleClientMs = 2000;

QByteArray Request(GateRequest request) {
    return QByteArray(kRequests[static_cast<size_t>(request)]);
}

// The request `received` is, whole; the request it may still become, cut; none when it can
// be none.
enum class Line { kWhole, kCut, kForeign };
std::pair<Line, GateRequest> ReadRequest(const QByteArray& received) {
    for (uint8_t i = 0; i < kGateRequestCount; ++i) {
        const auto request = static_cast<GateRequest>(i);
        const QByteArray line = Request(request);
        if (received == line) {
            return {Line::kWhole, request};
        }
        if (line.startsWith(received)) {
            return {Line::kCut, request};
        }
    }
    return {Line::kForeign, GateRequest::kComeForward};
}

// The longest request: a client that has sent this much without one is not ours.
qsizetype LongestRequest() {
    qsizetype longest = 0;
    for (const char* line : kRequests) {
        longest = std::max(longest, static_cast<qsizetype>(std::strlen(line)));
    }
    return longest;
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

bool QtInstanceGate::Ask(GateRequest request) {
    QLocalSocket socket;
    socket.connectToServer(SocketPath());
    if (!socket.waitForConnected(kConnectMs)) {
        return false;
    }
    socket.write(Request(request));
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
            // Byte by byte up to the line's end: what follows a request is not read.
            while (received->size() < LongestRequest() && !received->endsWith('\n')) {
                const QByteArray next = client->read(1);
                if (next.isEmpty()) {
                    break;
                }
                *received += next;
            }
            const auto [line, request] = ReadRequest(*received);
            if (line == Line::kForeign) {
                client->abort();  // not ours to answer
                return;
            }
            if (line == Line::kCut) {
                return;  // the rest is on its way
            }
            client->write(kAnswer);
            client->disconnectFromServer();
            if (m_handler) {
                m_handler(request);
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
