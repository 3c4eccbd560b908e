// The xcb key grabs against a real X server: keys typed through XTest while another
// program's window has the focus, and other programs holding keys.

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

#include "core/ports/key_grabber.h"
#include "tests/common/key_grabber_cases.h"
#include "tests/linux_keys/x_session.h"
#include "x11/key_grabber_x11.h"

namespace pendrel {
namespace {

using namespace std::chrono_literals;
using test::Connection;
using test::FKey;
using test::FocusedWindow;
using test::Keyboard;
using test::kLockVariants;

constexpr uint16_t kShiftControl = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL;

// Records what reaches the form, and how deep the handlings went.
using key_grabber_cases::Recorder;

// What a few typed keys came to.
struct Outcome {
    // S_HotKey calls, in order.
    std::vector<int16_t> modes;
    // Presses the focused window of the other program received.
    std::vector<xcb_keycode_t> focused;
    // Presses the grabber kept for itself.
    std::vector<xcb_keycode_t> taken;

    bool FocusedGot(xcb_keycode_t key) const {
        return std::find(focused.begin(), focused.end(), key) != focused.end();
    }
    bool Took(xcb_keycode_t key) const {
        return std::find(taken.begin(), taken.end(), key) != taken.end();
    }
};

class X11KeyGrabberTest : public ::testing::Test {
protected:
    void SetUp() override { m_keyboard.SetLocks(false, false); }
    void TearDown() override { m_keyboard.SetLocks(false, false); }

    xcb_keycode_t Key(xcb_keysym_t keysym) { return m_keyboard.connection().Keycode(keysym); }

    // The keys of a chord as the user presses them: Shift, Control, then the key.
    std::vector<xcb_keycode_t> Chord(uint16_t modifiers, xcb_keycode_t key) {
        std::vector<xcb_keycode_t> keys;
        if (modifiers & XCB_MOD_MASK_SHIFT) {
            keys.push_back(Key(test::kKeysymShiftL));
        }
        if (modifiers & XCB_MOD_MASK_CONTROL) {
            keys.push_back(Key(test::kKeysymControlL));
        }
        keys.push_back(key);
        return keys;
    }

    // Types the keys, then waits until all they caused has arrived: at the focused window
    // (a last key it must receive marks the end) and, through the grabber, at the target.
    Outcome Type(const std::vector<xcb_keycode_t>& keys) {
        const size_t before = m_target.modes.size();
        m_keyboard.Type(keys);
        Outcome outcome = Settle();
        outcome.modes.assign(m_target.modes.begin() + static_cast<ptrdiff_t>(before),
                             m_target.modes.end());
        return outcome;
    }

    Outcome Settle() {
        const xcb_keycode_t marker = Key(test::kKeysymA);
        m_keyboard.Type({marker});
        Outcome outcome;
        auto focused = m_focused.PressesUntil(marker);
        EXPECT_TRUE(focused.has_value()) << "the focused window stopped receiving keys";
        outcome.focused = focused.value_or(std::vector<xcb_keycode_t>{});
        outcome.taken = Pump();
        return outcome;
    }

    // Hands everything the program's connection has received to the grabber, as the event
    // loop does; returns the presses it kept.
    std::vector<xcb_keycode_t> Pump() {
        m_app.Sync();
        std::vector<xcb_keycode_t> taken;
        while (test::EventPtr event = m_app.NextQueued()) {
            if (m_grabber.HandleEvent(*event)) {
                EXPECT_EQ(event->response_type, XCB_KEY_PRESS);
                taken.push_back(reinterpret_cast<xcb_key_press_event_t*>(event.get())->detail);
            }
        }
        return taken;
    }

    void GrabDefaults() { m_grabber.GrabKeys(StartHotKey(0), StopHotKey(0), m_target); }

