// The replacement window procedure on a plain window of its own, under the real calls.
#include "win/window_hook_win.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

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
        g_blnInProc = 0;
        g_hotKeyTarget = &target;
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
        g_hotKeyTarget = nullptr;
        g_intHotKeyStart = 0;
        g_intHotKeyStop = 0;
        g_blnInProc = 0;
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
    EXPECT_EQ(g_blnInProc, 0);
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
    EXPECT_EQ(g_blnInProc, 0);
    EXPECT_EQ(CurrentProc(), reinterpret_cast<LONG_PTR>(&F_WindowProc));
}

// A handler that throws stops at the hook: the message still reaches the window, the next
// hotkey is handled, and the program's loop gets the exception afterwards.
TEST_F(WindowHookTest, AThrowingHandlerStaysInsideTheHook) {
    S_HookWindow(window);
    target.during = [] { throw std::runtime_error("full"); };
    PostHotKey(WidenHotKeyId(g_intHotKeyStart));
    EXPECT_EQ(g_blnInProc, 0);
    EXPECT_EQ(g_ownProcHotKeys.size(), 1u);

    target.during = nullptr;
    PostHotKey(WidenHotKeyId(g_intHotKeyStop));
    EXPECT_EQ(target.modes, (std::vector<int16_t>{0, 1}));
    EXPECT_THROW(RethrowCallbackException(), std::runtime_error);
    EXPECT_NO_THROW(RethrowCallbackException()) << "thrown once";
}

// Every key of the two lists as RegisterHotKey takes it.
TEST(ToWin32HotKey, EveryListKeyHasItsVirtualKey) {
    constexpr UINT kShiftCtrl = MOD_SHIFT | MOD_CONTROL;
    const struct {
        std::optional<KeyChord> chord;
        Win32HotKey expected;
    } cases[] = {
        {StartHotKey(0), {kShiftCtrl, VK_F1}}, {StartHotKey(1), {kShiftCtrl, VK_F2}},
        {StartHotKey(2), {kShiftCtrl, VK_F3}}, {StartHotKey(3), {kShiftCtrl, VK_F4}},
        {StopHotKey(0), {0, VK_ESCAPE}},       {StopHotKey(1), {kShiftCtrl, VK_F5}},
        {StopHotKey(2), {kShiftCtrl, VK_F6}},  {StopHotKey(3), {kShiftCtrl, VK_F7}},
        {StopHotKey(4), {kShiftCtrl, VK_F8}},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(c.chord);
        SCOPED_TRACE(std::string(c.chord->key));
        EXPECT_EQ(ToWin32HotKey(*c.chord), c.expected);
    }
    EXPECT_EQ(ToWin32HotKey(KeyChord{kModifierShift, "NoSuchKey"}), std::nullopt);
}

// The grabber under the real calls: atoms, registrations and the hook come and go together.
TEST_F(WindowHookTest, TheGrabberTakesAndReleasesAtomsKeysAndHook) {
    GlobalDeleteAtom(static_cast<ATOM>(g_intHotKeyStart));
    GlobalDeleteAtom(static_cast<ATOM>(g_intHotKeyStop));
    HWND other = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr,
                                 nullptr);
    const auto keyIsFree = [other](UINT modifiers, UINT key) {
        if (!RegisterHotKey(other, 1, modifiers, key)) {
            return false;
        }
        UnregisterHotKey(other, 1);
        return true;
    };
    Win32KeyGrabber grabber;
    grabber.Bind(window);

    grabber.GrabKeys(StartHotKey(2), StopHotKey(0), target);
    EXPECT_EQ(GlobalFindAtomW(L"HOTKEY1"), static_cast<ATOM>(g_intHotKeyStart));
    EXPECT_EQ(GlobalFindAtomW(L"HOTKEY2"), static_cast<ATOM>(g_intHotKeyStop));
    EXPECT_LT(g_intHotKeyStart, 0) << "string atoms are negative as 16-bit numbers";
    EXPECT_FALSE(keyIsFree(MOD_SHIFT | MOD_CONTROL, VK_F3));
    EXPECT_FALSE(keyIsFree(0, VK_ESCAPE));
    EXPECT_EQ(CurrentProc(), reinterpret_cast<LONG_PTR>(&F_WindowProc));
    PostHotKey(WidenHotKeyId(g_intHotKeyStop));
    EXPECT_EQ(target.modes, (std::vector<int16_t>{1}));

    grabber.ReleaseKeys();
    EXPECT_EQ(GlobalFindAtomW(L"HOTKEY1"), 0);
    EXPECT_EQ(GlobalFindAtomW(L"HOTKEY2"), 0);
    EXPECT_TRUE(keyIsFree(MOD_SHIFT | MOD_CONTROL, VK_F3));
    EXPECT_TRUE(keyIsFree(0, VK_ESCAPE));
    EXPECT_EQ(CurrentProc(), reinterpret_cast<LONG_PTR>(&OwnProc));

    // A missing key is not registered; releasing twice is harmless.
    grabber.GrabKeys(std::nullopt, StopHotKey(3), target);
    EXPECT_TRUE(keyIsFree(MOD_SHIFT | MOD_CONTROL, VK_F1));
    EXPECT_FALSE(keyIsFree(MOD_SHIFT | MOD_CONTROL, VK_F7));
    grabber.ReleaseKeys();
    grabber.ReleaseKeys();
    EXPECT_TRUE(keyIsFree(MOD_SHIFT | MOD_CONTROL, VK_F7));
    DestroyWindow(other);
}

}  // namespace
}  // namespace pendrel
