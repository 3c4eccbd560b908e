// The keys on Qt's own connection, through Qt's event loop: with the main form behind them,
// while another program or a window of ours has the focus.

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "form_fakes.h"
#include "qt/key_grabber_qt.h"
#include "tests/linux_keys/x_session.h"

namespace pendrel {
namespace {

using namespace std::chrono_literals;
using test::Connection;
using test::FKey;
using test::FocusedWindow;
using test::Keyboard;

constexpr uint16_t kShiftControl = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL;

// A window of ours that records the keys Qt hands it.
class KeyWindow final : public QWindow {
public:
    std::vector<int> keys;

protected:
    void keyPressEvent(QKeyEvent* event) override { keys.push_back(event->key()); }
};

// Notices a client message of its own kind, sent after everything a test typed: once Qt
// has read it, Qt has read all that came before it.
class PingFilter final : public QAbstractNativeEventFilter {
public:
    explicit PingFilter(xcb_atom_t type) : m_type(type) {}
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t") {
            return false;
        }
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7F) != XCB_CLIENT_MESSAGE ||
            reinterpret_cast<const xcb_client_message_event_t*>(event)->type != m_type) {
            return false;
        }
        ++pings;
        return true;
    }
    xcb_atom_t Type() const { return m_type; }
    int pings = 0;

private:
    xcb_atom_t m_type;
};

class QtX11KeyGrabberTest : public ::testing::Test {
protected:
    QtX11KeyGrabberTest() {
        // Not shown: a window manager would give it the focus. The pings go to it all the same.
        m_window.resize(200, 100);
        m_window.create();
        xcb_connection_t* c = m_keyboard.connection().get();
        const char name[] = "PENDREL_TEST_PING";
        std::unique_ptr<xcb_intern_atom_reply_t, test::FreeDeleter> atom{
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr)};
        m_ping = std::make_unique<PingFilter>(atom->atom);
        qGuiApp->installNativeEventFilter(m_ping.get());
    }
    ~QtX11KeyGrabberTest() override { qGuiApp->removeNativeEventFilter(m_ping.get()); }

    void SetUp() override { m_keyboard.SetLocks(false, false); }

    xcb_keycode_t Key(xcb_keysym_t keysym) { return m_keyboard.connection().Keycode(keysym); }
    std::vector<xcb_keycode_t> StartChord() {
        return {Key(test::kKeysymShiftL), Key(test::kKeysymControlL), Key(FKey(1))};
    }

    static bool ProcessUntil(const std::function<bool()>& done) {
        QDeadlineTimer deadline(10s);
        while (!done()) {
            if (deadline.hasExpired()) {
                return false;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return true;
    }

    // Types the keys while the other program has the focus and waits until Qt has read
    // everything they caused; returns the presses the other program received.
    std::vector<xcb_keycode_t> Type(const std::vector<xcb_keycode_t>& keys) {
        m_keyboard.Type(keys);
        return Settle();
    }

    std::vector<xcb_keycode_t> Settle() {
        const xcb_keycode_t marker = Key(test::kKeysymA);
        m_keyboard.Type({marker});
        auto focused = m_focused.PressesUntil(marker);
        EXPECT_TRUE(focused.has_value()) << "the focused window stopped receiving keys";
        Ping();
        return focused.value_or(std::vector<xcb_keycode_t>{});
    }

    void Ping() {
        xcb_client_message_event_t ping{};
        ping.response_type = XCB_CLIENT_MESSAGE;
        ping.format = 32;
        ping.window = static_cast<xcb_window_t>(m_window.winId());
        ping.type = m_ping->Type();
        const int before = m_ping->pings;
        xcb_connection_t* c = m_keyboard.connection().get();
        xcb_send_event(c, 0, ping.window, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&ping));
        m_keyboard.connection().Sync();
        EXPECT_TRUE(ProcessUntil([&] { return m_ping->pings > before; }))
            << "Qt never read the ping";
    }

    static bool Has(const std::vector<xcb_keycode_t>& keys, xcb_keycode_t key) {
        return std::find(keys.begin(), keys.end(), key) != keys.end();
    }

    FocusedWindow m_focused;
    Keyboard m_keyboard;
    Connection m_rival;
    KeyWindow m_window;
    std::unique_ptr<PingFilter> m_ping;
};

