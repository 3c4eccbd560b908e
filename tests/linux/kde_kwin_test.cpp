// The KDE backends against a real KWin 5.27, headless, that the program starts for itself:
// keys typed through KWin's fake input as a keyboard types them, the pointer moved the same
// way, another program's shortcuts played by a component of the test's own. Skipped, saying
// why, where KWin cannot run.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/hotkeys.h"
#include "core/key_dispatch.h"
#include "kwin_session.h"
#include "qt/global_keys_kde.h"
#include "qt/kwin_cursor_kde.h"

namespace pendrel {

void PrintTo(const Point& point, std::ostream* out) {
    *out << '(' << point.x << ", " << point.y << ')';
}

namespace {

using test::FakeInput;
using test::KeyF;
using test::KWinSession;
using test::ProcessUntil;

const QString kAccel = QStringLiteral("org.kde.kglobalaccel");
const QString kAccelPath = QStringLiteral("/kglobalaccel");
const QString kAccelInterface = QStringLiteral("org.kde.KGlobalAccel");

const int kF1 = *KdeKeyCode(*StartHotKey(0));
const int kF2 = *KdeKeyCode(*StartHotKey(1));
const int kF3 = *KdeKeyCode(*StartHotKey(2));
const int kEscape = *KdeKeyCode(*StopHotKey(0));
const int kF5 = *KdeKeyCode(*StopHotKey(1));

const std::vector<uint32_t> kTypeF1{test::kKeyLeftControl, test::kKeyLeftShift, KeyF(1)};
const std::vector<uint32_t> kTypeF2{test::kKeyLeftControl, test::kKeyLeftShift, KeyF(2)};
const std::vector<uint32_t> kTypeEscape{test::kKeyEscape};

KWinSession* g_session = nullptr;

// The main form as far as the keys see it.
class Recorder final : public HotKeyTarget {
public:
    void S_HotKey(int16_t intMode) override { modes.push_back(intMode); }
    std::vector<int16_t> modes;
};

QDBusMessage CallAccel(QDBusConnection& bus, const QString& method,
                       const QList<QVariant>& arguments) {
    QDBusMessage call = QDBusMessage::createMethodCall(kAccel, kAccelPath, kAccelInterface, method);
    call.setArguments(arguments);
    return bus.call(call, QDBus::Block, 5000);
}

// Another program's global shortcuts: one component, an action per key, each press counted.
class Rival final : public QObject {
    Q_OBJECT

public:
    explicit Rival(QDBusConnection bus) : m_bus(std::move(bus)) {}
    ~Rival() override {
        for (const QString& action : m_actions) {
            CallAccel(m_bus, QStringLiteral("unregister"), {QStringLiteral("rival"), action});
        }
    }

    // As KGlobalAccel's own client library does: register, then ask for the key as given.
    bool Take(int key) {
        const QString action = QStringLiteral("key%1").arg(key);
        const QStringList id{QStringLiteral("rival"), action, QStringLiteral("Rival"), action};
        CallAccel(m_bus, QStringLiteral("doRegister"), {id});
        m_actions.append(action);
        const QDBusMessage reply =
            CallAccel(m_bus, QStringLiteral("setShortcut"),
                      {id, QVariant::fromValue(QList<int>{key}), QVariant::fromValue(uint{2 | 4})});
        if (!m_listening) {
            m_listening = m_bus.connect(kAccel, QStringLiteral("/component/rival"),
                                        QStringLiteral("org.kde.kglobalaccel.Component"),
                                        QStringLiteral("globalShortcutPressed"), this,
                                        SLOT(OnPressed(QString, QString, qlonglong)));
        }
        return reply.arguments().size() == 1 &&
               qdbus_cast<QList<int>>(reply.arguments()[0]) == QList<int>{key};
    }
    void LetGo(int key) {
        const QString action = QStringLiteral("key%1").arg(key);
        CallAccel(m_bus, QStringLiteral("unregister"), {QStringLiteral("rival"), action});
        m_actions.removeAll(action);
    }

