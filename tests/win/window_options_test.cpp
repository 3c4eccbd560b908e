// The main window's settings file, menu marks, hotkeys and tray icon, under the real calls.
#include <windows.h>

#include <gtest/gtest.h>
#include <shellapi.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "message_pump.h"
#include "win/main_window_win.h"
#include "win/services_win.h"
#include "win/text_win.h"
#include "win/window_hook_win.h"

namespace pendrel {
namespace {

class WindowOptionsTest : public testing::Test {
protected:
    Win32Services services;
    std::wstring folder;
    std::unique_ptr<MainWindow> window;
    HWND scratch = nullptr;  // another window, to try keys as another program would

    void SetUp() override {
        wchar_t temp[MAX_PATH]{};
        GetTempPathW(MAX_PATH, temp);
        folder = std::wstring(temp) + L"pendrel-options-test";
        CreateDirectoryW(folder.c_str(), nullptr);
        DeleteFileW(IniPath().c_str());
        scratch = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                  nullptr, nullptr);
    }

    void TearDown() override {
        if (window && window->Handle()) {
            DestroyWindow(window->Handle());
        }
        window.reset();
        DestroyWindow(scratch);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        }
    }

    std::wstring IniPath() const { return folder + L"\\Pendrel.ini"; }

    void WriteIni(const std::string& bytes) const {
        std::ofstream(std::filesystem::path(IniPath()), std::ios::binary) << bytes;
    }
    std::string ReadIni() const {
        std::ifstream in(std::filesystem::path(IniPath()), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    void Open() {
        window = std::make_unique<MainWindow>(GetModuleHandleW(nullptr), services.Form(),
                                              WindowsProgramPaths(Narrow(folder + L"\\pendrel.exe")));
        ASSERT_TRUE(OpenMainWindow(*window, services.keys));
        SetForegroundWindow(Handle());
        Pump(50);
    }

    HWND Handle() const { return window->Handle(); }
    HWND List(ListId list) const { return window->Control(ListControl(list)); }
    int Selected(ListId list) const {
        return static_cast<int>(SendMessageW(List(list), CB_GETCURSEL, 0, 0));
    }
    std::vector<int> Checked(ListId list) const {
        std::vector<int> checked;
        for (size_t i = 0; i < ListItems(list).size(); ++i) {
            const UINT state =
                GetMenuState(GetMenu(Handle()), CommandNumber(MarkGroup(list), static_cast<int>(i)),
                             MF_BYCOMMAND);
            if (state & MF_CHECKED) {
                checked.push_back(static_cast<int>(i));
            }
        }
        return checked;
    }

    void Pump(DWORD milliseconds) { PumpMessages(window.get(), milliseconds); }

    void Command(MenuCommand base, int index = 0) {
        SendMessageW(Handle(), WM_COMMAND, CommandNumber(base, index), 0);
    }

    // Whether another window could take the key now; gives it back at once.
    bool KeyIsFree(UINT modifiers, UINT key) const {
        if (!RegisterHotKey(scratch, 1, modifiers, key)) {
            return false;
        }
        UnregisterHotKey(scratch, 1);
        return true;
    }

    // Whether the shell still has the window's icon: only an existing icon can be modified.
    bool TrayIconExists() const {
        NOTIFYICONDATAW probe{};
        probe.cbSize = sizeof(probe);
        probe.hWnd = Handle();
        probe.uID = MainWindow::kTrayIconId;
        return Shell_NotifyIconW(NIM_MODIFY, &probe) != FALSE;
    }

    void TrayPress(UINT mouseMessage) {
        PostMessageW(Handle(), MainWindow::kTrayCallbackMessage, MainWindow::kTrayIconId,
                     mouseMessage);
        Pump(50);
    }
};

constexpr UINT kShiftCtrl = MOD_SHIFT | MOD_CONTROL;

TEST_F(WindowOptionsTest, StoredChoicesAreSelectedCheckedAndSavedBackOnClose) {
    WriteIni("[Other]\r\nkeep=1\r\n[Option]\r\nMOVE_2= 4 \r\nBUTTON_2=2\r\nBUTTON_1=abc\r\n");
    Open();
    EXPECT_EQ(Selected(ListId::kDirection), 0);
    EXPECT_EQ(Selected(ListId::kSpeed), 4);
    EXPECT_EQ(Selected(ListId::kStartKey), -1) << "an unreadable value leaves the list alone";
    EXPECT_EQ(Selected(ListId::kStopKey), 2);
    EXPECT_EQ(Checked(ListId::kDirection), std::vector<int>{0});
    EXPECT_EQ(Checked(ListId::kSpeed), std::vector<int>{4});
    EXPECT_EQ(Checked(ListId::kStartKey), std::vector<int>{});
    EXPECT_EQ(Checked(ListId::kStopKey), std::vector<int>{2});
    // No start key is registered; the stop key is Shift+Ctrl+F6, and Escape stays free.
    EXPECT_TRUE(KeyIsFree(kShiftCtrl, VK_F1));
    EXPECT_FALSE(KeyIsFree(kShiftCtrl, VK_F6));
    EXPECT_TRUE(KeyIsFree(0, VK_ESCAPE));

    Command(MenuCommand::kSetA, 1);
    SendMessageW(Handle(), WM_CLOSE, 0, 0);
    ASSERT_EQ(window->Handle(), nullptr);

    const std::string saved = ReadIni();
    EXPECT_NE(saved.find("[Other]\r\nkeep=1\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("MOVE_1=1\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("MOVE_2=4\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("BUTTON_1=-1\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("BUTTON_2=2\r\n"), std::string::npos) << saved;
    // The keys are released with the window.
    EXPECT_TRUE(KeyIsFree(kShiftCtrl, VK_F6));
}

TEST_F(WindowOptionsTest, AUserPickInAListMovesTheMarkAndAMenuPickMovesTheList) {
    Open();
    SetFocus(List(ListId::kSpeed));
    SendMessageW(List(ListId::kSpeed), WM_KEYDOWN, VK_DOWN, 0);  // "普通" → "速い"
    Pump(20);
    EXPECT_EQ(Selected(ListId::kSpeed), 3);
    EXPECT_EQ(Checked(ListId::kSpeed), std::vector<int>{3});

    Command(MenuCommand::kSetD, 4);
    EXPECT_EQ(Selected(ListId::kStopKey), 4);
    EXPECT_EQ(Checked(ListId::kStopKey), std::vector<int>{4});
    EXPECT_EQ(Checked(ListId::kSpeed), std::vector<int>{3}) << "other groups keep theirs";
}

TEST_F(WindowOptionsTest, HotKeysAreLiveFromStartUpAndFollowTheListsAtEachStart) {
    Open();
    EXPECT_EQ(GetWindowLongPtrW(Handle(), GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&F_WindowProc));
    EXPECT_FALSE(KeyIsFree(kShiftCtrl, VK_F1));
    EXPECT_FALSE(KeyIsFree(0, VK_ESCAPE));

    // The system posts the identifier a key was registered under.
    const auto post = [&](int32_t identifier) {
        PostMessageW(Handle(), WM_HOTKEY, static_cast<WPARAM>(identifier), 0);
        Pump(20);
    };
    post(WidenHotKeyId(g_intHotKeyStart));
    EXPECT_TRUE(window->TimerEnabled());
    post(0x0BAD);
    EXPECT_TRUE(window->TimerEnabled()) << "an unknown identifier does nothing";
    post(WidenHotKeyId(g_intHotKeyStop));
    EXPECT_FALSE(window->TimerEnabled());

    // A start key chosen while stopped replaces the old one at the next Start.
    Command(MenuCommand::kSetC, 2);
    EXPECT_FALSE(KeyIsFree(kShiftCtrl, VK_F1));
    post(WidenHotKeyId(g_intHotKeyStart));
    EXPECT_TRUE(window->TimerEnabled());
    EXPECT_TRUE(KeyIsFree(kShiftCtrl, VK_F1));
    EXPECT_FALSE(KeyIsFree(kShiftCtrl, VK_F3));
    EXPECT_EQ(GetWindowLongPtrW(Handle(), GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&F_WindowProc));
}

TEST_F(WindowOptionsTest, AKeyTakenByAnotherProgramLeavesTheOtherWorking) {
    ASSERT_TRUE(RegisterHotKey(scratch, 7, kShiftCtrl, VK_F1));
    Open();
    EXPECT_FALSE(KeyIsFree(0, VK_ESCAPE)) << "the stop key is still registered";
    SendMessageW(window->Control(ControlId::kCmdExeMous0), BM_CLICK, 0, 0);
    EXPECT_TRUE(window->TimerEnabled());
    PostMessageW(Handle(), WM_HOTKEY, static_cast<WPARAM>(WidenHotKeyId(g_intHotKeyStop)), 0);
    Pump(20);
    EXPECT_FALSE(window->TimerEnabled());
    UnregisterHotKey(scratch, 7);
}

TEST_F(WindowOptionsTest, EndingTheSessionSavesAndReleasesOnce) {
    Open();
    Command(MenuCommand::kSetB, 0);
    SendMessageW(Handle(), WM_ENDSESSION, TRUE, 0);
    EXPECT_NE(ReadIni().find("MOVE_2=0\r\n"), std::string::npos) << ReadIni();
    EXPECT_TRUE(KeyIsFree(kShiftCtrl, VK_F1));
    EXPECT_TRUE(KeyIsFree(0, VK_ESCAPE));
    EXPECT_EQ(GetWindowLongPtrW(Handle(), GWLP_WNDPROC), GetClassLongPtrW(Handle(), GCLP_WNDPROC))
        << "the window has its own procedure back";

    // The window's end afterwards does not save a second time.
    SendMessageW(List(ListId::kSpeed), CB_SETCURSEL, 4, 0);
    DestroyWindow(Handle());
    EXPECT_NE(ReadIni().find("MOVE_2=0\r\n"), std::string::npos) << ReadIni();
}

TEST_F(WindowOptionsTest, TrayHidesTheWindowAndOnlyALeftPressOnTheIconBringsItBack) {
    Open();
    Command(MenuCommand::kFileTask);
    EXPECT_FALSE(IsWindowVisible(Handle()));
    EXPECT_TRUE(TrayIconExists());

    // A real pointer move over the client area at x = 513 is not a tray press.
    SendMessageW(Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(WM_LBUTTONDOWN, 5));
    for (const UINT other :
         {WM_LBUTTONUP, WM_MOUSEMOVE, WM_LBUTTONDBLCLK, WM_RBUTTONUP, WM_MBUTTONDOWN}) {
        TrayPress(other);
    }
    EXPECT_FALSE(IsWindowVisible(Handle()));

    TrayPress(WM_LBUTTONDOWN);
    EXPECT_TRUE(IsWindowVisible(Handle()));
    EXPECT_TRUE(TrayIconExists()) << "showing the window keeps the icon";

    // Again, with the icon still there: the shell refuses to add it twice, and the window
    // goes to the tray all the same, not to the taskbar.
    Command(MenuCommand::kFileTask);
    EXPECT_FALSE(IsWindowVisible(Handle()));
    EXPECT_FALSE(IsIconic(Handle()));
}

TEST_F(WindowOptionsTest, ARestartedShellGetsTheIconBack) {
    Open();
    Command(MenuCommand::kFileTask);
    ASSERT_TRUE(TrayIconExists());
    NOTIFYICONDATAW gone{};
    gone.cbSize = sizeof(gone);
    gone.hWnd = Handle();
    gone.uID = MainWindow::kTrayIconId;
    Shell_NotifyIconW(NIM_DELETE, &gone);  // as a crashed shell would lose it
    ASSERT_FALSE(TrayIconExists());

    SendMessageW(Handle(), RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
    EXPECT_TRUE(TrayIconExists());
}

TEST_F(WindowOptionsTest, ARestartedShellAddsNoIconBeforeTheTrayCommand) {
    Open();
    SendMessageW(Handle(), RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
    EXPECT_FALSE(TrayIconExists());
}

// Closes whatever popup menu is open, noting that one was.
bool g_popupSeen = false;
void CALLBACK ClosePopup(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    HWND menu = FindWindowW(L"#32768", nullptr);
    g_popupSeen = menu && IsWindowVisible(menu);
    EndMenu();
}

TEST_F(WindowOptionsTest, ARightPressOpensThePopupWhoseStopLeavesTheWindowHidden) {
    Open();
    SendMessageW(window->Control(ControlId::kCmdExeMous0), BM_CLICK, 0, 0);
    Command(MenuCommand::kFileTask);
    ASSERT_TRUE(window->TimerEnabled()) << "the motion goes on in the tray";

    g_popupSeen = false;
    SetTimer(nullptr, 0, 300, &ClosePopup);
    TrayPress(WM_RBUTTONDOWN);
    Pump(400);
    // (Wine activates no hidden window, so the foreground is not checked here.)
    EXPECT_TRUE(g_popupSeen);

    Command(MenuCommand::kPopMouse, 1);
    EXPECT_FALSE(window->TimerEnabled());
    EXPECT_FALSE(IsWindowVisible(Handle()));
    Command(MenuCommand::kPopMouse, 0);
    EXPECT_TRUE(window->TimerEnabled());
    Command(MenuCommand::kPopExit);
    EXPECT_EQ(window->Handle(), nullptr);
}

}  // namespace
}  // namespace pendrel
