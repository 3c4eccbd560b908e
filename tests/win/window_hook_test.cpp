// The replacement window procedure on a plain window of its own, under the real calls.
#include "win/window_hook_win.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/common/key_grabber_cases.h"
#include "win/window_win.h"

namespace pendrel {
namespace {

// Every WM_HOTKEY that reached the window's own procedure, by identifier.
std::vector<int> g_ownProcHotKeys;

LRESULT CALLBACK OwnProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_HOTKEY) {
        g_ownProcHotKeys.push_back(static_cast<int>(wParam));
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

struct RecordingTarget final : HotKeyTarget {
    std::vector<int16_t> modes;
    std::function<void()> during;  // what the handling does inside the hook
    void S_HotKey(int16_t intMode) override {
        modes.push_back(intMode);
        if (during) {
            during();
        }
    }
};

class WindowHookTest : public testing::Test {
protected:
    HWND window = nullptr;
    RecordingTarget target;

    void SetUp() override {
        WNDCLASSW wc{};
        wc.lpfnWndProc = &OwnProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"PendrelHookTest";
        RegisterClassW(&wc);
        window = CreateWindowExW(0, wc.lpszClassName, L"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr,
                                 nullptr, wc.hInstance, nullptr);
        ASSERT_NE(window, nullptr);
        g_ownProcHotKeys.clear();
        g_lngPrevWndProc = 0;
        g_hotKeyDispatch.SetTarget(&target);
        // Atoms as the platform hands them out: 0xC000 and up, negative in 16 bits.
        g_intHotKeyStart = static_cast<int16_t>(GlobalAddAtomW(L"HOTKEY1"));
        g_intHotKeyStop = static_cast<int16_t>(GlobalAddAtomW(L"HOTKEY2"));
        ASSERT_LT(g_intHotKeyStart, 0);
    }

    void TearDown() override {
        GlobalDeleteAtom(static_cast<ATOM>(g_intHotKeyStart));
        GlobalDeleteAtom(static_cast<ATOM>(g_intHotKeyStop));
        DestroyWindow(window);
        // The hook keeps the last procedure it replaced; that one belonged to this window.
        // No other test may see this one's atoms, procedure or target.
        g_lngPrevWndProc = 0;
        g_hotKeyDispatch.SetTarget(nullptr);
        g_intHotKeyStart = 0;
        g_intHotKeyStop = 0;
    }

    // Posts a hotkey message as the system does and lets it arrive.
    void PostHotKey(int32_t identifier) {
        PostMessageW(window, WM_HOTKEY, static_cast<WPARAM>(identifier), 0);
        MSG message;
        while (PeekMessageW(&message, window, 0, 0, PM_REMOVE)) {
            DispatchMessageW(&message);
        }
    }

    LONG_PTR CurrentProc() const { return GetWindowLongPtrW(window, GWLP_WNDPROC); }

    // True when the hook took itself for the window's own procedure, which it would then
    // call for every message, for ever; the window is put right so that the test can end.
    bool HookStoredItself() {
        if (g_lngPrevWndProc != reinterpret_cast<LONG_PTR>(&F_WindowProc)) {
            return false;
        }
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&OwnProc));
        g_lngPrevWndProc = reinterpret_cast<LONG_PTR>(&OwnProc);
        return true;
    }

    // Whether another window could register the key now.
    static bool KeyIsFree(UINT modifiers, UINT key) {
        HWND other = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                     nullptr, nullptr);
        const bool free = RegisterHotKey(other, 1, modifiers, key) != 0;
        UnregisterHotKey(other, 1);
        DestroyWindow(other);
        return free;
    }
};

TEST_F(WindowHookTest, HotKeysReachTheFormAndEveryMessageReachesTheWindow) {
    S_HookWindow(window);
    EXPECT_EQ(CurrentProc(), reinterpret_cast<LONG_PTR>(&F_WindowProc));
    EXPECT_EQ(g_lngPrevWndProc, reinterpret_cast<LONG_PTR>(&OwnProc));

    const int32_t start = WidenHotKeyId(g_intHotKeyStart);
    const int32_t stop = WidenHotKeyId(g_intHotKeyStop);
    const int32_t unknown = 0x1234;
    PostHotKey(start);
    PostHotKey(stop);
    PostHotKey(unknown);
    // The atom's number without its sign is not the registered identifier.
    PostHotKey(static_cast<int32_t>(static_cast<uint16_t>(g_intHotKeyStart)));

    EXPECT_EQ(target.modes, (std::vector<int16_t>{0, 1}));
    EXPECT_EQ(g_ownProcHotKeys.size(), 4u) << "every hotkey message is passed on, known or not";
    EXPECT_FALSE(g_hotKeyDispatch.Handling());
}