    int presses = 0;

public slots:
    void OnPressed(const QString&, const QString&, qlonglong) { ++presses; }

private:
    QDBusConnection m_bus;
    QStringList m_actions;
    bool m_listening = false;
};

class KdeKWinTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (g_session == nullptr) {
            g_session = new KWinSession();
        }
    }

    void SetUp() override {
        if (!g_session->Failure().isEmpty()) {
            GTEST_SKIP() << "no headless KWin here: " << g_session->Failure().toStdString();
        }
        m_input = std::make_unique<FakeInput>(g_session->SocketPath());
        ASSERT_TRUE(m_input->Ready()) << "KWin did not offer its fake input to the test";
    }

    static QDBusConnection Program() { return g_session->Bus().Connect(QStringLiteral("pendrel")); }

    // Who holds a key: "component/action", or nothing.
    static std::string Holder(int key) {
        QDBusConnection bus = Asker();
        const QStringList action =
            CallAccel(bus, QStringLiteral("action"), {key}).arguments().value(0).toStringList();
        return action.mid(0, 2).join(u'/').toStdString();
    }
    static QDBusConnection Asker() { return g_session->Bus().Connect(QStringLiteral("asker")); }

    // Types a chord and waits until the form got `count` presses in all.
    bool TypeAndWait(const std::vector<uint32_t>& keys, size_t count) {
        m_input->Type(keys);
        return ProcessUntil([&] { return m_target.modes.size() >= count; }, 5000);
    }

    std::unique_ptr<FakeInput> m_input;
    Recorder m_target;
};

const std::string kOurStart = "pendrel/start";
const std::string kOurStop = "pendrel/stop";
const std::string kNobody;

TEST_F(KdeKWinTest, TypedKeysReachTheFormAsTheKeysGivenNotOnesKGlobalAccelRemembers) {
    // An earlier run left the start action with another key, which KGlobalAccel remembers.
    {
        QDBusConnection earlier = Program();
        const QStringList id{QStringLiteral("pendrel"), QStringLiteral("start"),
                             QStringLiteral("ペンドレル"), QStringLiteral("マウス移動開始")};
        CallAccel(earlier, QStringLiteral("doRegister"), {id});
        CallAccel(earlier, QStringLiteral("setShortcut"),
                  {id, QVariant::fromValue(QList<int>{kF2}), QVariant::fromValue(uint{2 | 4})});
        ASSERT_EQ(Holder(kF2), kOurStart);
    }
    KGlobalAccelKeyGrabber keys(Program());
    keys.GrabKeys(StartHotKey(0), StopHotKey(0), m_target);
    EXPECT_EQ(Holder(kF1), kOurStart);
    EXPECT_EQ(Holder(kEscape), kOurStop);
    EXPECT_EQ(Holder(kF2), kNobody) << "the remembered key stayed";
    // Listed in the desktop's settings in the program's own words.
    QDBusConnection asker = Asker();
    EXPECT_EQ(CallAccel(asker, QStringLiteral("action"), {kF1})
                  .arguments()
                  .value(0)
                  .toStringList()
                  .join(u'/')
                  .toStdString(),
              "pendrel/start/ペンドレル/マウス移動開始");

    ASSERT_TRUE(TypeAndWait(kTypeF1, 1));
    ASSERT_TRUE(TypeAndWait(kTypeEscape, 2));
    EXPECT_EQ(m_target.modes, (std::vector<int16_t>{kStartKeyMode, kStopKeyMode}));
    // Ctrl+Shift+F2 is nobody's now; the press after it shows nothing came of it.
    m_input->Type(kTypeF2);
    ASSERT_TRUE(TypeAndWait(kTypeF1, 3));
    EXPECT_EQ(m_target.modes, (std::vector<int16_t>{kStartKeyMode, kStopKeyMode, kStartKeyMode}));
}

