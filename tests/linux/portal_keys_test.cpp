// The keys through the desktop portal's global shortcuts, against a stand-in portal on a
// private session bus (tests/linux/fake_portal.cpp): what is asked of it, and what of its
// answers and signals reaches the form. The bus would start the stand-in on demand, writing
// PENDREL_PORTAL_STARTED_LOG, so that a grabber that starts the portal is seen doing it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

#include "core/hotkeys.h"
#include "core/main_layout.h"
#include "qt/global_shortcuts_portal.h"
#include "tests/linux/fake_portal_fixture.h"

namespace pendrel {
namespace {

// Each list key as the trigger the portal is asked to prefer, and xkbcommon reading the
// key's name back as the keysym the X grabs take.
TEST(PortalTrigger, EveryListKeyInTheShortcutsOwnWords) {
    struct Row {
        std::optional<KeyChord> chord;
        const char* trigger;
    };
    const Row rows[] = {
        {StartHotKey(0), "CTRL+SHIFT+F1"}, {StartHotKey(1), "CTRL+SHIFT+F2"},
        {StartHotKey(2), "CTRL+SHIFT+F3"}, {StartHotKey(3), "CTRL+SHIFT+F4"},
        {StopHotKey(0), "Escape"},         {StopHotKey(1), "CTRL+SHIFT+F5"},
        {StopHotKey(2), "CTRL+SHIFT+F6"},  {StopHotKey(3), "CTRL+SHIFT+F7"},
        {StopHotKey(4), "CTRL+SHIFT+F8"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.trigger);
        ASSERT_TRUE(row.chord);
        EXPECT_EQ(PortalTrigger(*row.chord), QString::fromLatin1(row.trigger));
    }
    EXPECT_EQ(PortalTrigger({kModifierShift, FunctionKey(35)}), QStringLiteral("SHIFT+F35"));
    EXPECT_EQ(PortalTrigger({kModifierNone, FunctionKey(36)}), std::nullopt) << "past X's F35";
}

struct Target final : HotKeyTarget {
    std::vector<int16_t> modes;
    void S_HotKey(int16_t intMode) override { modes.push_back(intMode); }
};

class PortalKeysTest : public FakePortalTest {
protected:
    void TearDown() override {
        m_grabber.reset();
        FakePortalTest::TearDown();
    }

    void Grab(std::optional<KeyChord> start, std::optional<KeyChord> stop) {
        if (!m_grabber) {
            m_grabber = std::make_unique<PortalKeyGrabber>(Bus());
        }
        m_grabber->GrabKeys(start, stop, m_target);
    }

    // The form's way: release, then grab with what the lists say.
    void GrabAgain(std::optional<KeyChord> start, std::optional<KeyChord> stop) {
        m_grabber->ReleaseKeys();
        Grab(start, stop);
    }

    bool WaitForBound(int16_t mode) {
        return QTest::qWaitFor([&] { return m_grabber->Trigger(mode).has_value(); }, 5000);
    }

    void Press(const QString& id) { Control(QStringLiteral("Press"), {id}); }

    // Whatever the presses sent so far bring, once the bus has delivered them.
    std::vector<int16_t> Reached() {
        QTest::qWait(200);
        return m_target.modes;
    }