TEST_F(WindowHookTest, UnhookPutsTheWindowsOwnProcedureBack) {
    EXPECT_EQ(F_UnhookWindow(window), 0) << "nothing hooked yet";
    S_HookWindow(window);
    EXPECT_EQ(F_UnhookWindow(window), reinterpret_cast<LONG_PTR>(&F_WindowProc));
    EXPECT_EQ(CurrentProc(), reinterpret_cast<LONG_PTR>(&OwnProc));

    PostHotKey(WidenHotKeyId(g_intHotKeyStart));
    EXPECT_TRUE(target.modes.empty()) << "no longer hooked";
    EXPECT_EQ(g_ownProcHotKeys.size(), 1u);
}

TEST_F(WindowHookTest, HookAfterUnhookNeverStacks) {
    for (int i = 0; i < 3; ++i) {
        F_UnhookWindow(window);
        S_HookWindow(window);
    }
    S_HookWindow(window);  // and a hook over the hook keeps what the first one replaced
    ASSERT_FALSE(HookStoredItself());
    EXPECT_EQ(g_lngPrevWndProc, reinterpret_cast<LONG_PTR>(&OwnProc));
    PostHotKey(WidenHotKeyId(g_intHotKeyStart));
    EXPECT_EQ(target.modes.size(), 1u);
    EXPECT_EQ(g_ownProcHotKeys.size(), 1u);
    F_UnhookWindow(window);
    EXPECT_EQ(CurrentProc(), reinterpret_cast<LONG_PTR>(&OwnProc));
}

// A Start re-hooks the window and may send it messages while the hotkey is handled.
TEST_F(WindowHookTest, HandlingAHotKeyNeitherNestsNorLosesTheMessage) {
    S_HookWindow(window);
    const int32_t start = WidenHotKeyId(g_intHotKeyStart);
    target.during = [&] {
        SendMessageW(window, WM_HOTKEY, static_cast<WPARAM>(start), 0);
        F_UnhookWindow(window);
        S_HookWindow(window);
    };
    PostHotKey(start);
    EXPECT_EQ(target.modes, (std::vector<int16_t>{0})) << "the inner message started nothing";
    EXPECT_EQ(g_ownProcHotKeys.size(), 2u) << "both messages reached the window";
    EXPECT_FALSE(g_hotKeyDispatch.Handling());
    EXPECT_EQ(CurrentProc(), reinterpret_cast<LONG_PTR>(&F_WindowProc));
}

// A handler that throws stops at the hook: the message still reaches the window, the next
// hotkey is handled, and the program's loop gets the exception afterwards.
TEST_F(WindowHookTest, AThrowingHandlerStaysInsideTheHook) {
    S_HookWindow(window);
    target.during = [] { throw std::runtime_error("full"); };
    PostHotKey(WidenHotKeyId(g_intHotKeyStart));
    EXPECT_FALSE(g_hotKeyDispatch.Handling());
    EXPECT_EQ(g_ownProcHotKeys.size(), 1u);

    target.during = nullptr;
    PostHotKey(WidenHotKeyId(g_intHotKeyStop));
    EXPECT_EQ(target.modes, (std::vector<int16_t>{0, 1}));
    EXPECT_THROW(RethrowCallbackException(), std::runtime_error);
    EXPECT_NO_THROW(RethrowCallbackException()) << "thrown once";
}