    Connection m_app;
    FocusedWindow m_focused;
    Keyboard m_keyboard;
    // Another program that wants the same keys.
    Connection m_rival;
    Recorder m_target;
    X11KeyGrabber m_grabber{m_app.get(), m_app.Root()};
};

TEST_F(X11KeyGrabberTest, DefaultKeysCountWithAnyLockAndOnlyWithTheirOwnModifiers) {
    GrabDefaults();
    const xcb_keycode_t f1 = Key(FKey(1));
    const xcb_keycode_t escape = Key(test::kKeysymEscape);
    const xcb_keycode_t shift = Key(test::kKeysymShiftL);
    const xcb_keycode_t control = Key(test::kKeysymControlL);
    const xcb_keycode_t altGr = Key(test::kKeysymLevel3Shift);
    struct Row {
        const char* label;
        std::vector<xcb_keycode_t> keys;
        bool capsLock;
        bool numLock;
        bool buttonHeld;
        std::vector<int16_t> modes;
    };
    const Row rows[] = {
        {"Shift+Ctrl+F1", {shift, control, f1}, false, false, false, {0}},
        {"Escape", {escape}, false, false, false, {1}},
        {"Escape, CapsLock", {escape}, true, false, false, {1}},
        {"Escape, NumLock", {escape}, false, true, false, {1}},
        {"Escape, both locks", {escape}, true, true, false, {1}},
        {"Shift+Ctrl+F1, both locks", {shift, control, f1}, true, true, false, {0}},
        {"Escape, mouse button held", {escape}, false, false, true, {1}},
        {"Shift+Escape", {shift, escape}, false, false, false, {}},
        {"Shift+Escape, both locks", {shift, escape}, true, true, false, {}},
        {"Ctrl+Escape", {control, escape}, false, false, false, {}},
        {"AltGr+Escape", {altGr, escape}, false, false, false, {}},
        {"Ctrl+F1", {control, f1}, false, false, false, {}},
        {"Shift+F1", {shift, f1}, false, false, false, {}},
        {"F1", {f1}, false, false, false, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        m_keyboard.SetLocks(row.capsLock, row.numLock);
        if (row.buttonHeld) {
            m_keyboard.Button(1, true);
        }
        const Outcome outcome = Type(row.keys);
        if (row.buttonHeld) {
            m_keyboard.Button(1, false);
        }
        EXPECT_EQ(outcome.modes, row.modes);
        // A key of ours is only ours; any other goes where the user typed it.
        const xcb_keycode_t key = row.keys.back();
        EXPECT_EQ(outcome.FocusedGot(key), row.modes.empty());
        EXPECT_EQ(outcome.Took(key), !row.modes.empty());
    }
}

TEST_F(X11KeyGrabberTest, KeyAnotherProgramHoldsInAnyVariantIsLeftToItWhole) {
    const xcb_keycode_t escape = Key(test::kKeysymEscape);
    const xcb_keycode_t f1 = Key(FKey(1));
    const auto startChord = Chord(kShiftControl, f1);
    for (uint16_t held : kLockVariants) {
        SCOPED_TRACE("the other program holds Escape with modifiers " + std::to_string(held));
        ASSERT_TRUE(m_rival.TryGrab(escape, held));
        GrabDefaults();

        for (const auto& [caps, num] :
             {std::pair{false, false}, {true, false}, {false, true}, {true, true}}) {
            m_keyboard.SetLocks(caps, num);
            const Outcome outcome = Type({escape});
            EXPECT_TRUE(outcome.modes.empty()) << "caps " << caps << " num " << num;
            EXPECT_FALSE(outcome.Took(escape));
        }
        m_keyboard.SetLocks(false, false);
        // The other key is ours all the same.
        EXPECT_EQ(Type(startChord).modes, std::vector<int16_t>{0});
        // The variants that were granted were let go again.
        for (uint16_t variant : kLockVariants) {
            if (variant != held) {
                EXPECT_TRUE(m_rival.TryGrab(escape, variant)) << "variant " << variant;
                m_rival.Ungrab(escape, variant);
            }
        }

        m_grabber.ReleaseKeys();
        m_rival.Ungrab(escape, held);
    }
}

// A press another program sends to a window of ours is not the keyboard's.
TEST_F(X11KeyGrabberTest, PressSentByAnotherProgramIsNotTheKey) {
    GrabDefaults();
    xcb_connection_t* c = m_app.get();
    const xcb_window_t window = xcb_generate_id(c);
    const uint32_t mask = XCB_EVENT_MASK_KEY_PRESS;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, m_app.Root(), 0, 0, 10, 10, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                      &mask);
    m_app.Sync();
    xcb_key_press_event_t press{};
    press.response_type = XCB_KEY_PRESS;
    press.detail = Key(test::kKeysymEscape);
    press.root = m_app.Root();
    press.event = window;
    press.same_screen = 1;
    xcb_send_event(m_rival.get(), 0, window, XCB_EVENT_MASK_KEY_PRESS,
                   reinterpret_cast<const char*>(&press));
    m_rival.Sync();

    m_app.Sync();
    int sent = 0;
    while (test::EventPtr event = m_app.NextQueued()) {
        if ((event->response_type & 0x7F) == XCB_KEY_PRESS) {
            ++sent;
            EXPECT_FALSE(m_grabber.HandleEvent(*event));
        }
    }
    EXPECT_EQ(sent, 1);
    EXPECT_TRUE(m_target.modes.empty());
    xcb_destroy_window(c, window);
}

// The start key re-grabs while it is handled, as Start does.
TEST_F(X11KeyGrabberTest, NoHandlingStartsInsideAnother) {
    GrabDefaults();
    const xcb_keycode_t escape = Key(test::kKeysymEscape);
    const xcb_keycode_t f1 = Key(FKey(1));
    const auto startChord = Chord(kShiftControl, f1);
    bool nested = false;
    Outcome inside;
    m_target.onKey = [&](int16_t mode) {
        if (mode != 0 || nested) {
            return;
        }
        nested = true;
        m_grabber.ReleaseKeys();
        // Let go and not yet taken again: still ours, or a held key would slip through.
        EXPECT_FALSE(m_rival.TryGrab(f1, kShiftControl));
        GrabDefaults();
        // More presses while this one is handled, through the same loop.
        m_keyboard.Type(startChord);
        m_keyboard.Type({escape});
        inside = Type(startChord);
    };

    EXPECT_EQ(Type(startChord).modes, std::vector<int16_t>{0});
    ASSERT_TRUE(nested);
    EXPECT_EQ(m_target.maxDepth, 1);
    EXPECT_TRUE(inside.modes.empty());
    EXPECT_EQ(std::count(inside.taken.begin(), inside.taken.end(), f1), 2);
    EXPECT_TRUE(inside.Took(escape));
    EXPECT_FALSE(inside.FocusedGot(f1));
    EXPECT_FALSE(inside.FocusedGot(escape));

    // Afterwards both keys work as before.
    EXPECT_EQ(Type(startChord).modes, std::vector<int16_t>{0});
    EXPECT_EQ(Type({escape}).modes, std::vector<int16_t>{1});
    EXPECT_FALSE(m_rival.TryGrab(f1, kShiftControl));
}

// A start key held down repeats, and each repeat re-grabs as Start does.
TEST_F(X11KeyGrabberTest, HeldStartKeyRepeatsStartAndKeepsTheGrab) {
    GrabDefaults();
    const xcb_keycode_t f1 = Key(FKey(1));
    const auto startChord = Chord(kShiftControl, f1);
    m_target.onKey = [&](int16_t) {
        m_grabber.ReleaseKeys();
        GrabDefaults();
    };

    for (xcb_keycode_t key : startChord) {
        m_keyboard.Down(key);
    }
    // The event loop runs while the key is down.
    size_t presses = 0;
    const auto until = std::chrono::steady_clock::now() + 1500ms;
    while (std::chrono::steady_clock::now() < until) {
        if (test::EventPtr event = m_app.WaitEvent(20ms)) {
            if (m_grabber.HandleEvent(*event)) {
                ++presses;
            }
        }
    }
    for (auto key = startChord.rbegin(); key != startChord.rend(); ++key) {
        m_keyboard.Up(*key);
    }
    const Outcome rest = Settle();
    presses += rest.taken.size();

    // The server repeats after 660 ms at 25 a second.
    EXPECT_GE(presses, 5u);
    EXPECT_EQ(m_target.modes, std::vector<int16_t>(presses, 0));
    EXPECT_EQ(m_target.maxDepth, 1);
    EXPECT_FALSE(rest.FocusedGot(f1));
    for (uint16_t variant : kLockVariants) {
        EXPECT_FALSE(m_rival.TryGrab(f1, kShiftControl | variant)) << "variant " << variant;
    }
    EXPECT_EQ(Type({Key(test::kKeysymEscape)}).modes, std::vector<int16_t>{1});
}

TEST_F(X11KeyGrabberTest, KeyboardMappingChangeGrabsTheNewKeycodes) {
    m_grabber.GrabKeys(StartHotKey(0), StopHotKey(1), m_target);  // Shift+Ctrl+F1, +F5
    Connection& keys = m_keyboard.connection();
    const xcb_keycode_t f1 = Key(FKey(1));
    const xcb_keycode_t f5 = Key(FKey(5));
    const xcb_keycode_t spare = test::UnusedKeycode(keys);
    {
        test::MappingGuard guard(keys);
        // F1's key becomes a second F5, and F1 moves to a key that had nothing.
        test::SetKeysym(keys, f1, FKey(5));
        test::SetKeysym(keys, spare, FKey(1));
        Pump();
        EXPECT_EQ(Type(Chord(kShiftControl, f1)).modes, std::vector<int16_t>{1});
        EXPECT_EQ(Type(Chord(kShiftControl, f5)).modes, std::vector<int16_t>{1});
        EXPECT_EQ(Type(Chord(kShiftControl, spare)).modes, std::vector<int16_t>{0});
    }
    Pump();
    EXPECT_EQ(Type(Chord(kShiftControl, f1)).modes, std::vector<int16_t>{0});
    EXPECT_TRUE(Type(Chord(kShiftControl, spare)).modes.empty());
}

TEST_F(X11KeyGrabberTest, NumLockOnAnotherModifierStillCounts) {
    GrabDefaults();
    Connection& keys = m_keyboard.connection();
    const xcb_keycode_t escape = Key(test::kKeysymEscape);
    test::MappingGuard guard(keys);
    test::MoveToModifier(keys, Key(test::kKeysymNumLock), 5);  // from Mod2 to Mod3
    Pump();
    m_keyboard.SetLocks(false, true);
    ASSERT_NE(m_keyboard.State() & XCB_MOD_MASK_3, 0)
        << "NumLock did not move to Mod3 " << m_keyboard.State();
    EXPECT_EQ(Type({escape}).modes, std::vector<int16_t>{1});
    m_keyboard.SetLocks(false, false);
}

// The grabber as every KeyGrabber must behave: the user types on the server's keyboard while
// a window of another program has the focus; another client plays the program that wants
// the same keys.
class X11KeyHarness final : public key_grabber_cases::KeyHarness {
public:
    X11KeyHarness() { m_keyboard.SetLocks(false, false); }
    ~X11KeyHarness() override {
        m_grabber.ReleaseKeys();
        m_keyboard.SetLocks(false, false);
    }