    Target m_target;
    std::unique_ptr<PortalKeyGrabber> m_grabber;
};

QString Description(int16_t mode) {
    const std::string name = KeyActionName(mode);
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

TEST_F(PortalKeysTest, OneSessionBindsTheChosenKeysAsPreferredTriggers) {
    StartPortal();
    Grab(StartHotKey(2), StopHotKey(0));
    ASSERT_TRUE(WaitForBound(0));
    ASSERT_EQ(Calls("CreateSession").size(), 1);
    const QString session = Calls("CreateSession")[0];
    EXPECT_EQ(Calls("BindShortcuts"),
              QStringList{session + u'\t' + "start=CTRL+SHIFT+F3=" + Description(0) +
                          ";stop=Escape=" + Description(1)});
    EXPECT_EQ(m_grabber->Trigger(0), QStringLiteral("CTRL+SHIFT+F3"));
    EXPECT_EQ(m_grabber->Trigger(1), QStringLiteral("Escape"));
}

TEST_F(PortalKeysTest, AKeyTheListsDoNotNameIsNotAskedFor) {
    StartPortal();
    Grab(std::nullopt, StopHotKey(3));
    ASSERT_TRUE(WaitForBound(1));
    const QStringList bound = Calls("BindShortcuts");
    ASSERT_EQ(bound.size(), 1);
    EXPECT_TRUE(bound[0].endsWith(u'\t' + "stop=CTRL+SHIFT+F7=" + Description(1)))
        << bound[0].toStdString();
    EXPECT_EQ(m_grabber->Trigger(0), std::nullopt);
}

TEST_F(PortalKeysTest, ActivatedShortcutsReachTheFormAsTheirKeys) {
    StartPortal();
    Grab(StartHotKey(0), StopHotKey(1));
    ASSERT_TRUE(WaitForBound(1));
    Press(QStringLiteral("start"));
    Press(QStringLiteral("stop"));
    Press(QStringLiteral("pause"));  // not ours
    EXPECT_EQ(Reached(), (std::vector<int16_t>{kStartKeyMode, kStopKeyMode}));
}

// The user picked other keys in the portal's dialog: the program takes them, and the form's
// release and grab at each Start asks nothing again.
TEST_F(PortalKeysTest, TheUsersOwnTriggerIsKeptAndNotBoundAgain) {
    StartPortal({QStringLiteral("--user"), QStringLiteral("start=LOGO+P")});
    Grab(StartHotKey(0), StopHotKey(0));
    ASSERT_TRUE(WaitForBound(0));
    EXPECT_EQ(m_grabber->Trigger(0), QStringLiteral("LOGO+P"));
    GrabAgain(StartHotKey(0), StopHotKey(0));
    Press(QStringLiteral("start"));
    EXPECT_EQ(Reached(), std::vector<int16_t>{kStartKeyMode});
    EXPECT_EQ(Calls("CreateSession").size(), 1);
    EXPECT_EQ(Calls("BindShortcuts").size(), 1);
    EXPECT_EQ(Calls("CloseSession"), QStringList{});
    EXPECT_EQ(m_grabber->Trigger(0), QStringLiteral("LOGO+P"));

    // Keys changed later in the desktop's settings are the ones from then on.
    Control(QStringLiteral("Change"), {QStringLiteral("stop"), QStringLiteral("ALT+Q")});
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return m_grabber->Trigger(1) == QStringLiteral("ALT+Q"); }, 5000));
}

// A session binds once: other choices close it and bind in a new one.
TEST_F(PortalKeysTest, OtherChoicesBindInANewSession) {
    StartPortal();
    Grab(StartHotKey(0), StopHotKey(0));
    ASSERT_TRUE(WaitForBound(0));
    const QString first = Calls("CreateSession").value(0);
    GrabAgain(StartHotKey(1), StopHotKey(0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Calls("BindShortcuts").size() == 2; }, 5000));
    EXPECT_EQ(Calls("CloseSession"), QStringList{first});
    const QStringList sessions = Calls("CreateSession");
    ASSERT_EQ(sessions.size(), 2);
    // The same token each time, which KDE's portal keeps the user's keys under.
    EXPECT_TRUE(first.endsWith(QStringLiteral("/pendrel"))) << first.toStdString();
    EXPECT_EQ(sessions[1], first);
    EXPECT_TRUE(Calls("BindShortcuts")[1].startsWith(sessions[1] + "\tstart=CTRL+SHIFT+F2="));
    ASSERT_TRUE(WaitForBound(0));
    EXPECT_EQ(m_grabber->Trigger(0), QStringLiteral("CTRL+SHIFT+F2"));
    Press(QStringLiteral("start"));
    EXPECT_EQ(Reached(), std::vector<int16_t>{kStartKeyMode});
}

