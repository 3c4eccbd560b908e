// The window base under the real calls, on a small window class of its own: what it binds
// and when, what a throwing handler leads to, the DPI change, the focus kept across
// deactivation, and the endings of a modal wait.
#include "win/window_win.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace pendrel {
namespace {

constexpr wchar_t kTestClass[] = L"PendrelWindowTest";
// A message whose handling runs the test's `during` and nothing else.
constexpr UINT kAct = WM_APP + 7;
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;

class TestWindow final : public Win32Window {
public:
    struct Seen {
        UINT message;
        HWND handle;
        bool bound;
        UINT dpi;
    };

    TestWindow() : Win32Window(GetModuleHandleW(nullptr)) {}
    ~TestWindow() override { Destroy(); }

    bool Open(HWND owner = nullptr, DWORD style = kStyle) {
        return Create(kTestClass, GetSysColorBrush(COLOR_BTNFACE), L"test", style, 0, POINT{60, 50},
                      owner);
    }

    using Win32Window::Bound;
    using Win32Window::EndModal;
    using Win32Window::RunModal;

    std::vector<Seen> seen;
    std::function<void(UINT)> during;  // runs inside every handler; may throw
    std::vector<UINT> layouts;         // Dpi() at each layout
    std::array<HWND, 2> buttons{};

private:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        seen.push_back({message, Handle(), Bound(Handle(), kTestClass) == this, Dpi()});
        if (during) {
            during(message);
        }
        if (message == WM_CREATE) {
            for (HWND& button : buttons) {
                button = CreateWindowExW(0, L"BUTTON", L"b",
                                         WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 0,
                                         40, 20, Handle(), nullptr, m_instance, nullptr);
            }
        }
        return message == kAct ? 0 : Win32Window::HandleMessage(message, wParam, lParam);
    }
    void Layout() override { layouts.push_back(Dpi()); }
    HWND FallbackFocus() const override { return buttons[0]; }
};

void Pump() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// Throws when `message` is handled.
std::function<void(UINT)> ThrowAt(UINT message, const char* what) {
    return [message, what](UINT handled) {
        if (handled == message) {
            throw std::runtime_error(what);
        }
    };
}

// The text of the exception the loop would throw now; empty when there is none.
std::string Rethrown() {
    try {
        RethrowCallbackException();
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return {};
}

class Win32WindowTest : public testing::Test {
protected:
    void TearDown() override {
        // Nothing for the next test, the quit message and a kept exception included.
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        }
        Rethrown();
    }
};

// The dialog manager hands a dialog procedure its object only at WM_INITDIALOG, after the
// window exists; here the handlers have it from the first message on.
TEST_F(Win32WindowTest, MessagesBeforeWmCreateReachTheBoundObject) {
    TestWindow window;
    ASSERT_TRUE(window.Open());
    const auto& seen = window.seen;
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front().message, static_cast<UINT>(WM_NCCREATE));
    const auto create = std::find_if(seen.begin(), seen.end(),
                                     [](const auto& s) { return s.message == WM_CREATE; });
    ASSERT_NE(create, seen.end());
    EXPECT_TRUE(std::any_of(seen.begin(), create,
                            [](const auto& s) { return s.message == WM_NCCALCSIZE; }));
    for (auto it = seen.begin(); it != create + 1; ++it) {
        SCOPED_TRACE(testing::Message() << "message " << it->message);
        EXPECT_EQ(it->handle, window.Handle());
        EXPECT_TRUE(it->bound);
        EXPECT_EQ(it->dpi, GetDpiForWindow(window.Handle()));
    }
    // The program's icon on the window itself, both sizes.
    EXPECT_NE(SendMessageW(window.Handle(), WM_GETICON, ICON_BIG, 0), 0);
    EXPECT_NE(SendMessageW(window.Handle(), WM_GETICON, ICON_SMALL, 0), 0);
}

TEST_F(Win32WindowTest, TheBindingEndsWithTheWindowAndTheWindowWithTheObject) {
    TestWindow window;
    ASSERT_TRUE(window.Open());
    HWND hwnd = window.Handle();
    EXPECT_EQ(TestWindow::Bound(hwnd, kTestClass), &window);
    EXPECT_EQ(TestWindow::Bound(hwnd, L"PendrelAbout"), nullptr) << "another class's name";

    // Another class's window whose user data happens to hold a value is not taken for one.
    HWND other = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr,
                                 nullptr);
    SetWindowLongPtrW(other, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&window));
    EXPECT_EQ(TestWindow::Bound(other, kTestClass), nullptr);
    DestroyWindow(other);

    DestroyWindow(hwnd);
    EXPECT_EQ(window.Handle(), nullptr);
    EXPECT_EQ(TestWindow::Bound(hwnd, kTestClass), nullptr);
    EXPECT_TRUE(std::any_of(window.seen.begin(), window.seen.end(),
                            [](const auto& s) { return s.message == WM_DESTROY; }));

    {
        TestWindow scoped;
        ASSERT_TRUE(scoped.Open());
        hwnd = scoped.Handle();
    }
    EXPECT_FALSE(IsWindow(hwnd)) << "the window goes with its object";
}