TEST_F(KdeKWinTest, AKeyAnotherProgramHoldsIsNotTakenAndDoesNothing) {
    Rival rival(g_session->Bus().Connect(QStringLiteral("rival")));
    ASSERT_TRUE(rival.Take(kEscape));
    KGlobalAccelKeyGrabber keys(Program());
    keys.GrabKeys(StartHotKey(0), StopHotKey(0), m_target);
    EXPECT_EQ(Holder(kEscape), "rival/key" + std::to_string(kEscape));
    EXPECT_EQ(Holder(kF1), kOurStart) << "the other key is taken all the same";

    m_input->Type(kTypeEscape);
    ASSERT_TRUE(ProcessUntil([&] { return rival.presses == 1; }, 5000));
    ASSERT_TRUE(TypeAndWait(kTypeF1, 1));
    EXPECT_EQ(m_target.modes, std::vector<int16_t>{kStartKeyMode}) << "Escape reached the form";

    // Let go by the other program, the key is not ours later by itself; the next grab takes it.
    rival.LetGo(kEscape);
    EXPECT_EQ(Holder(kEscape), kNobody);
    keys.ReleaseKeys();
    keys.GrabKeys(StartHotKey(0), StopHotKey(0), m_target);
    ASSERT_TRUE(TypeAndWait(kTypeEscape, 2));
    EXPECT_EQ(m_target.modes, (std::vector<int16_t>{kStartKeyMode, kStopKeyMode}));
}

TEST_F(KdeKWinTest, ReleasedKeysAreFreeForOthersAtOnceAndAGrabReplacesTheLast) {
    KGlobalAccelKeyGrabber keys(Program());
    keys.ReleaseKeys();  // nothing held yet
    keys.GrabKeys(StartHotKey(0), StopHotKey(0), m_target);
    keys.GrabKeys(StartHotKey(2), StopHotKey(1), m_target);
    EXPECT_EQ(Holder(kF1), kNobody);
    EXPECT_EQ(Holder(kEscape), kNobody);
    EXPECT_EQ(Holder(kF3), kOurStart);
    EXPECT_EQ(Holder(kF5), kOurStop);
    keys.ReleaseKeys();
    keys.ReleaseKeys();
    EXPECT_EQ(Holder(kF3), kNobody);
    EXPECT_EQ(Holder(kF5), kNobody);

    Rival rival(g_session->Bus().Connect(QStringLiteral("rival")));
    EXPECT_TRUE(rival.Take(kF3));
    EXPECT_TRUE(rival.Take(kEscape));
    m_input->Type(kTypeEscape);
    ASSERT_TRUE(ProcessUntil([&] { return rival.presses == 1; }, 5000));
    EXPECT_TRUE(m_target.modes.empty());
    rival.LetGo(kF3);
    rival.LetGo(kEscape);

    // A grabber that goes lets its keys go with it.
    {
        KGlobalAccelKeyGrabber gone(Program());
        gone.GrabKeys(StartHotKey(0), StopHotKey(0), m_target);
        ASSERT_EQ(Holder(kF1), kOurStart);
    }
    EXPECT_EQ(Holder(kF1), kNobody);
    EXPECT_EQ(Holder(kEscape), kNobody);
}

