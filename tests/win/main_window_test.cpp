// The real main window under the real Win32 calls: what only a window can show.
#include "win/main_window_win.h"

#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "form_fakes.h"
#include "main_view_case_runner.h"
#include "message_pump.h"
#include "win/dpi_win.h"
#include "win/services_win.h"
#include "win/text_win.h"
#include "win/window_hook_win.h"
#include "window_text.h"

namespace pendrel {
namespace {

std::wstring MenuText(HMENU menu, UINT position) {
    wchar_t text[128]{};
    GetMenuStringW(menu, position, text, 128, MF_BYPOSITION);
    return text;
}

std::vector<std::wstring> MenuTexts(HMENU menu) {
    std::vector<std::wstring> texts;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        texts.push_back(MenuText(menu, static_cast<UINT>(i)));
    }
    return texts;
}

std::vector<std::wstring> ListTexts(HWND list) {
    std::vector<std::wstring> texts;
    const auto count = static_cast<int>(SendMessageW(list, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        std::wstring text(static_cast<size_t>(SendMessageW(list, CB_GETLBTEXTLEN, i, 0)), L'\0');
        SendMessageW(list, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text.data()));
        texts.push_back(text);
    }
    return texts;
}

// A folder of its own for the program, so that its settings file starts out missing.
std::wstring ProgramFolder() {
    wchar_t temp[MAX_PATH]{};
    GetTempPathW(MAX_PATH, temp);
    std::wstring folder = std::wstring(temp) + L"pendrel-window-test";
    CreateDirectoryW(folder.c_str(), nullptr);
    DeleteFileW((folder + L"\\Pendrel.ini").c_str());
    return folder;
}

class MainWindowTest : public testing::Test {
protected:
    Win32Services services;
    std::wstring folder = ProgramFolder();
    MainWindow window{GetModuleHandleW(nullptr), services.Form(),
                      WindowsProgramPaths(Narrow(folder + L"\\pendrel.exe"))};

    void SetUp() override {
        ASSERT_TRUE(OpenMainWindow(window, services.keys));
        SetForegroundWindow(window.Handle());
        Pump(100);
    }

    void TearDown() override {
        if (window.Handle()) {
            DestroyWindow(window.Handle());
        }
        // Leave nothing, the quit message included, for the next test.
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        }
    }

    // Runs the program's own message loop for a while.
    void Pump(DWORD milliseconds) { PumpMessages(&window, milliseconds); }

    HWND Control(ControlId id) const { return window.Control(id); }
    UINT Dpi() const { return GetDpiForWindow(window.Handle()); }
    int Px(int twips) const { return TwipsToPixels(twips, Dpi()); }

    void Click(ControlId id) {
        SendMessageW(Control(id), BM_CLICK, 0, 0);
        Pump(20);
    }

    UINT MenuBarState(int position) const {
        return GetMenuState(GetMenu(window.Handle()), static_cast<UINT>(position), MF_BYPOSITION);
    }
    UINT CommandState(MenuCommand base, int index) const {
        return GetMenuState(GetMenu(window.Handle()), CommandNumber(base, index), MF_BYCOMMAND);
    }
    // The checked items of a Settings menu group.
    std::vector<int> CheckedItems(MenuCommand group, size_t count) const {
        std::vector<int> checked;
        for (size_t i = 0; i < count; ++i) {
            if (CommandState(group, static_cast<int>(i)) & MF_CHECKED) {
                checked.push_back(static_cast<int>(i));
            }
        }
        return checked;
    }
};

TEST_F(MainWindowTest, WindowIsAFixedDialogSizedInTwipsAndCentred) {
    HWND hwnd = window.Handle();
    EXPECT_EQ(Text(hwnd), L"ペンドレル");
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE));
    EXPECT_TRUE(style & WS_CAPTION);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    EXPECT_FALSE(style & WS_THICKFRAME) << "the border is fixed";

    RECT client{};
    GetClientRect(hwnd, &client);
    EXPECT_EQ(client.right, Px(5670));
    EXPECT_EQ(client.bottom, Px(1515));

    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTOPRIMARY), &monitor);
    RECT frame{};
    GetWindowRect(hwnd, &frame);
    EXPECT_NEAR(frame.left - monitor.rcMonitor.left, monitor.rcMonitor.right - frame.right, 1);
    EXPECT_NEAR(frame.top - monitor.rcMonitor.top, monitor.rcMonitor.bottom - frame.bottom, 1);

    // Both sizes of the program's own icon.
    EXPECT_NE(GetClassLongPtrW(hwnd, GCLP_HICON), 0u);
    EXPECT_NE(GetClassLongPtrW(hwnd, GCLP_HICONSM), 0u);
}

