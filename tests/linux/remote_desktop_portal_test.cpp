// The pointer through the desktop portal's remote desktop, against a stand-in portal on a
// private session bus (tests/linux/fake_portal.cpp): what is asked of it, the permission kept
// between runs, the motion sent, and every way the session can end.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTest>

#include <sys/stat.h>

#include <memory>
#include <optional>

#include "qt/remote_desktop_portal.h"
#include "tests/linux/fake_portal_fixture.h"

namespace pendrel {
namespace {

// Where Xwayland has its primary screen, and the work area.
const Rect kFallback{200, 100, 2120, 1180};
// The stand-in's granted screen cast is stream 42, 1280×720 (at (100,50), which counts for
// nothing): positions go to it from the work area's corner, inside it.

class RemoteDesktopPortalTest : public FakePortalTest {
protected:
    void TearDown() override {
        m_mover.reset();
        FakePortalTest::TearDown();
    }

    QString TokenFile() const {
        return m_dir.filePath(QStringLiteral("config/pendrel/remote-desktop-token"));
    }

    void Open(uint version = 2) {
        m_mover = std::make_unique<PortalRemoteDesktop>(
            version, TokenFile(), [] { return std::optional<Rect>(kFallback); },
            [] { return QStringLiteral("x11:2a"); }, [this] { ++m_ended; }, Bus());
    }

    bool WaitFor(PortalMotion motion) {
        return QTest::qWaitFor([&] { return m_mover->Motion() == motion; }, 5000);
    }

    // The session the n-th CreateSession made.
    QString Session(int n = 0) const {
        return Calls(QStringLiteral("RemoteDesktop.CreateSession")).value(n);
    }