// Every key of the two lists as RegisterHotKey takes it.
TEST(Win32KeyCodes, EveryListKeyHasItsVirtualKey) {
    constexpr UINT kShiftCtrl = MOD_SHIFT | MOD_CONTROL;
    const struct {
        std::optional<KeyChord> chord;
        PlatformChord expected;
    } cases[] = {
        {StartHotKey(0), {kShiftCtrl, VK_F1}}, {StartHotKey(1), {kShiftCtrl, VK_F2}},
        {StartHotKey(2), {kShiftCtrl, VK_F3}}, {StartHotKey(3), {kShiftCtrl, VK_F4}},
        {StopHotKey(0), {0, VK_ESCAPE}},       {StopHotKey(1), {kShiftCtrl, VK_F5}},
        {StopHotKey(2), {kShiftCtrl, VK_F6}},  {StopHotKey(3), {kShiftCtrl, VK_F7}},
        {StopHotKey(4), {kShiftCtrl, VK_F8}},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(c.chord);
        SCOPED_TRACE(c.expected.key);
        EXPECT_EQ(TranslateChord(*c.chord, kWin32KeyCodes), c.expected);
    }
    EXPECT_EQ(TranslateChord(KeyChord{kModifierShift, FunctionKey(24)}, kWin32KeyCodes),
              (PlatformChord{MOD_SHIFT, VK_F24}));
    EXPECT_EQ(TranslateChord(KeyChord{kModifierShift, FunctionKey(25)}, kWin32KeyCodes),
              std::nullopt);
}

// The grabber under the real calls: atoms, registrations and the hook come and go together.
TEST_F(WindowHookTest, TheGrabberTakesAndReleasesAtomsKeysAndHook) {
    GlobalDeleteAtom(static_cast<ATOM>(g_intHotKeyStart));
    GlobalDeleteAtom(static_cast<ATOM>(g_intHotKeyStop));
    Win32KeyGrabber grabber;
    grabber.Bind(window);

    grabber.GrabKeys(StartHotKey(2), StopHotKey(0), target);
    EXPECT_EQ(GlobalFindAtomW(L"HOTKEY1"), static_cast<ATOM>(g_intHotKeyStart));
    EXPECT_EQ(GlobalFindAtomW(L"HOTKEY2"), static_cast<ATOM>(g_intHotKeyStop));
    EXPECT_LT(g_intHotKeyStart, 0) << "string atoms are negative as 16-bit numbers";
    EXPECT_FALSE(KeyIsFree(MOD_SHIFT | MOD_CONTROL, VK_F3));
    EXPECT_FALSE(KeyIsFree(0, VK_ESCAPE));
    EXPECT_EQ(CurrentProc(), reinterpret_cast<LONG_PTR>(&F_WindowProc));
    PostHotKey(WidenHotKeyId(g_intHotKeyStop));
    EXPECT_EQ(target.modes, (std::vector<int16_t>{1}));

    grabber.ReleaseKeys();
    EXPECT_EQ(GlobalFindAtomW(L"HOTKEY1"), 0);
    EXPECT_EQ(GlobalFindAtomW(L"HOTKEY2"), 0);
    EXPECT_TRUE(KeyIsFree(MOD_SHIFT | MOD_CONTROL, VK_F3));
    EXPECT_TRUE(KeyIsFree(0, VK_ESCAPE));
    EXPECT_EQ(CurrentProc(), reinterpret_cast<LONG_PTR>(&OwnProc));

    // A missing key is not registered; releasing twice is harmless.
    grabber.GrabKeys(std::nullopt, StopHotKey(3), target);
    EXPECT_TRUE(KeyIsFree(MOD_SHIFT | MOD_CONTROL, VK_F1));
    EXPECT_FALSE(KeyIsFree(MOD_SHIFT | MOD_CONTROL, VK_F7));
    grabber.ReleaseKeys();
    grabber.ReleaseKeys();
    EXPECT_TRUE(KeyIsFree(MOD_SHIFT | MOD_CONTROL, VK_F7));
}