TEST_F(MainWindowTest, ControlsStandWhereTheFormPutsThemWithTheirTexts) {
    const struct {
        ControlId id;
        const wchar_t* windowClass;
        const wchar_t* caption;
        const wchar_t* tooltip;
    } expected[] = {
        {ControlId::kCboMove0, L"ComboBox", L"", L"マウスの移動方向を選択して下さい"},
        {ControlId::kCboMove1, L"ComboBox", L"", L"マウスの移動速度を選択して下さい"},
        {ControlId::kCboButton0, L"ComboBox", L"", L"移動開始を実行するボタンを選択して下さい"},
        {ControlId::kCboButton1, L"ComboBox", L"", L"移動終了を実行するボタンを選択して下さい"},
        {ControlId::kCmdExeMous0, L"Button", L"マウス移動開始(&S)",
         L"マウス移動を開始します。(Alt+S)"},
        {ControlId::kCmdExeMous1, L"Button", L"マウス移動終了(&E)",
         L"マウス移動を終了します。(Alt+E)"},
        {ControlId::kLblText0, L"Static", L"移動方向", nullptr},
        {ControlId::kLblText1, L"Static", L"移動速度", nullptr},
        {ControlId::kLblText2, L"Static", L"移動開始ボタン", nullptr},
        {ControlId::kLblText3, L"Static", L"移動終了ボタン", nullptr},
        {ControlId::kCmdExit, L"Button", L"終了(&X)", L"プログラムを終了します。(Alt+X)"},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(testing::Message() << "control " << static_cast<int>(e.id));
        HWND control = Control(e.id);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(ClassOf(control), e.windowClass);
        if (std::wstring(e.windowClass) != L"ComboBox") {
            EXPECT_EQ(Text(control), e.caption);
        }

        const ControlLayout& entry = MainControls()[static_cast<size_t>(e.id)];
        RECT rect{};
        GetWindowRect(control, &rect);
        MapWindowPoints(nullptr, window.Handle(), reinterpret_cast<POINT*>(&rect), 2);
        EXPECT_EQ(rect.left, Px(entry.rect.left));
        EXPECT_EQ(rect.top, Px(entry.rect.top));
        EXPECT_EQ(rect.right - rect.left, Px(entry.rect.width));
        EXPECT_EQ(rect.bottom - rect.top, Px(entry.rect.height));

        // Every control draws with the system's message font, never the bare system font.
        EXPECT_NE(SendMessageW(control, WM_GETFONT, 0, 0), 0);

        wchar_t tip[256]{};
        TTTOOLINFOW tool{};
        tool.cbSize = sizeof(tool);
        tool.hwnd = window.Handle();
        tool.uId = reinterpret_cast<UINT_PTR>(control);
        tool.lpszText = tip;
        SendMessageW(window.Tooltip(), TTM_GETTEXTW, 256, reinterpret_cast<LPARAM>(&tool));
        EXPECT_EQ(std::wstring(tip), e.tooltip ? e.tooltip : L"");
    }
}