    QByteArray StoredToken() const {
        QFile file(TokenFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
    }

    void StoreToken(const QByteArray& bytes) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(TokenFile()).absolutePath()));
        QFile file(TokenFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    // What reaches the portal of the motions sent so far.
    QStringList Motions(const QString& kind, qsizetype expected) const {
        (void)QTest::qWaitFor([&] { return Calls(kind).size() >= expected; }, 5000);
        QTest::qWait(100);
        return Calls(kind);
    }

    std::unique_ptr<PortalRemoteDesktop> m_mover;
    int m_ended = 0;
};

// The first start asks for the pointer and a monitor, to be kept until revoked; the yes comes
// back as a token kept for the owner only, and each position is exact on the monitor's stream.
TEST_F(RemoteDesktopPortalTest, TheFirstStartAsksKeepsTheYesAndMovesExactly) {
    StartPortal();
    Open();
    EXPECT_EQ(m_mover->QueryWorkArea(), kFallback) << "while asking";
    EXPECT_FALSE(m_mover->SetCursorPos({250, 130})) << "while asking";
    ASSERT_TRUE(WaitFor(PortalMotion::kAbsolute)) << m_mover->Failure().toStdString();
    const QString session = Session();
    EXPECT_EQ(Calls(QStringLiteral("SelectDevices")),
              QStringList{session + QStringLiteral("\tpersist_mode=2;types=2")});
    EXPECT_EQ(Calls(QStringLiteral("SelectSources")),
              QStringList{session + QStringLiteral("\tmultiple=false;types=1")});
    EXPECT_EQ(Calls(QStringLiteral("Start")), QStringList{session + QStringLiteral("\tx11:2a")});
    EXPECT_EQ(m_mover->QueryWorkArea(), kFallback) << "the same as the form was told";

    EXPECT_TRUE(m_mover->SetCursorPos({250, 130}));
    EXPECT_TRUE(m_mover->SetCursorPos({2119, 1179}));  // past the stream: at its edge
    EXPECT_EQ(Motions(QStringLiteral("NotifyPointerMotionAbsolute"), 2),
              (QStringList{session + QStringLiteral("\t42\t50\t30"),
                           session + QStringLiteral("\t42\t1279\t719")}));

    EXPECT_EQ(StoredToken(), QByteArray("token-1\n"));
    struct stat kept {};
    ASSERT_EQ(::stat(QFile::encodeName(TokenFile()).constData(), &kept), 0);
    EXPECT_EQ(kept.st_mode & 0777, 0600u);
    EXPECT_EQ(m_ended, 0);
}

// The kept token is handed back, once, and the new one replaces it; what is not a token the
// portal could have made is not handed to it.
TEST_F(RemoteDesktopPortalTest, TheNextStartHandsTheKeptYesBack) {
    StartPortal();
    const struct {
        const char* name;
        QByteArray stored;
        const char* sent;  // SelectDevices' options
    } rows[] = {
        {"a kept token", "token-7\n", "persist_mode=2;restore_token=token-7;types=2"},
        {"an empty file", "", "persist_mode=2;types=2"},
        {"a blank inside", "token 7\n", "persist_mode=2;types=2"},
        {"far too long", QByteArray(300, 'a'), "persist_mode=2;types=2"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        StoreToken(row.stored);
        Open();
        ASSERT_TRUE(WaitFor(PortalMotion::kAbsolute));
        const QStringList asked = Calls(QStringLiteral("SelectDevices"));
        EXPECT_EQ(asked.constLast().section(u'\t', 1), QString::fromLatin1(row.sent));
        EXPECT_TRUE(StoredToken().startsWith("token-") && StoredToken() != row.stored)
            << StoredToken().toStdString();
        m_mover.reset();
    }
}

// A portal of version 1 keeps nothing: nothing is asked of it it does not know, and no token
// is read or written.
TEST_F(RemoteDesktopPortalTest, AVersion1PortalKeepsNothing) {
    StartPortal({QStringLiteral("--rd-version"), QStringLiteral("1")});
    StoreToken("token-7\n");
    Open(1);
    ASSERT_TRUE(WaitFor(PortalMotion::kAbsolute));
    EXPECT_EQ(Calls(QStringLiteral("SelectDevices")),
              QStringList{Session() + QStringLiteral("\ttypes=2")});
    EXPECT_EQ(StoredToken(), QByteArray("token-7\n"));
}

// A stream without a position (optional to the portal) serves as well.
TEST_F(RemoteDesktopPortalTest, AStreamWithoutAPositionServes) {
    StartPortal({QStringLiteral("--no-position")});
    Open();
    ASSERT_TRUE(WaitFor(PortalMotion::kAbsolute)) << m_mover->Failure().toStdString();
    EXPECT_TRUE(m_mover->SetCursorPos({210, 120}));
    EXPECT_EQ(Motions(QStringLiteral("NotifyPointerMotionAbsolute"), 1),
              QStringList{Session() + QStringLiteral("\t42\t10\t20")});
}

// Without PipeWire the portal fails a start with a screen cast: a second session without one
// moves by relative steps from the corner past the work area's bottom right.
TEST_F(RemoteDesktopPortalTest, WithoutAScreenCastItMovesByRelativeSteps) {
    StartPortal({QStringLiteral("--no-cast")});
    Open();
    ASSERT_TRUE(WaitFor(PortalMotion::kRelative)) << m_mover->Failure().toStdString();
    const QString first = Session(0);
    const QString second = Session(1);
    ASSERT_FALSE(second.isEmpty());
    EXPECT_TRUE(Calls(QStringLiteral("CloseSession")).contains(first));
    EXPECT_EQ(Calls(QStringLiteral("SelectSources")).size(), 1) << "the second has none";
    EXPECT_EQ(Calls(QStringLiteral("Start")).constLast(), second + QStringLiteral("\tx11:2a"));
    EXPECT_EQ(m_mover->QueryWorkArea(), kFallback);

    EXPECT_TRUE(m_mover->SetCursorPos({600, 400}));
    EXPECT_TRUE(m_mover->SetCursorPos({650, 450}));
    EXPECT_EQ(Motions(QStringLiteral("NotifyPointerMotion"), 3),
              (QStringList{second + QStringLiteral("\t1e+06\t1e+06"),
                           second + QStringLiteral("\t-1519\t-779"),
                           second + QStringLiteral("\t50\t50")}));
    EXPECT_EQ(m_ended, 0);
}

// Whatever ends it (the user's no, a start the desktop fails, a pointer not given), it is
// said once, nothing moves from then on, the session is closed and nothing is asked again.
TEST_F(RemoteDesktopPortalTest, ARefusalEndsItOnce) {
    // A session that gave no pointer is not kept: restored, it would end so at every start.
    const struct {
        const char* name;
        QStringList options;
        QByteArray kept;
    } rows[] = {
        {"the user says no", {QStringLiteral("--refuse-start"), QStringLiteral("1")}, "token-7\n"},
        {"the desktop fails every start",
         {QStringLiteral("--refuse-start"), QStringLiteral("2")},
         "token-7\n"},
        {"the keyboard only", {QStringLiteral("--devices"), QStringLiteral("1")}, "(none)"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        StartPortal(row.options);
        StoreToken("token-7\n");
        m_ended = 0;
        Open();
        ASSERT_TRUE(WaitFor(PortalMotion::kNone));
        EXPECT_EQ(m_ended, 1);
        EXPECT_FALSE(m_mover->Failure().isEmpty());
        EXPECT_FALSE(m_mover->SetCursorPos({150, 80}));
        const QStringList sessions = Calls(QStringLiteral("RemoteDesktop.CreateSession"));
        ASSERT_FALSE(sessions.isEmpty());
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return Calls(QStringLiteral("CloseSession")).contains(sessions.constLast()); },
            5000));
        QTest::qWait(200);
        EXPECT_EQ(Calls(QStringLiteral("RemoteDesktop.CreateSession")), sessions)
            << "asked again";
        EXPECT_EQ(Calls(QStringLiteral("NotifyPointerMotionAbsolute")), QStringList{});
        EXPECT_EQ(m_ended, 1);
        EXPECT_EQ(StoredToken(), row.kept);
        m_mover.reset();
        ASSERT_TRUE(StopPortal());
    }
}

// The user stops the session from the desktop's indicator, or the portal goes: said once, and
// nothing moves from then on.
TEST_F(RemoteDesktopPortalTest, AnEndFromTheDesktopStopsTheMotion) {
    for (const bool portalQuits : {false, true}) {
        SCOPED_TRACE(portalQuits ? "the portal quits" : "closed from the indicator");
        StartPortal();
        m_ended = 0;
        Open();
        ASSERT_TRUE(WaitFor(PortalMotion::kAbsolute));
        if (portalQuits) {
            m_portal.terminate();
            m_portal.waitForFinished(5000);
        } else {
            Control(QStringLiteral("CloseRemoteDesktop"));
        }
        ASSERT_TRUE(WaitFor(PortalMotion::kNone));
        EXPECT_FALSE(m_mover->SetCursorPos({150, 80}));
        QTest::qWait(200);
        EXPECT_EQ(m_ended, 1);
        EXPECT_EQ(Calls(QStringLiteral("NotifyPointerMotionAbsolute")), QStringList{});
        m_mover.reset();
        ASSERT_TRUE(StopPortal());
    }
}

TEST_F(RemoteDesktopPortalTest, DestroyedItClosesItsSession) {
    StartPortal();
    Open();
    ASSERT_TRUE(WaitFor(PortalMotion::kAbsolute));
    m_mover.reset();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return Calls(QStringLiteral("CloseSession")) == QStringList{Session()}; }, 5000));
    EXPECT_EQ(m_ended, 0) << "the program's own end is no news";
}

// Where no portal runs its version is 0 and none is started, though the bus could start one.
TEST_F(RemoteDesktopPortalTest, TheVersionIsThePortalsOwnAndNoneIsStarted) {
    const QString startedLog = QStringLiteral(PENDREL_PORTAL_STARTED_LOG);
    QFile::remove(startedLog);
    EXPECT_EQ(RemoteDesktopPortalVersion(Bus(), PortalRequest::kCallTimeoutMs), 0u);
    QTest::qWait(200);
    EXPECT_FALSE(QFile::exists(startedLog)) << "the bus started the portal";
    StartPortal({QStringLiteral("--rd-version"), QStringLiteral("2")});
    EXPECT_EQ(RemoteDesktopPortalVersion(Bus(), PortalRequest::kCallTimeoutMs), 2u);
}

}  // namespace
}  // namespace pendrel