// Passes the form's calls on and counts the grabs.
class CountingKeys final : public KeyGrabber {
public:
    explicit CountingKeys(KeyGrabber& keys) : m_keys(keys) {}
    void GrabKeys(std::optional<KeyChord> start, std::optional<KeyChord> stop,
                  HotKeyTarget& target) override {
        ++grabs;
        m_keys.GrabKeys(start, stop, target);
    }
    void ReleaseKeys() override { m_keys.ReleaseKeys(); }
    int grabs = 0;

private:
    KeyGrabber& m_keys;
};

// The main form with everything but its keys faked.
struct Form {
    explicit Form(KeyGrabber& keys)
        : form{view, FormServices{desktop, profile, keys, utilities}, TestPaths()} {}
    ~Form() {
        g_objFile.reset();
        g_objFileExe.reset();
        g_sAppPath.clear();
        g_sIniPath.clear();
    }
    bool Running() const { return view.state.timer; }

    FakeView view;
    FakeDesktop desktop;
    FakeProfile profile;
    FakeUtilities utilities;
    frmMain form;
};

TEST_F(QtX11KeyGrabberTest, FormStartsAndStopsFromTheKeysWhileAnotherProgramHasTheFocus) {
    QtX11KeyGrabber keys;
    Form form(keys);
    form.form.Form_Load();
    const xcb_keycode_t escape = Key(test::kKeysymEscape);

    auto focused = Type(StartChord());
    EXPECT_TRUE(form.Running());
    EXPECT_FALSE(Has(focused, Key(FKey(1))));

    // Start again from the key while running: the keys are taken again and nothing toggles.
    Type(StartChord());
    EXPECT_TRUE(form.Running());

    m_keyboard.SetLocks(true, true);
    focused = Type({escape});
    EXPECT_FALSE(form.Running());
    EXPECT_FALSE(Has(focused, escape));
    m_keyboard.SetLocks(false, false);

    Type(StartChord());
    focused = Type({Key(test::kKeysymShiftL), escape});
    EXPECT_TRUE(form.Running()) << "Shift+Escape is not the stop key";
    EXPECT_TRUE(Has(focused, escape));
    Type({escape});
    EXPECT_FALSE(form.Running());

    // Shutdown lets both keys go.
    form.form.Form_Unload();
    EXPECT_TRUE(m_rival.CanGrabAllVariants(escape, 0));
    EXPECT_TRUE(m_rival.CanGrabAllVariants(Key(FKey(1)), kShiftControl));
}