// Without a settings file the defaults are selected, and their menu items checked.
TEST_F(MainWindowTest, ListsOfferOnlyTheirItemsWithTheDefaultsSelectedAndChecked) {
    const struct {
        ControlId id;
        std::vector<std::wstring> items;
        int selected;
        MenuCommand group;
    } expected[] = {
        {ControlId::kCboMove0,
         {L"上下左右に移動", L"上下にのみ移動", L"左右にのみ移動"},
         0,
         MenuCommand::kSetA},
        {ControlId::kCboMove1,
         {L"すごく遅い", L"遅い", L"普通", L"速い", L"すごく速い"},
         2,
         MenuCommand::kSetB},
        {ControlId::kCboButton0,
         {L"Shift+Ctrl+F1", L"Shift+Ctrl+F2", L"Shift+Ctrl+F3", L"Shift+Ctrl+F4"},
         0,
         MenuCommand::kSetC},
        {ControlId::kCboButton1,
         {L"ESC キー", L"Shift+Ctrl+F5", L"Shift+Ctrl+F6", L"Shift+Ctrl+F7", L"Shift+Ctrl+F8"},
         0,
         MenuCommand::kSetD},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(testing::Message() << "list " << static_cast<int>(e.id));
        HWND list = Control(e.id);
        EXPECT_EQ(ListTexts(list), e.items);
        EXPECT_EQ(SendMessageW(list, CB_GETCURSEL, 0, 0), e.selected);
        EXPECT_EQ(CheckedItems(e.group, e.items.size()), std::vector<int>{e.selected});
        // The menu group mirrors the list's captions.
        for (size_t i = 0; i < e.items.size(); ++i) {
            wchar_t caption[64]{};
            GetMenuStringW(GetMenu(window.Handle()), CommandNumber(e.group, static_cast<int>(i)),
                           caption, 64, MF_BYCOMMAND);
            EXPECT_EQ(caption, e.items[i]);
        }
        // A drop-down list takes no typed text.
        EXPECT_EQ(GetWindowLongPtrW(list, GWL_STYLE) & 3, CBS_DROPDOWNLIST);
    }
}

TEST_F(MainWindowTest, MenuBarShowsFourMenusAndHidesThePopup) {
    HMENU bar = GetMenu(window.Handle());
    EXPECT_EQ(MenuTexts(bar),
              (std::vector<std::wstring>{L"ファイル(&F)", L"設定(&S)", L"実行(E)", L"ヘルプ(&I)"}));
    EXPECT_EQ(MenuTexts(GetSubMenu(bar, 0)),
              (std::vector<std::wstring>{L"タスクトレイへ(&T)", L"終了(&X)"}));
    EXPECT_EQ(MenuTexts(GetSubMenu(bar, 2)),
              (std::vector<std::wstring>{L"マウス移動開始(&S)", L"マウス移動終了(&E)"}));
    EXPECT_EQ(GetMenuItemCount(GetSubMenu(bar, 1)), 3 + 1 + 5 + 1 + 4 + 1 + 5);
    // The tray popup lives on, off the bar.
    EXPECT_EQ(MenuTexts(window.Menu(MenuRole::kTrayPopup)),
              (std::vector<std::wstring>{L"マウス移動開始(&S)", L"マウス移動終了(&E)", L"",
                                         L"終了(&X)"}));
}

TEST_F(MainWindowTest, TabOrderAndInitialFocusFollowTheForm) {
    HWND hwnd = window.Handle();
    EXPECT_EQ(GetFocus(), Control(ControlId::kCboMove0));
    // The Stop button is disabled while stopped, so Tab passes over it.
    const ControlId order[] = {ControlId::kCboMove1,   ControlId::kCboButton0,
                               ControlId::kCboButton1, ControlId::kCmdExeMous0,
                               ControlId::kCmdExit,    ControlId::kCboMove0};
    HWND at = Control(ControlId::kCboMove0);
    for (ControlId next : order) {
        at = GetNextDlgTabItem(hwnd, at, FALSE);
        EXPECT_EQ(at, Control(next)) << "after control " << static_cast<int>(next) - 1;
    }
}

// Enabled states read back from the real controls and menus after start-up, Start and Stop.
TEST_F(MainWindowTest, StartAndStopSwitchControlsAndMenus) {
    const int kSettings = 1;
    auto expectState = [&](bool running) {
        for (ControlId id : {ControlId::kCboMove0, ControlId::kCboMove1, ControlId::kCboButton0,
                             ControlId::kCboButton1, ControlId::kCmdExeMous0}) {
            EXPECT_EQ(IsWindowEnabled(Control(id)) != 0, !running) << static_cast<int>(id);
        }
        EXPECT_EQ(IsWindowEnabled(Control(ControlId::kCmdExeMous1)) != 0, running);
        EXPECT_TRUE(IsWindowEnabled(Control(ControlId::kCmdExit)));
        EXPECT_EQ((MenuBarState(kSettings) & MF_GRAYED) != 0, running);
        EXPECT_EQ((CommandState(MenuCommand::kExeMouse, 0) & MF_GRAYED) != 0, running);
        EXPECT_EQ((CommandState(MenuCommand::kExeMouse, 1) & MF_GRAYED) != 0, !running);
        EXPECT_EQ(window.TimerEnabled(), running);
    };

    // Right after start-up the Stop item is still enabled; only the button is not.
    EXPECT_TRUE(IsWindowEnabled(Control(ControlId::kCmdExeMous0)));
    EXPECT_FALSE(IsWindowEnabled(Control(ControlId::kCmdExeMous1)));
    EXPECT_FALSE(CommandState(MenuCommand::kExeMouse, 1) & MF_GRAYED);
    EXPECT_FALSE(MenuBarState(kSettings) & MF_GRAYED);

    Click(ControlId::kCmdExeMous0);
    {
        SCOPED_TRACE("after Start");
        expectState(true);
    }
    SendMessageW(window.Handle(), WM_COMMAND, CommandNumber(MenuCommand::kExeMouse, 1), 0);
    {
        SCOPED_TRACE("after Stop from the menu");
        expectState(false);
    }
    SendMessageW(window.Handle(), WM_COMMAND, CommandNumber(MenuCommand::kExeMouse, 0), 0);
    {
        SCOPED_TRACE("after Start from the menu");
        expectState(true);
    }
    Click(ControlId::kCmdExeMous1);
    {
        SCOPED_TRACE("after Stop");
        expectState(false);
    }
}