    KeyGrabber& Grabber() override { return m_grabber; }

    bool Press(const KeyChord& chord, key_grabber_cases::Locks locks) override {
        m_keyboard.SetLocks(locks.capsLock, locks.numLock);
        const xcb_keycode_t key = Keycode(chord);
        std::vector<xcb_keycode_t> keys;
        if (chord.modifiers & kModifierShift) {
            keys.push_back(KeyOf(test::kKeysymShiftL));
        }
        if (chord.modifiers & kModifierControl) {
            keys.push_back(KeyOf(test::kKeysymControlL));
        }
        keys.push_back(key);
        m_keyboard.Type(keys);
        // A key the focused window must receive marks the end of what the press caused there;
        // then the program's loop reads what reached its connection.
        const xcb_keycode_t marker = KeyOf(test::kKeysymA);
        m_keyboard.Type({marker});
        const auto focused = m_focused.PressesUntil(marker);
        EXPECT_TRUE(focused.has_value()) << "the focused window stopped receiving keys";
        m_app.Sync();
        while (test::EventPtr event = m_app.NextQueued()) {
            m_grabber.HandleEvent(*event);
        }
        return focused && std::find(focused->begin(), focused->end(), key) != focused->end();
    }

    bool FreeForOthers(const KeyChord& chord) override {
        return m_rival.CanGrabAllVariants(Keycode(chord), Mask(chord));
    }