// The user said no (1) or the portal ended the request otherwise (2), at the session or at
// the keys: nothing is taken, and the same choices are not put to the user again.
TEST_F(PortalKeysTest, ARefusalTakesNothingAndIsNotAskedAgain) {
    const struct {
        const char* option;
        const char* code;
    } rows[] = {
        {"--refuse-session", "1"},
        {"--refuse-session", "2"},
        {"--refuse-bind", "1"},
        {"--refuse-bind", "2"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.option) + " " + row.code);
        StartPortal({QString::fromLatin1(row.option), QString::fromLatin1(row.code)});
        Grab(StartHotKey(0), StopHotKey(0));
        const QString call =
            QByteArray(row.option) == "--refuse-bind" ? "BindShortcuts" : "CreateSession";
        ASSERT_TRUE(QTest::qWaitFor([&] { return !Calls(call).isEmpty(); }, 5000));
        GrabAgain(StartHotKey(0), StopHotKey(0));
        Press(QStringLiteral("start"));
        EXPECT_EQ(Reached(), std::vector<int16_t>{});
        EXPECT_EQ(m_grabber->Trigger(0), std::nullopt);
        EXPECT_EQ(m_grabber->Trigger(1), std::nullopt);
        EXPECT_EQ(Calls("CreateSession").size(), 1);
        // A session whose keys were refused is not left open.
        EXPECT_EQ(Calls("CloseSession").size(), call == "BindShortcuts" ? 1 : 0);
        TearDown();
        QFile::remove(LogPath());
        m_target.modes.clear();
    }
}

TEST_F(PortalKeysTest, AfterReleaseNoPressReachesTheFormAndTheSessionGoes) {
    StartPortal();
    Grab(StartHotKey(0), StopHotKey(0));
    ASSERT_TRUE(WaitForBound(0));
    const QString session = Calls("CreateSession").value(0);
    // One press still on its way when the keys are released, one after.
    Press(QStringLiteral("start"));
    m_grabber->ReleaseKeys();
    Press(QStringLiteral("stop"));
    EXPECT_EQ(Reached(), std::vector<int16_t>{});
    EXPECT_EQ(Calls("CloseSession"), QStringList{session});
    m_grabber->ReleaseKeys();  // harmless a second time

    // Grabbed again later: a new session.
    Grab(StartHotKey(0), StopHotKey(0));
    ASSERT_TRUE(WaitForBound(0));
    EXPECT_EQ(Calls("CreateSession").size(), 2);
    Press(QStringLiteral("start"));
    EXPECT_EQ(Reached(), std::vector<int16_t>{kStartKeyMode});
}

TEST_F(PortalKeysTest, DestroyedItClosesItsSession) {
    StartPortal();
    Grab(StartHotKey(0), StopHotKey(0));
    ASSERT_TRUE(WaitForBound(0));
    const QString session = Calls("CreateSession").value(0);
    m_grabber.reset();
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return Calls("CloseSession") == QStringList{session}; }, 5000));
}

// Where no portal runs, nothing is taken and none is started, though the bus could start one.
TEST_F(PortalKeysTest, WithoutAPortalNothingIsTakenOrStarted) {
    const QString startedLog = QStringLiteral(PENDREL_PORTAL_STARTED_LOG);
    QFile::remove(startedLog);
    EXPECT_EQ(GlobalShortcutsPortalVersion(Bus(), PortalKeyGrabber::kCallTimeoutMs), 0u);
    Grab(StartHotKey(0), StopHotKey(0));
    QTest::qWait(500);
    EXPECT_EQ(m_grabber->Trigger(0), std::nullopt);
    EXPECT_FALSE(QFile::exists(startedLog)) << "the bus started the portal";
    EXPECT_FALSE(Bus().interface()->isServiceRegistered(kFakePortalService).value());
}

TEST_F(PortalKeysTest, TheVersionIsThePortalsOwn) {
    StartPortal({QStringLiteral("--version"), QStringLiteral("2")});
    EXPECT_EQ(GlobalShortcutsPortalVersion(Bus(), PortalKeyGrabber::kCallTimeoutMs), 2u);
}

}  // namespace
}  // namespace pendrel

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