// The button that took the focus and was disabled hands it to the one that now acts.
TEST_F(MainWindowTest, FocusMovesToTheButtonThatNowActs) {
    SetFocus(Control(ControlId::kCmdExeMous0));
    Click(ControlId::kCmdExeMous0);
    EXPECT_EQ(GetFocus(), Control(ControlId::kCmdExeMous1));
    Click(ControlId::kCmdExeMous1);
    EXPECT_EQ(GetFocus(), Control(ControlId::kCmdExeMous0));
}

// A system-wide key starts or stops like a click and may disable the focused button just
// the same: the focus goes on to the button that now acts, not nowhere.
TEST_F(MainWindowTest, AKeyThatDisablesTheFocusedButtonHandsTheFocusOn) {
    SetFocus(Control(ControlId::kCmdExeMous0));
    Click(ControlId::kCmdExeMous0);
    ASSERT_EQ(GetFocus(), Control(ControlId::kCmdExeMous1));
    const struct {
        const char* key;
        int16_t atom;
        bool running;
        ControlId focus;
    } presses[] = {
        {"stop key", g_intHotKeyStop, false, ControlId::kCmdExeMous0},
        {"start key", g_intHotKeyStart, true, ControlId::kCmdExeMous1},
    };
    for (const auto& press : presses) {
        SCOPED_TRACE(press.key);
        PostMessageW(window.Handle(), WM_HOTKEY, static_cast<WPARAM>(WidenHotKeyId(press.atom)), 0);
        Pump(20);
        EXPECT_EQ(window.TimerEnabled(), press.running);
        EXPECT_EQ(GetFocus(), Control(press.focus));
    }
}

// Keys arrive as in a dialog: the message loop's dialog handling turns them into presses.
TEST_F(MainWindowTest, AccessKeysAndEnterPressTheButtons) {
    SendMessageW(Control(ControlId::kCboMove0), CB_SETCURSEL, 2, 0);
    SendMessageW(Control(ControlId::kCboMove1), CB_SETCURSEL, 2, 0);

    SetFocus(Control(ControlId::kCmdExeMous0));
    PostMessageW(GetFocus(), WM_KEYDOWN, VK_RETURN, 1);
    Pump(30);
    EXPECT_TRUE(window.TimerEnabled()) << "Enter presses the focused Start button";

    // Alt+E, as the system sends it with Alt held.
    PostMessageW(GetFocus(), WM_SYSCHAR, L'e', 1 | (1 << 29));
    Pump(30);
    EXPECT_FALSE(window.TimerEnabled()) << "Alt+E presses Stop";

    PostMessageW(GetFocus(), WM_SYSCHAR, L's', 1 | (1 << 29));
    Pump(30);
    EXPECT_TRUE(window.TimerEnabled()) << "Alt+S presses Start";

    PostMessageW(GetFocus(), WM_SYSCHAR, L'x', 1 | (1 << 29));
    Pump(30);
    EXPECT_EQ(window.Handle(), nullptr) << "Alt+X closes the window";
}