// A grab over a grab with no release between replaces it: the hook never stores itself as
// the procedure it passes messages on to (every message would then call the hook again,
// for ever), the first grab's keys go, and one release lets everything go.
TEST_F(WindowHookTest, ASecondGrabWithoutAReleaseReplacesTheFirst) {
    GlobalDeleteAtom(static_cast<ATOM>(g_intHotKeyStart));
    GlobalDeleteAtom(static_cast<ATOM>(g_intHotKeyStop));
    constexpr UINT kShiftCtrl = MOD_SHIFT | MOD_CONTROL;
    Win32KeyGrabber grabber;
    grabber.Bind(window);
    grabber.GrabKeys(StartHotKey(0), StopHotKey(0), target);
    grabber.GrabKeys(StartHotKey(2), StopHotKey(1), target);
    ASSERT_FALSE(HookStoredItself());
    EXPECT_EQ(g_lngPrevWndProc, reinterpret_cast<LONG_PTR>(&OwnProc));
    EXPECT_TRUE(KeyIsFree(kShiftCtrl, VK_F1)) << "the first grab's start key";
    EXPECT_TRUE(KeyIsFree(0, VK_ESCAPE)) << "the first grab's stop key";
    EXPECT_FALSE(KeyIsFree(kShiftCtrl, VK_F3));
    EXPECT_FALSE(KeyIsFree(kShiftCtrl, VK_F5));
    PostHotKey(WidenHotKeyId(g_intHotKeyStart));
    EXPECT_EQ(target.modes, (std::vector<int16_t>{0}));
    EXPECT_EQ(g_ownProcHotKeys.size(), 1u);

    grabber.ReleaseKeys();
    EXPECT_EQ(CurrentProc(), reinterpret_cast<LONG_PTR>(&OwnProc));
    EXPECT_EQ(GlobalFindAtomW(L"HOTKEY1"), 0);
    EXPECT_EQ(GlobalFindAtomW(L"HOTKEY2"), 0);
    EXPECT_TRUE(KeyIsFree(kShiftCtrl, VK_F3));
    EXPECT_TRUE(KeyIsFree(kShiftCtrl, VK_F5));
}

// The atoms are named in the global table: another program may hold "HOTKEY1" too (the
// fixture's atoms stand for it). A release once too often must not take its atom away.
TEST_F(WindowHookTest, ReleasingMoreOftenThanGrabbingLeavesOtherAtomsAlone) {
    Win32KeyGrabber grabber;
    grabber.Bind(window);
    grabber.ReleaseKeys();  // before any grab
    grabber.GrabKeys(StartHotKey(0), StopHotKey(0), target);
    grabber.ReleaseKeys();
    grabber.ReleaseKeys();
    EXPECT_EQ(GlobalFindAtomW(L"HOTKEY1"), static_cast<ATOM>(g_intHotKeyStart));
    EXPECT_EQ(GlobalFindAtomW(L"HOTKEY2"), static_cast<ATOM>(g_intHotKeyStop));
    EXPECT_NE(g_intHotKeyStart, 0);
}

// The grabber as every KeyGrabber must behave. Keys typed through SendInput take the path
// of the keyboard's own, where the system matches its hotkeys; a window of ours with the
// focus stands for the program the user works in, and another window for the program that
// wants the same keys (hotkeys are one table for every window of the desktop).
std::vector<UINT> g_focusedKeys;

