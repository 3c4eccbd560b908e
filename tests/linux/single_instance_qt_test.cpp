// The Linux gate: a file lock chooses the session's copy, a local socket carries the request.
#include "qt/single_instance_qt.h"

#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <string>

#include "tests/common/instance_gate_cases.h"

namespace pendrel {
namespace {

class QtInstanceGateTest : public testing::Test {
protected:
    QTemporaryDir folder;
    const QString name = QStringLiteral("pendrel-test");

    // A second start asks from a thread of its own, while this one's event loop lets the
    // first gate answer, as two processes would.
    bool AskFromElsewhere(QtInstanceGate& gate) {
        auto answer = std::async(std::launch::async, [&gate] { return gate.AskToComeForward(); });
        EXPECT_TRUE(QTest::qWaitFor(
            [&answer] {
                return answer.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready;
            },
            5000));
        return answer.get();
    }
};

TEST_F(QtInstanceGateTest, AStaleSocketFromACrashDoesNotBlockTheNextStart) {
    ASSERT_TRUE(folder.isValid());
    QtInstanceGate probe(folder.path(), name);
    // What a killed copy leaves: a bound socket file nobody listens on.
    const QByteArray path = QFile::encodeName(probe.SocketPath());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.constData(), sizeof(address.sun_path) - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);
    ASSERT_TRUE(QFile::exists(probe.SocketPath()));

    int requests = 0;
    QtInstanceGate next(folder.path(), name);
    next.OnRequest([&requests](GateRequest) { ++requests; });
    ASSERT_EQ(next.Claim(), GateClaim::kFirst);
    EXPECT_TRUE(next.Listening());
    QtInstanceGate second(folder.path(), name);
    EXPECT_EQ(second.Claim(), GateClaim::kTaken);
    EXPECT_TRUE(AskFromElsewhere(second));
    EXPECT_TRUE(QTest::qWaitFor([&requests] { return requests == 1; }, 2000));
}

// Held by another process (a copy still starting, before it listens): the request goes
// unanswered; once that process is killed the kernel lets the lock go.
TEST_F(QtInstanceGateTest, ALockHeldByAnotherProcessTurnsAwayUntilItDies) {
    ASSERT_TRUE(folder.isValid());
    QtInstanceGate gate(folder.path(), name);
    QProcess holder;
    // One process from the lock to the end, so that killing it lets the lock go.
    holder.start(QStringLiteral("sh"),
                 {QStringLiteral("-c"),
                  QStringLiteral("exec 9>\"$0\" && flock 9 && echo held && exec sleep 60"),
                  gate.LockPath()});
    ASSERT_TRUE(holder.waitForReadyRead(5000)) << "the lock was not taken";

    EXPECT_EQ(gate.Claim(), GateClaim::kTaken);
    EXPECT_FALSE(gate.AskToComeForward()) << "nobody listens";

    holder.kill();
    ASSERT_TRUE(holder.waitForFinished(5000));
    EXPECT_EQ(gate.Claim(), GateClaim::kFirst);
    EXPECT_TRUE(gate.Listening());
}

// Anything but the request is dropped unanswered, and the gate still answers after it.
TEST_F(QtInstanceGateTest, OtherMessagesAreIgnored) {
    ASSERT_TRUE(folder.isValid());
    int requests = 0;
    QtInstanceGate first(folder.path(), name);
    first.OnRequest([&requests](GateRequest) { ++requests; });
    ASSERT_EQ(first.Claim(), GateClaim::kFirst);

    for (const char* message :
         {"hello\n", "pendrel come-forward 2\n", "PENDREL COME-FORWARD 1\n"}) {
        SCOPED_TRACE(message);
        QLocalSocket client;
        client.connectToServer(first.SocketPath());
        ASSERT_TRUE(client.waitForConnected(2000));
        client.write(message);
        client.flush();
        EXPECT_TRUE(QTest::qWaitFor(
            [&client] { return client.state() == QLocalSocket::UnconnectedState; }, 3000))
            << "the server hung up";
        EXPECT_EQ(client.readAll(), QByteArray());
    }
    QTest::qWait(100);
    EXPECT_EQ(requests, 0);

    QtInstanceGate second(folder.path(), name);
    EXPECT_TRUE(AskFromElsewhere(second));
    EXPECT_TRUE(QTest::qWaitFor([&requests] { return requests == 1; }, 2000));
}

TEST_F(QtInstanceGateTest, NoFolderForTheLockMeansNoAnswerEitherWay) {
    QtInstanceGate gate(QStringLiteral("/dev/null/pendrel"), name);
    EXPECT_EQ(gate.Claim(), GateClaim::kUnavailable);
}

// The gate as every InstanceGate must behave: the copy here answers from Qt's event loop, a
// second start asks from a thread of its own, as another process would.
class QtGateHarness final : public instance_gate_cases::GateHarness {
public:
    std::unique_ptr<InstanceGate> MakeGate(const std::string& name) override {
        EXPECT_TRUE(m_folder.isValid());
        return std::make_unique<QtInstanceGate>(m_folder.path(), QString::fromStdString(name));
    }
    void TakeRequests(InstanceGate& holder) override {
        static_cast<QtInstanceGate&>(holder).OnRequest(
            [this](GateRequest request) { m_taken.push_back(request); });
    }
    std::vector<GateRequest> Taken() override { return m_taken; }
    bool Ask(InstanceGate& second, bool holderBusy, GateRequest request) override {
        auto answer = std::async(std::launch::async,
                                 [&second, request] { return second.Ask(request); });
        if (!holderBusy) {
            RunUntil([&answer] {
                return answer.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready;
            });
        }
        return answer.get();
    }
    bool RunUntil(const std::function<bool()>& done) override {
        return QTest::qWaitFor(done, 10000);
    }

private:
    QTemporaryDir m_folder;
    std::vector<GateRequest> m_taken;
};

TEST(InstanceGateCases, Qt) {
    instance_gate_cases::RunInstanceGateCases([] { return std::make_unique<QtGateHarness>(); });
}

}  // namespace
}  // namespace pendrel