TEST_F(MainWindowTest, TheTimerMovesTheRealPointerAndStopFreezesIt) {
    SendMessageW(Control(ControlId::kCboMove0), CB_SETCURSEL, 2, 0);  // horizontal only
    SendMessageW(Control(ControlId::kCboMove1), CB_SETCURSEL, 2, 0);  // 50 px per tick
    SetCursorPos(100, 120);
    Click(ControlId::kCmdExeMous0);
    Pump(400);
    POINT moved{};
    GetCursorPos(&moved);
    EXPECT_EQ(moved.y, 120);
    EXPECT_GT(moved.x, 100);
    EXPECT_EQ((moved.x - 100) % 50, 0) << moved.x;

    Click(ControlId::kCmdExeMous1);
    POINT stopped{};
    GetCursorPos(&stopped);
    Pump(200);
    POINT later{};
    GetCursorPos(&later);
    EXPECT_EQ(later.x, stopped.x);
    EXPECT_EQ(later.y, stopped.y);
}

// Answers the message box the test opened, from inside its modal loop.
void CALLBACK AnswerMessageBox(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND box, LPARAM) -> BOOL {
            wchar_t name[16]{};
            GetClassNameW(box, name, 16);
            if (std::wstring(name) != L"#32770") {
                return TRUE;
            }
            PostMessageW(box, WM_COMMAND, IDOK, 0);
            return FALSE;
        },
        0);
}