TEST_F(KdeKWinTest, TheReaderFollowsThePointerAndHearsOnlyKWin) {
    const QString runtime = g_session->RuntimeFolder();
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    QDBusConnection asker = Asker();
    const auto scriptLoaded = [&] {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.kde.KWin"), QStringLiteral("/Scripting"),
            QStringLiteral("org.kde.kwin.Scripting"), QStringLiteral("isScriptLoaded"));
        call << QStringLiteral("pendrel-cursor");
        return asker.call(call, QDBus::Block, 5000).arguments().value(0).toBool();
    };
    const auto scripts = [&] {
        return QDir(runtime).entryList({QStringLiteral("pendrel-kwin-cursor-*.js")}, QDir::Files);
    };
    {
        KWinCursorReader reader(Program());
        ASSERT_TRUE(reader.Live());
        EXPECT_TRUE(scriptLoaded());
        ASSERT_EQ(scripts().size(), 1);
        EXPECT_EQ(QFileInfo(QDir(runtime).filePath(scripts()[0])).permissions() & 0x0077, 0)
            << "the script is the user's alone";
        // Reported once at load, before any motion.
        ASSERT_TRUE(ProcessUntil([&] { return reader.Position().has_value(); }, 5000));

        m_input->MoveTo(100, 200);
        ASSERT_TRUE(ProcessUntil(
            [&] {
                return reader.Position() == Point{100, 200};
            },
            5000))
            << "last seen at " << testing::PrintToString(reader.Position());

        // Another program calling the same object is answered and not believed.
        QDBusConnection other = g_session->Bus().Connect(QStringLiteral("rival"));
        QDBusMessage forged = QDBusMessage::createMethodCall(
            Program().baseService(), QLatin1String(KWinCursorReader::kPath),
            QLatin1String(KWinCursorReader::kInterface), QLatin1String(KWinCursorReader::kMethod));
        forged << 1 << 2;
        QDBusPendingCall pending = other.asyncCall(forged, 5000);
        ASSERT_TRUE(ProcessUntil([&] { return pending.isFinished(); }, 5000));
        EXPECT_FALSE(pending.isError()) << pending.error().message().toStdString();
        EXPECT_EQ(reader.Position(), (Point{100, 200}));

        m_input->MoveTo(300, 400);
        ASSERT_TRUE(ProcessUntil([&] { return reader.Position() == Point{300, 400}; }, 5000));
    }
    EXPECT_FALSE(scriptLoaded()) << "the script outlived the reader";
    EXPECT_TRUE(scripts().isEmpty()) << "the script file outlived the reader";

    // A runtime folder others may enter gets no script.
    QTemporaryDir shared;
    QFile::setPermissions(shared.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                             QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                             QFileDevice::ExeOther);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(shared.path()));
    {
        KWinCursorReader reader(Program());
        EXPECT_FALSE(reader.Live());
        EXPECT_FALSE(scriptLoaded());
        EXPECT_TRUE(QDir(shared.path()).isEmpty());
    }
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
}

// A desktop that is not KDE's, where KGlobalAccel is installed and could be started on demand:
// nothing is taken, nothing is started, nothing is read.
TEST(KdeWithoutKWin, TakesNoKeyStartsNoDaemonAndReadsNoPointer) {
    QTemporaryDir root;
    const QString services = root.filePath(QStringLiteral("services"));
    const QString started = root.filePath(QStringLiteral("started"));
    QDir().mkpath(services);
    {
        QFile service(services + QStringLiteral("/org.kde.kglobalaccel.service"));
        ASSERT_TRUE(service.open(QIODevice::WriteOnly));
        service.write("[D-BUS Service]\nName=org.kde.kglobalaccel\nExec=/usr/bin/touch " +
                      QFile::encodeName(started) + "\n");
    }
    test::PrivateBus bus(root.filePath(QStringLiteral("bus")), services);
    ASSERT_TRUE(bus.Started());

    Recorder target;
    {
        KGlobalAccelKeyGrabber keys(bus.Connect(QStringLiteral("pendrel-alone")));
        keys.GrabKeys(StartHotKey(0), StopHotKey(0), target);
        keys.ReleaseKeys();
        keys.GrabKeys(StartHotKey(1), StopHotKey(1), target);
    }
    EXPECT_FALSE(QFileInfo::exists(started)) << "KGlobalAccel's daemon was started";

    const QString runtime = root.filePath(QStringLiteral("runtime"));
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QByteArray before = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    {
        KWinCursorReader reader(bus.Connect(QStringLiteral("pendrel-alone")));
        EXPECT_FALSE(reader.Live());
        EXPECT_EQ(reader.Position(), std::nullopt);
        EXPECT_TRUE(QDir(runtime).isEmpty());
    }
    qputenv("XDG_RUNTIME_DIR", before);
}

}  // namespace
}  // namespace pendrel

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    const int result = RUN_ALL_TESTS();
    delete pendrel::g_session;
    return result;
}

#include "kde_kwin_test.moc"