// A handler that throws ends there: the message gets what the default procedure gives it
// (painting validates, so it is not asked again and again), a creation message refuses the
// window, and the exception waits for the program's loop, which throws it once.
TEST_F(Win32WindowTest, AThrowingHandlerGetsTheDefaultAnswerAndTheLoopTheException) {
    const struct {
        const char* what;
        UINT message;
        bool atCreation;
        std::function<void(TestWindow&)> send;
        std::function<void(TestWindow&)> check;
    } cases[] = {
        {"WM_NCCREATE", WM_NCCREATE, true, nullptr,
         [](TestWindow& w) { EXPECT_EQ(w.Handle(), nullptr); }},
        {"WM_CREATE", WM_CREATE, true, nullptr,
         [](TestWindow& w) { EXPECT_EQ(w.Handle(), nullptr); }},
        {"WM_GETTEXTLENGTH", WM_GETTEXTLENGTH, false,
         [](TestWindow& w) {
             EXPECT_EQ(SendMessageW(w.Handle(), WM_GETTEXTLENGTH, 0, 0), 4) << "\"test\"";
         },
         [](TestWindow& w) { EXPECT_TRUE(IsWindow(w.Handle())); }},
        {"WM_PAINT", WM_PAINT, false,
         [](TestWindow& w) {
             ShowWindow(w.Handle(), SW_SHOWNOACTIVATE);
             InvalidateRect(w.Handle(), nullptr, FALSE);
             UpdateWindow(w.Handle());
         },
         [](TestWindow& w) {
             EXPECT_FALSE(GetUpdateRect(w.Handle(), nullptr, FALSE)) << "validated";
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestWindow window;
        if (c.atCreation) {
            window.during = ThrowAt(c.message, c.what);
            EXPECT_FALSE(window.Open());
            EXPECT_EQ(FindWindowW(kTestClass, nullptr), nullptr) << "no window was left";
        } else {
            ASSERT_TRUE(window.Open());
            window.during = ThrowAt(c.message, c.what);
            c.send(window);
        }
        c.check(window);
        EXPECT_EQ(Rethrown(), c.what);
        EXPECT_EQ(Rethrown(), "") << "thrown once";
    }

    // Two failures before the loop runs: the first is the one it throws.
    TestWindow window;
    ASSERT_TRUE(window.Open());
    window.during = ThrowAt(kAct, "first");
    SendMessageW(window.Handle(), kAct, 0, 0);
    window.during = ThrowAt(kAct, "second");
    SendMessageW(window.Handle(), kAct, 0, 0);
    EXPECT_EQ(Rethrown(), "first");
    EXPECT_EQ(Rethrown(), "");
}

TEST_F(Win32WindowTest, ADpiChangeTakesTheSuggestedRectangleAndLaysOutAgain) {
    TestWindow window;
    ASSERT_TRUE(window.Open());
    const UINT dpi = window.Dpi() == 144 ? USER_DEFAULT_SCREEN_DPI : 144;
    RECT suggested{100, 90, 100 + 333, 90 + 222};
    window.layouts.clear();
    SendMessageW(window.Handle(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                 reinterpret_cast<LPARAM>(&suggested));
    EXPECT_EQ(window.Dpi(), dpi);
    EXPECT_EQ(window.layouts, std::vector<UINT>{dpi});
    RECT frame{};
    GetWindowRect(window.Handle(), &frame);
    EXPECT_EQ(frame.left, suggested.left);
    EXPECT_EQ(frame.top, suggested.top);
    EXPECT_EQ(frame.right, suggested.right);
    EXPECT_EQ(frame.bottom, suggested.bottom);
}

TEST_F(Win32WindowTest, TheFocusedControlComesBackWithTheActivation) {
    TestWindow first;
    TestWindow second;
    ASSERT_TRUE(first.Open());
    ASSERT_TRUE(second.Open());
    ShowWindow(first.Handle(), SW_SHOWNORMAL);
    ShowWindow(second.Handle(), SW_SHOWNORMAL);
    // Under Wine the activation also goes through the X server, whose focus events come in
    // later: wait until they have, so that a late one does not take the focus away again.
    const auto activate = [](HWND window) {
        SetForegroundWindow(window);
        SetActiveWindow(window);
        const ULONGLONG end = GetTickCount64() + 2000;
        ULONGLONG settled = 0;
        while (GetTickCount64() < end) {
            Pump();
            if (GetForegroundWindow() != window || GetActiveWindow() != window) {
                settled = 0;
            } else if (settled == 0) {
                settled = GetTickCount64();
            } else if (GetTickCount64() - settled >= 50) {
                break;
            }
            Sleep(5);
        }
    };
    activate(first.Handle());
    SetFocus(first.buttons[1]);
    activate(second.Handle());
    ASSERT_NE(GetFocus(), first.buttons[1]);
    activate(first.Handle());
    EXPECT_EQ(GetFocus(), first.buttons[1]);

    // Disabled meanwhile: the window's fallback takes the focus.
    activate(second.Handle());
    EnableWindow(first.buttons[1], FALSE);
    activate(first.Handle());
    EXPECT_EQ(GetFocus(), first.buttons[0]);
}

// Ends a wait that did not end by itself, so that a fault fails the test instead of hanging it.
HWND g_stuckModal = nullptr;
bool g_modalWasStuck = false;
void CALLBACK EndStuckModal(HWND, UINT, UINT_PTR, DWORD) {
    if (g_stuckModal && IsWindow(g_stuckModal)) {
        g_modalWasStuck = true;
        DestroyWindow(g_stuckModal);
    }
}

TEST_F(Win32WindowTest, AModalWaitDisablesTheOwnerAndEveryEndingGivesItBack) {
    const struct {
        const char* what;
        std::function<void(TestWindow& modal, TestWindow& owner)> end;
        const char* thrown;  // what comes out of the wait, if anything
        int quitCode;        // the quit message left for the next loop; -1 for none
        bool ownerStays;
    } cases[] = {
        {"EndModal", [](TestWindow& modal, TestWindow&) { modal.EndModal(); }, "", -1, true},
        {"the window destroyed",
         [](TestWindow& modal, TestWindow&) { DestroyWindow(modal.Handle()); }, "", -1, true},
        {"a quit message", [](TestWindow&, TestWindow&) { PostQuitMessage(3); }, "", 3, true},
        {"a handler that throws",
         [](TestWindow&, TestWindow&) { throw std::runtime_error("inside the wait"); },
         "inside the wait", -1, true},
        {"the owner destroyed",
         [](TestWindow&, TestWindow& owner) { DestroyWindow(owner.Handle()); }, "", -1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestWindow owner;
        ASSERT_TRUE(owner.Open());
        ShowWindow(owner.Handle(), SW_SHOWNORMAL);
        TestWindow modal;
        ASSERT_TRUE(modal.Open(owner.Handle(), WS_POPUP | WS_CAPTION | WS_SYSMENU));
        bool ownerEnabledInside = true;
        bool shownInside = false;
        modal.during = [&](UINT message) {
            if (message == kAct) {
                ownerEnabledInside = IsWindowEnabled(owner.Handle()) != FALSE;
                shownInside = IsWindowVisible(modal.Handle()) != FALSE;
                c.end(modal, owner);
            }
        };
        PostMessageW(modal.Handle(), kAct, 0, 0);
        g_stuckModal = modal.Handle();
        g_modalWasStuck = false;
        const UINT_PTR timer = SetTimer(nullptr, 0, 3000, &EndStuckModal);

        std::string thrown;
        try {
            modal.RunModal();
        } catch (const std::runtime_error& error) {
            thrown = error.what();
        }
        KillTimer(nullptr, timer);
        g_stuckModal = nullptr;

        EXPECT_FALSE(g_modalWasStuck) << "the wait did not end";
        EXPECT_FALSE(ownerEnabledInside) << "the owner takes no input while the window is up";
        EXPECT_TRUE(shownInside);
        EXPECT_EQ(thrown, c.thrown);
        EXPECT_EQ(modal.Handle(), nullptr) << "the window is gone when the wait ends";
        if (c.ownerStays) {
            EXPECT_TRUE(IsWindowEnabled(owner.Handle()));
        }
        MSG quit{};
        const bool quitLeft = PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != FALSE;
        EXPECT_EQ(quitLeft ? static_cast<int>(quit.wParam) : -1, c.quitCode);
    }
}

}  // namespace
}  // namespace pendrel