// A start key held down repeats; each repeat runs Start, which takes the keys again.
TEST_F(QtX11KeyGrabberTest, HeldStartKeyOnlyStartsAndKeepsTheKeys) {
    QtX11KeyGrabber grabber;
    CountingKeys keys(grabber);
    Form form(keys);
    form.form.Form_Load();
    const auto chord = StartChord();
    for (xcb_keycode_t key : chord) {
        m_keyboard.Down(key);
    }
    QDeadlineTimer held(1500ms);
    while (!held.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    for (auto key = chord.rbegin(); key != chord.rend(); ++key) {
        m_keyboard.Up(*key);
    }
    const auto focused = Settle();
    // Start-up, then a Start for the press and for each of its repeats (25 a second after
    // 660 ms).
    EXPECT_GE(keys.grabs, 1 + 5);
    EXPECT_TRUE(form.Running());
    EXPECT_FALSE(Has(focused, Key(FKey(1))));
    for (uint16_t variant : test::kLockVariants) {
        EXPECT_FALSE(m_rival.TryGrab(Key(FKey(1)), kShiftControl | variant));
    }
    Type({Key(test::kKeysymEscape)});
    EXPECT_FALSE(form.Running());
    form.form.Form_Unload();
}

// Our own window has the focus: the key is still only ours, other keys reach the window.
// Our own window has the focus: the keys are still only ours, other keys reach the window.
// Then a menu of ours is open and holds the whole keyboard: the keys still start and stop.
TEST_F(QtX11KeyGrabberTest, WindowOfOursNeverSeesTheKeysEvenHoldingTheKeyboard) {
    QtX11KeyGrabber keys;
    Form form(keys);
    form.form.Form_Load();
    m_window.show();
    m_window.requestActivate();
    ASSERT_TRUE(ProcessUntil([&] { return m_window.isExposed() && m_window.isActive(); }));
    const xcb_keycode_t escape = Key(test::kKeysymEscape);
    const xcb_keycode_t shift = Key(test::kKeysymShiftL);
    auto count = [&](int key) {
        return std::count(m_window.keys.begin(), m_window.keys.end(), key);
    };
    // Types the keys, then one that the window must see, and waits for it.
    auto typeToOurs = [&](const std::vector<xcb_keycode_t>& keys) {
        const auto marks = count(Qt::Key_A);
        m_keyboard.Type(keys);
        m_keyboard.Type({Key(test::kKeysymA)});
        return ProcessUntil([&] { return count(Qt::Key_A) > marks; });
    };

    for (bool keyboardHeld : {false, true}) {
        SCOPED_TRACE(keyboardHeld ? "our window holds the keyboard" : "our window has the focus");
        if (keyboardHeld) {
            ASSERT_TRUE(m_window.setKeyboardGrabEnabled(true));
        }
        ASSERT_TRUE(typeToOurs(StartChord()));
        EXPECT_TRUE(form.Running());
        ASSERT_TRUE(typeToOurs({escape}));
        EXPECT_FALSE(form.Running());
        const auto escapes = count(Qt::Key_Escape);
        ASSERT_TRUE(typeToOurs({shift, escape}));
        // Only Shift+Escape: the window had the keys, and the stop key alone never came.
        EXPECT_EQ(count(Qt::Key_Escape), escapes + 1);
        EXPECT_EQ(count(Qt::Key_F1), 0);
    }
    m_window.setKeyboardGrabEnabled(false);
    form.form.Form_Unload();
}

TEST_F(QtX11KeyGrabberTest, DestroyedGrabberLetsGoAndHearsNothing) {
    const xcb_keycode_t escape = Key(test::kKeysymEscape);
    {
        QtX11KeyGrabber keys;
        Form form(keys);
        form.form.Form_Load();
        Type({escape});  // nothing running: Stop does nothing harmful
        ASSERT_FALSE(m_rival.TryGrab(escape, 0));
    }
    EXPECT_TRUE(m_rival.CanGrabAllVariants(escape, 0));
    EXPECT_TRUE(m_rival.CanGrabAllVariants(Key(FKey(1)), kShiftControl));
    // No filter of the old grabber is left to see these.
    const auto focused = Type(StartChord());
    EXPECT_TRUE(Has(focused, Key(FKey(1))));

    // A new one takes the keys again.
    QtX11KeyGrabber keys;
    Form form(keys);
    form.form.Form_Load();
    Type(StartChord());
    EXPECT_TRUE(form.Running());
    form.form.Form_Unload();
}

TEST_F(QtX11KeyGrabberTest, KeyboardMappingChangeReachesQtsConnection) {
    QtX11KeyGrabber keys;
    Form form(keys);
    form.form.Form_Load();
    Connection& connection = m_keyboard.connection();
    const xcb_keycode_t spare = test::UnusedKeycode(connection);
    {
        test::MappingGuard guard(connection);
        test::SetKeysym(connection, spare, FKey(1));
        Ping();  // the mapping change reached Qt before this
        Type({Key(test::kKeysymShiftL), Key(test::kKeysymControlL), spare});
        EXPECT_TRUE(form.Running());
    }
    Ping();
    Type({Key(test::kKeysymEscape)});
    EXPECT_FALSE(form.Running());
    form.form.Form_Unload();
}

}  // namespace
}  // namespace pendrel

int main(int argc, char** argv) {
    const bool openbox = pendrel::test::TakeOpenboxFlag(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const auto server = pendrel::test::PrivateXServer::Start(openbox);
    if (!server) {
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