LRESULT CALLBACK FocusedProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_KEYDOWN) {
        g_focusedKeys.push_back(static_cast<UINT>(wParam));
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

class Win32KeyHarness final : public key_grabber_cases::KeyHarness {
public:
    Win32KeyHarness() {
        const HINSTANCE instance = GetModuleHandleW(nullptr);
        WNDCLASSW own{};
        own.lpfnWndProc = &OwnProc;
        own.hInstance = instance;
        own.lpszClassName = L"PendrelKeyCaseWindow";
        RegisterClassW(&own);
        WNDCLASSW focused{};
        focused.lpfnWndProc = &FocusedProc;
        focused.hInstance = instance;
        focused.lpszClassName = L"PendrelKeyCaseFocused";
        RegisterClassW(&focused);
        m_window = CreateWindowExW(0, own.lpszClassName, L"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr,
                                   nullptr, instance, nullptr);
        m_focused = CreateWindowExW(0, focused.lpszClassName, L"other program",
                                    WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200, nullptr,
                                    nullptr, instance, nullptr);
        m_other = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                  instance, nullptr);
        m_probe = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                  instance, nullptr);
        SetForegroundWindow(m_focused);
        SetFocus(m_focused);
        Pump();
        EXPECT_EQ(GetFocus(), m_focused);
        m_grabber.Bind(m_window);
    }

    ~Win32KeyHarness() override {
        m_grabber.ReleaseKeys();
        UnregisterHotKey(m_other, kOtherId);
        SetLocks({});
        DestroyWindow(m_probe);
        DestroyWindow(m_other);
        DestroyWindow(m_focused);
        DestroyWindow(m_window);
        Pump();
        // No later test may see this one's procedure or target.
        g_lngPrevWndProc = 0;
        g_hotKeyDispatch.SetTarget(nullptr);
    }

    KeyGrabber& Grabber() override { return m_grabber; }

    bool Press(const KeyChord& chord, key_grabber_cases::Locks locks) override {
        SetLocks(locks);
        g_focusedKeys.clear();
        std::vector<WORD> keys;
        if (chord.modifiers & kModifierShift) {
            keys.push_back(VK_SHIFT);
        }
        if (chord.modifiers & kModifierControl) {
            keys.push_back(VK_CONTROL);
        }
        keys.push_back(VirtualKey(chord));
        Type(keys);
        return std::find(g_focusedKeys.begin(), g_focusedKeys.end(), VirtualKey(chord)) !=
               g_focusedKeys.end();
    }

    bool FreeForOthers(const KeyChord& chord) override {
        if (!RegisterHotKey(m_probe, kProbeId, Modifiers(chord), VirtualKey(chord))) {
            return false;
        }
        UnregisterHotKey(m_probe, kProbeId);
        return true;
    }
    // The system tells no lock variants apart.
    bool HeldAgainstOthers(const KeyChord& chord) override { return !FreeForOthers(chord); }

    void HoldElsewhere(const KeyChord& chord) override {
        ASSERT_TRUE(RegisterHotKey(m_other, kOtherId, Modifiers(chord), VirtualKey(chord)));
    }
    void LetGoElsewhere(const KeyChord&) override { UnregisterHotKey(m_other, kOtherId); }

    // The system ignores the locks for its hotkeys; the cases check that it does.
    std::vector<key_grabber_cases::Locks> LockStates() override {
        return {{false, false}, {true, false}, {false, true}, {true, true}};
    }

private:
    static constexpr int kOtherId = 7;
    static constexpr int kProbeId = 8;

    static WORD VirtualKey(const KeyChord& chord) {
        return chord.key.kind == Key::Kind::kEscape
                   ? WORD{VK_ESCAPE}
                   : static_cast<WORD>(VK_F1 + chord.key.number - 1);
    }
    static UINT Modifiers(const KeyChord& chord) {
        return ((chord.modifiers & kModifierShift) ? MOD_SHIFT : 0u) |
               ((chord.modifiers & kModifierControl) ? MOD_CONTROL : 0u);
    }

    // Presses the keys in order and lets them go in reverse, then lets all they caused
    // arrive.
    static void Type(const std::vector<WORD>& keys) {
        std::vector<INPUT> inputs;
        for (const WORD key : keys) {
            INPUT input{};
            input.type = INPUT_KEYBOARD;
            input.ki.wVk = key;
            inputs.push_back(input);
        }
        for (auto key = keys.rbegin(); key != keys.rend(); ++key) {
            INPUT input{};
            input.type = INPUT_KEYBOARD;
            input.ki.wVk = *key;
            input.ki.dwFlags = KEYEVENTF_KEYUP;
            inputs.push_back(input);
        }
        SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
        Pump();
    }

    static void SetLocks(key_grabber_cases::Locks locks) {
        if (((GetKeyState(VK_CAPITAL) & 1) != 0) != locks.capsLock) {
            Type({VK_CAPITAL});
        }
        if (((GetKeyState(VK_NUMLOCK) & 1) != 0) != locks.numLock) {
            Type({VK_NUMLOCK});
        }
        EXPECT_EQ((GetKeyState(VK_CAPITAL) & 1) != 0, locks.capsLock);
        EXPECT_EQ((GetKeyState(VK_NUMLOCK) & 1) != 0, locks.numLock);
    }

    // Until the queue has stayed empty for a moment.
    static void Pump() {
        MSG message;
        for (int idle = 0; idle < 3;) {
            if (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
                idle = 0;
            } else {
                ++idle;
                MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
            }
        }
    }

    HWND m_window = nullptr;
    HWND m_focused = nullptr;
    HWND m_other = nullptr;
    HWND m_probe = nullptr;
    Win32KeyGrabber m_grabber;
};

TEST(KeyGrabberCases, Win32) {
    key_grabber_cases::RunKeyGrabberCases([] { return std::make_unique<Win32KeyHarness>(); });
}

}  // namespace
}  // namespace pendrel