double Seconds() {
    LARGE_INTEGER now{};
    LARGE_INTEGER frequency{};
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// The timer goes on from inside a modal loop, armed again wherever a tick needs it: the moves
// go on there, one a period and never more (the first comes one period after Start).
TEST_F(MainWindowTest, TheMotionKeepsItsPaceInsideAMessageBox) {
    SendMessageW(Control(ControlId::kCboMove0), CB_SETCURSEL, 2, 0);  // horizontal only
    SendMessageW(Control(ControlId::kCboMove1), CB_SETCURSEL, 0, 0);  // 10 px per tick
    SetCursorPos(100, 120);
    const double started = Seconds();
    SendMessageW(Control(ControlId::kCmdExeMous0), BM_CLICK, 0, 0);
    SetTimer(nullptr, 0, 1000, &AnswerMessageBox);
    window.Form().MsgBox("modal", MessageKind::kPlain);
    POINT moved{};
    GetCursorPos(&moved);
    const double elapsedMs = (Seconds() - started) * 1000.0;
    Click(ControlId::kCmdExeMous1);

    EXPECT_EQ(moved.y, 120);
    ASSERT_EQ((moved.x - 100) % 10, 0) << moved.x;
    const int ticks = (moved.x - 100) / 10;
    // Allow the clocks' own rounding, not a tick more.
    EXPECT_LE(ticks, static_cast<int>((elapsedMs + 2.0) / 50.0)) << elapsedMs << " ms";
    // A loaded machine may delay ticks, but a timer that was not armed again stops at one.
    EXPECT_GE(ticks, static_cast<int>(elapsedMs / 50.0 / 2.0)) << elapsedMs << " ms";
}

TEST_F(MainWindowTest, ClosingTheWindowStopsTheTimer) {
    Click(ControlId::kCmdExeMous0);
    ASSERT_TRUE(window.TimerEnabled());
    SendMessageW(window.Handle(), WM_CLOSE, 0, 0);
    EXPECT_EQ(window.Handle(), nullptr);
    EXPECT_FALSE(window.TimerEnabled());
}

// The position of a top-level menu on the bar; -1 while it is off the bar.
int BarPosition(HMENU bar, HMENU menu) {
    for (int i = 0; i < GetMenuItemCount(bar); ++i) {
        if (GetSubMenu(bar, i) == menu) {
            return i;
        }
    }
    return -1;
}

// The Win32 window as the MainView contract sees it: a new one, created but never opened,
// with the unit tests' fakes behind it; the timer's ticks counted as the pointer writes they
// make.
class Win32WindowUnderTest final : public main_view_cases::WindowUnderTest {
public:
    Win32WindowUnderTest() { m_created = m_window.CreateHidden(SW_SHOWNORMAL); }
    ~Win32WindowUnderTest() override {
        if (m_window.Handle()) {
            DestroyWindow(m_window.Handle());
        }
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
    Win32WindowUnderTest(const Win32WindowUnderTest&) = delete;
    Win32WindowUnderTest& operator=(const Win32WindowUnderTest&) = delete;

    bool Created() const { return m_created; }

    MainView& View() override { return m_window; }
    // Under Wine the activation also goes through the X server: wait until it has.
    bool ShowActive() override {
        ShowWindow(Handle(), SW_SHOWNORMAL);
        SetForegroundWindow(Handle());
        for (int waited = 0; waited < 2000; waited += 20) {
            Pump(20);
            if (GetActiveWindow() == Handle() && GetForegroundWindow() == Handle()) {
                return true;
            }
        }
        return false;
    }
    void Pump(int milliseconds) override {
        PumpMessages(&m_window, static_cast<DWORD>(milliseconds));
    }
    int Ticks() const override { return static_cast<int>(m_desktop.writes.size()); }

    std::vector<std::string> ShownItems(ListId list) const override {
        std::vector<std::string> items;
        for (const std::wstring& text : ListTexts(List(list))) {
            items.push_back(Narrow(text));
        }
        return items;
    }
    int ShownIndex(ListId list) const override {
        return static_cast<int>(SendMessageW(List(list), CB_GETCURSEL, 0, 0));
    }
    std::string ShownText(ListId list) const override { return Narrow(Text(List(list))); }
    bool ShownEnabled(ControlId control) const override {
        return IsWindowEnabled(m_window.Control(control)) != FALSE;
    }
    std::optional<ControlId> ShownFocus() const override {
        HWND focus = GetFocus();
        for (const ControlLayout& entry : MainControls()) {
            if (focus && m_window.Control(entry.id) == focus) {
                return entry.id;
            }
        }
        return std::nullopt;
    }
    PixelRect ShownPlace(ControlId control) const override {
        RECT rect{};
        GetWindowRect(m_window.Control(control), &rect);
        MapWindowPoints(nullptr, Handle(), reinterpret_cast<POINT*>(&rect), 2);
        return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
    }
    std::pair<int32_t, int32_t> ShownClientSize() const override {
        RECT client{};
        GetClientRect(Handle(), &client);
        return {client.right, client.bottom};
    }
    bool ShownChecked(uint16_t command) const override {
        return (ItemState(command) & MF_CHECKED) != 0;
    }
    bool ShownItemEnabled(uint16_t command) const override {
        return (ItemState(command) & (MF_GRAYED | MF_DISABLED)) == 0;
    }
    bool ShownMenuEnabled(MenuRole menu) const override {
        HMENU bar = GetMenu(Handle());
        const int position = BarPosition(bar, m_window.Menu(menu));
        return position >= 0 &&
               (GetMenuState(bar, static_cast<UINT>(position), MF_BYPOSITION) & MF_GRAYED) == 0;
    }
    std::vector<std::string> ShownBar() const override {
        std::vector<std::string> captions;
        for (const std::wstring& text : MenuTexts(GetMenu(Handle()))) {
            captions.push_back(Narrow(text));
        }
        return captions;
    }
    bool ShownVisible() const override { return IsWindowVisible(Handle()) != FALSE; }
    bool ShownMinimized() const override { return IsIconic(Handle()) != FALSE; }

private:
    HWND Handle() const { return m_window.Handle(); }
    HWND List(ListId list) const { return m_window.Control(ListControl(list)); }
    // The item's state in whichever menu holds it, on the bar or off it.
    UINT ItemState(uint16_t command) const {
        for (const MenuLayout& menu : MainMenus()) {
            const UINT state = GetMenuState(m_window.Menu(menu.role), command, MF_BYCOMMAND);
            if (state != static_cast<UINT>(-1)) {
                return state;
            }
        }
        ADD_FAILURE() << "no menu holds command " << command;
        return 0;
    }

    FakeDesktop m_desktop;
    FakeProfile m_profile;
    FakeUtilities m_utilities;
    Win32KeyGrabber m_keys;
    MainWindow m_window{GetModuleHandleW(nullptr),
                        FormServices{m_desktop, m_profile, m_keys, m_utilities},
                        WindowsProgramPaths("C:\\pendrel-contract\\pendrel.exe")};
    bool m_created = false;
};

TEST(MainViewContractWin32, TheWin32WindowKeepsTheContract) {
    main_view_cases::RunMainViewCases([]() -> std::unique_ptr<main_view_cases::WindowUnderTest> {
        auto window = std::make_unique<Win32WindowUnderTest>();
        if (!window->Created()) {
            return nullptr;
        }
        return window;
    });
    g_objFile.reset();
    g_objFileExe.reset();
}

}  // namespace
}  // namespace pendrel