    bool HeldAgainstOthers(const KeyChord& chord) override {
        bool none = true;
        for (uint16_t locks : kLockVariants) {
            const auto mask = static_cast<uint16_t>(Mask(chord) | locks);
            if (m_rival.TryGrab(Keycode(chord), mask)) {
                m_rival.Ungrab(Keycode(chord), mask);
                none = false;
            }
        }
        return none;
    }

    // Programs commonly grab the combination as it is, with no lock variants.
    void HoldElsewhere(const KeyChord& chord) override {
        ASSERT_TRUE(m_rival.TryGrab(Keycode(chord), Mask(chord)));
    }
    void LetGoElsewhere(const KeyChord& chord) override {
        m_rival.Ungrab(Keycode(chord), Mask(chord));
    }

    std::vector<key_grabber_cases::Locks> LockStates() override {
        return {{false, false}, {true, false}, {false, true}, {true, true}};
    }

private:
    xcb_keycode_t KeyOf(xcb_keysym_t keysym) { return m_keyboard.connection().Keycode(keysym); }
    xcb_keycode_t Keycode(const KeyChord& chord) {
        return KeyOf(chord.key.kind == Key::Kind::kEscape ? test::kKeysymEscape
                                                          : FKey(chord.key.number));
    }
    static uint16_t Mask(const KeyChord& chord) {
        return static_cast<uint16_t>(
            ((chord.modifiers & kModifierShift) ? XCB_MOD_MASK_SHIFT : 0) |
            ((chord.modifiers & kModifierControl) ? XCB_MOD_MASK_CONTROL : 0));
    }

    Connection m_app;
    FocusedWindow m_focused;
    Keyboard m_keyboard;
    Connection m_rival;
    X11KeyGrabber m_grabber{m_app.get(), m_app.Root()};
};

TEST(KeyGrabberCases, X11) {
    key_grabber_cases::RunKeyGrabberCases([] { return std::make_unique<X11KeyHarness>(); });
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
    return RUN_ALL_TESTS();
}
