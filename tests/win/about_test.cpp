// The real About dialog under the real Win32 calls, opened through the same modal entry point
// the Help menu uses, and looked at from inside its modal loop.
#include "win/about_win.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>

#include <algorithm>
#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "about_view_case_runner.h"
#include "form_fakes.h"
#include "win/dpi_win.h"
#include "win/resource_ids.h"
#include "win/text_win.h"
#include "window_text.h"

namespace pendrel {
namespace {

DWORD StyleOf(HWND window) {
    return static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
}

// A child's rectangle in its parent's client coordinates.
RECT RectIn(HWND parent, HWND child) {
    RECT rect{};
    GetWindowRect(child, &rect);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

LOGFONTW FontOf(HFONT font) {
    LOGFONTW logFont{};
    GetObjectW(font, sizeof(logFont), &logFont);
    return logFont;
}

// The pixels of a bitmap, top row first.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // 0x00RRGGBB

    COLORREF At(int x, int y) const {
        const uint32_t v =
            pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
        return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
    }
};

Image Read(HBITMAP bitmap) {
    BITMAP info{};
    GetObjectW(bitmap, sizeof(info), &info);
    Image image{info.bmWidth, info.bmHeight, {}};
    image.pixels.resize(static_cast<size_t>(image.width) * static_cast<size_t>(image.height));
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof(format.bmiHeader);
    format.bmiHeader.biWidth = image.width;
    format.bmiHeader.biHeight = -image.height;  // top-down
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    GetDIBits(WindowDc(nullptr).Get(), bitmap, 0, static_cast<UINT>(image.height),
              image.pixels.data(), &format, DIB_RGB_COLORS);
    return image;
}

// What the window's client area shows on the screen now.
Image Capture(HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    const WindowDc windowDc(window);
    const UniqueBitmap copy(CreateCompatibleBitmap(windowDc.Get(), client.right, client.bottom));
    {
        const UniqueMemoryDc memory(CreateCompatibleDC(windowDc.Get()));
        const SelectedObject selected(memory.get(), copy.get());
        BitBlt(memory.get(), 0, 0, client.right, client.bottom, windowDc.Get(), 0, 0, SRCCOPY);
    }
    return Read(copy.get());
}

int BlueOf(COLORREF colour) {
    return GetBValue(colour);
}

// One opening of the dialog: a thread timer, which the modal loop dispatches, finds the dialog
// once it is up and runs the test's body on it. A dialog still open after `closeAfterMs`
// is destroyed from outside, which counts against the test unless it asked to keep it open
// that long; any other dialog the thread shows meanwhile (a message box) is noted and closed.
struct Opening {
    HWND owner = nullptr;
    std::function<void(HWND)> body;
    DWORD closeAfterMs = 3000;
    bool closeIsExpected = false;
    std::function<void()> atClose;

    HWND dialog = nullptr;
    ULONGLONG closeAt = ULLONG_MAX;
    bool endedFromOutside = false;
    std::vector<std::wstring> strayWindows;
};

Opening* g_opening = nullptr;

// The visible top-level windows of this thread that `wanted` picks.
std::vector<HWND> FindWindows(std::function<bool(HWND)> wanted) {
    struct Search {
        std::function<bool(HWND)> wanted;
        std::vector<HWND> found;
    } search{std::move(wanted), {}};
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND hwnd, LPARAM lParam) -> BOOL {
            auto& s = *reinterpret_cast<Search*>(lParam);
            if (IsWindowVisible(hwnd) && s.wanted(hwnd)) {
                s.found.push_back(hwnd);
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// About windows owned by `owner`.
std::vector<HWND> FindAbout(HWND owner) {
    return FindWindows([owner](HWND hwnd) {
        return frmAbout::FromHandle(hwnd) != nullptr && GetWindow(hwnd, GW_OWNER) == owner;
    });
}

// Message boxes and other system dialogs.
std::vector<HWND> FindSystemDialogs() {
    return FindWindows([](HWND hwnd) { return ClassOf(hwnd) == L"#32770"; });
}

void CALLBACK OpeningTick(HWND, UINT, UINT_PTR, DWORD) {
    Opening& o = *g_opening;
    if (!o.dialog) {
        const std::vector<HWND> dialogs = FindAbout(o.owner);
        if (dialogs.empty()) {
            return;
        }
        o.dialog = dialogs.front();
        o.closeAt = GetTickCount64() + o.closeAfterMs;
        o.body(o.dialog);
        if (testing::Test::HasFatalFailure()) {
            // The body gave up before closing the dialog: end it now, the failure is told.
            o.closeAt = 0;
            o.closeIsExpected = true;
        }
        return;
    }
    for (HWND stray : FindSystemDialogs()) {
        o.strayWindows.push_back(Text(stray));
        PostMessageW(stray, WM_CLOSE, 0, 0);
    }
    if (GetTickCount64() >= o.closeAt && IsWindow(o.dialog)) {
        o.closeAt = ULLONG_MAX;
        o.endedFromOutside = !o.closeIsExpected;
        if (o.atClose) {
            o.atClose();
        }
        DestroyWindow(o.dialog);
    }
}

constexpr wchar_t kOwnerClass[] = L"PendrelAboutTestOwner";
constexpr UINT_PTR kOwnerTimer = 7;
int g_ownerTicks = 0;

LRESULT CALLBACK OwnerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TIMER && wParam == kOwnerTimer) {
        ++g_ownerTicks;
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

class AboutDialogTest : public testing::Test {
protected:
    HWND owner = nullptr;
    FakeShell shell;  // what the dialog's links are handed to
    FakeFileExe opener{shell};

    void SetUp() override {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = &OwnerProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
        wc.lpszClassName = kOwnerClass;
        RegisterClassExW(&wc);  // fails harmlessly from the second test on
        // Away from the screen's centre, so that centring on the owner shows.
        owner = CreateWindowExW(0, kOwnerClass, L"owner", WS_OVERLAPPEDWINDOW, 40, 30, 620, 440,
                                nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(owner, nullptr);
        ShowWindow(owner, SW_SHOWNORMAL);
        SetForegroundWindow(owner);
        // As when no mail program is installed: a text the dialog must not show.
        shell.refusal = "関連付けが指定されていません！";

        Pump(100);
    }

    void TearDown() override {
        if (owner) {
            DestroyWindow(owner);
        }
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        }
    }

    static void Pump(DWORD milliseconds) {
        const ULONGLONG end = GetTickCount64() + milliseconds;
        do {
            MSG message;
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
            Sleep(5);
        } while (GetTickCount64() < end);
    }

    // Opens the dialog the way the Help menu does and runs `body` inside its modal loop.
    // The body ends the dialog itself, or the opening ends it and the test fails.
    void Open(std::function<void(HWND)> body) {
        Opening opening;
        opening.body = std::move(body);
        Run(opening);
    }

    // The opening runs `modal`, or the dialog as the Help menu shows it.
    void Run(Opening& opening, const std::function<void()>& modal = {}) {
        opening.owner = owner;
        g_opening = &opening;
        const UINT_PTR timer = SetTimer(nullptr, 0, 15, &OpeningTick);
        if (modal) {
            modal();
        } else {
            ShowAboutDialog(GetModuleHandleW(nullptr), owner, &opener);
        }
        KillTimer(nullptr, timer);
        g_opening = nullptr;
        EXPECT_NE(opening.dialog, nullptr) << "the dialog never showed";
        EXPECT_FALSE(opening.endedFromOutside) << "the dialog stayed open";
        EXPECT_TRUE(opening.strayWindows.empty())
            << opening.strayWindows.size() << " other window(s) showed over the dialog";
        EXPECT_FALSE(IsWindow(opening.dialog)) << "the dialog window outlived the wait";
        EXPECT_TRUE(IsWindowEnabled(owner)) << "the owner takes input again";
    }

    static void Close(HWND dialog) { PostMessageW(dialog, WM_COMMAND, IDOK, 0); }

    static HWND Control(HWND dialog, AboutControlId id) {
        return frmAbout::FromHandle(dialog)->Control(id);
    }
};

TEST_F(AboutDialogTest, IsAFixedOwnedDialogCentredOnItsOwner) {
    Open([&](HWND dialog) {
        const UINT dpi = GetDpiForWindow(dialog);
        EXPECT_EQ(Text(dialog), L"バージョン情報");

        const DWORD style = StyleOf(dialog);
        EXPECT_TRUE(style & WS_POPUP);
        EXPECT_EQ(style & WS_CAPTION, static_cast<DWORD>(WS_CAPTION));
        EXPECT_TRUE(style & WS_SYSMENU) << "the close box";
        EXPECT_FALSE(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX));
        EXPECT_FALSE(style & WS_THICKFRAME) << "the border is fixed";
        const auto exStyle = static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_EXSTYLE));
        EXPECT_TRUE(exStyle & WS_EX_DLGMODALFRAME);
        EXPECT_FALSE(exStyle & WS_EX_APPWINDOW) << "not in the taskbar";
        EXPECT_EQ(GetWindow(dialog, GW_OWNER), owner) << "owned, so not in the taskbar either";
        EXPECT_FALSE(IsWindowEnabled(owner)) << "modal: the owner takes no input";

        RECT client{};
        GetClientRect(dialog, &client);
        EXPECT_EQ(client.right, TwipsToPixels(4950, dpi));
        EXPECT_EQ(client.bottom, TwipsToPixels(3600, dpi));
        if (dpi == USER_DEFAULT_SCREEN_DPI) {
            EXPECT_EQ(client.right, 330);
            EXPECT_EQ(client.bottom, 240);
        }

        RECT frame{};
        GetWindowRect(dialog, &frame);
        RECT around{};
        GetWindowRect(owner, &around);
        EXPECT_NEAR(frame.left + frame.right, around.left + around.right, 1);
        EXPECT_NEAR(frame.top + frame.bottom, around.top + around.bottom, 1);

        // The program's small icon image, as the main window's class has it.
        const auto icon = reinterpret_cast<HICON>(SendMessageW(dialog, WM_GETICON, ICON_SMALL, 0));
        ASSERT_NE(icon, nullptr);
        ICONINFO info{};
        ASSERT_TRUE(GetIconInfo(icon, &info));
        BITMAP mask{};
        GetObjectW(info.hbmMask, sizeof(mask), &mask);
        EXPECT_EQ(mask.bmWidth, GetSystemMetrics(SM_CXSMICON));
        DeleteObject(info.hbmMask);
        DeleteObject(info.hbmColor);
        Close(dialog);
    });
}

// A main window at an edge of the screen is smaller than the dialog: centred on it, the
// dialog would reach past the edge (above the screen at the top edge, its caption out of
// reach). It moves back inside the work area on the axis that overflows and stays centred
// on the other.
TEST_F(AboutDialogTest, StaysInsideTheWorkAreaWhenItsOwnerSitsAtAnEdge) {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    GetMonitorInfoW(MonitorFromWindow(owner, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const RECT work = monitor.rcWork;
    constexpr int kWidth = 300;
    constexpr int kHeight = 120;  // shorter than the dialog, as the main window is
    enum class Edge { kStart, kCentred, kEnd };
    const struct {
        const char* where;
        POINT at;
        Edge horizontal;
        Edge vertical;
    } placements[] = {
        {"at the top edge", {work.left + 200, work.top}, Edge::kCentred, Edge::kStart},
        {"partly above and left of the screen",
         {work.left - 100, work.top - 50},
         Edge::kStart,
         Edge::kStart},
        {"in the bottom right corner",
         {work.right - kWidth, work.bottom - kHeight},
         Edge::kEnd,
         Edge::kEnd},
    };
    for (const auto& placement : placements) {
        SCOPED_TRACE(placement.where);
        SetWindowPos(owner, nullptr, placement.at.x, placement.at.y, kWidth, kHeight,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        Open([&](HWND dialog) {
            RECT frame{};
            GetWindowRect(dialog, &frame);
            RECT around{};
            GetWindowRect(owner, &around);
            const auto check = [](Edge edge, LONG start, LONG end, LONG workStart, LONG workEnd,
                                  LONG ownerStart, LONG ownerEnd) {
                switch (edge) {
                    case Edge::kStart:
                        EXPECT_EQ(start, workStart);
                        break;
                    case Edge::kEnd:
                        EXPECT_EQ(end, workEnd);
                        break;
                    case Edge::kCentred:
                        EXPECT_NEAR(start + end, ownerStart + ownerEnd, 1);
                        break;
                }
                EXPECT_GE(start, workStart);
                EXPECT_LE(end, workEnd);
            };
            {
                SCOPED_TRACE("horizontally");
                check(placement.horizontal, frame.left, frame.right, work.left, work.right,
                      around.left, around.right);
            }
            {
                SCOPED_TRACE("vertically");
                check(placement.vertical, frame.top, frame.bottom, work.top, work.bottom,
                      around.top, around.bottom);
            }
            Close(dialog);
        });
    }
}

TEST_F(AboutDialogTest, ControlsStandWhereTheFormPutsThemWithTheirTextsAndFonts) {
    struct Font {
        const wchar_t* face;  // nullptr: the dialog's default font
        int centipoints;
        LONG weight;
        bool underline;
    };
    constexpr Font kDefault{nullptr, 0, 0, false};
    const struct {
        AboutControlId id;
        const wchar_t* windowClass;
        DWORD type;  // SS_TYPEMASK or the button type
        const wchar_t* text;
        RECT twips;  // left, top, width, height
        Font font;
    } expected[] = {
        {AboutControlId::kCmdOK,
         L"Button",
         BS_DEFPUSHBUTTON,
         L"OK",
         {3540, 3000, 1260, 345},
         kDefault},
        {AboutControlId::kImage1, L"Static", SS_ICON, L"", {300, 180, 585, 525}, kDefault},
        {AboutControlId::kLblTitle,
         L"Static",
         SS_LEFT,
         L"ペンドレル",
         {1080, 240, 3405, 480},
         {L"ＭＳ Ｐゴシック", 2175, FW_BOLD, false}},
        {AboutControlId::kLblVersion,
         L"Static",
         SS_LEFT,
         L"Ver 1.0.1 (2003年10月29日)",
         {1500, 900, 3225, 285},
         {L"ＭＳ Ｐゴシック", 1125, FW_NORMAL, false}},
        {AboutControlId::kLbl00,
         L"Static",
         SS_LEFT,
         L"Copyright (C) ペンドレル プロジェクト",
         {1080, 1440, 3585, 330},
         kDefault},
        {AboutControlId::kLblGoTo0,
         L"Static",
         SS_CENTER,
         L"pendrel@example.org",
         {1080, 1980, 2955, 255},
         {L"ＭＳ Ｐゴシック", 900, FW_BOLD, true}},
        {AboutControlId::kLblGoTo1,
         L"Static",
         SS_CENTER,
         L"https://pendrel.example.org/",
         {240, 2280, 4575, 315},
         {L"ＭＳ Ｐゴシック", 900, FW_BOLD, true}},
        {AboutControlId::kLabel1,
         L"Static",
         SS_LEFT,
         L"本ソフトウェアの販売はご遠慮ください。",
         {180, 3000, 3075, 375},
         kDefault},
    };
    Open([&](HWND dialog) {
        const UINT dpi = GetDpiForWindow(dialog);
        const auto px = [dpi](LONG twips) { return TwipsToPixels(twips, dpi); };
        const UniqueFont messageFont = CreateMessageFont(dpi);
        const LOGFONTW defaultFont = FontOf(messageFont.get());

        for (const auto& e : expected) {
            SCOPED_TRACE(testing::Message() << "control " << static_cast<int>(e.id));
            HWND control = Control(dialog, e.id);
            ASSERT_NE(control, nullptr);
            EXPECT_EQ(GetParent(control), dialog);
            EXPECT_EQ(ClassOf(control), e.windowClass);
            const DWORD style = StyleOf(control);
            const bool isStatic = std::wstring(e.windowClass) == L"Static";
            const bool isPicture = isStatic && (style & SS_TYPEMASK) == SS_ICON;
            EXPECT_EQ(style & (isStatic ? SS_TYPEMASK : BS_TYPEMASK), e.type);
            if (!isPicture) {
                EXPECT_EQ(Text(control), e.text);
            }
            const RECT rect = RectIn(dialog, control);
            EXPECT_EQ(rect.left, px(e.twips.left));
            EXPECT_EQ(rect.top, px(e.twips.top));
            EXPECT_EQ(rect.right - rect.left, px(e.twips.right));
            EXPECT_EQ(rect.bottom - rect.top, px(e.twips.bottom));

            const bool isLink =
                e.id == AboutControlId::kLblGoTo0 || e.id == AboutControlId::kLblGoTo1;
            if (isStatic) {
                EXPECT_EQ((style & SS_NOTIFY) != 0, isLink) << "only the links take clicks";
            }
            if (isPicture) {
                continue;
            }
            const auto font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
            ASSERT_NE(font, nullptr) << "never the bare system font";
            const LOGFONTW actual = FontOf(font);
            if (!e.font.face) {
                EXPECT_STREQ(actual.lfFaceName, defaultFont.lfFaceName);
                EXPECT_EQ(actual.lfHeight, defaultFont.lfHeight);
                continue;
            }
            EXPECT_STREQ(actual.lfFaceName, e.font.face);
            EXPECT_EQ(actual.lfHeight, -MulDiv(e.font.centipoints, static_cast<int>(dpi), 7200));
            EXPECT_EQ(actual.lfWeight, e.font.weight);
            EXPECT_EQ(actual.lfUnderline != 0, e.font.underline);
            EXPECT_EQ(actual.lfCharSet, SHIFTJIS_CHARSET);
        }

        // Image1: the program's 32 x 32 icon, stretched inside a single-line border.
        HWND picture = Control(dialog, AboutControlId::kImage1);
        EXPECT_TRUE(StyleOf(picture) & SS_REALSIZECONTROL);
        EXPECT_TRUE(StyleOf(picture) & WS_BORDER);
        const auto icon = reinterpret_cast<HICON>(SendMessageW(picture, STM_GETICON, 0, 0));
        ASSERT_NE(icon, nullptr);
        ICONINFO info{};
        ASSERT_TRUE(GetIconInfo(icon, &info));
        BITMAP image{};
        GetObjectW(info.hbmColor, sizeof(image), &image);
        EXPECT_EQ(image.bmWidth, 32);
        EXPECT_EQ(image.bmHeight, 32);
        DeleteObject(info.hbmMask);
        DeleteObject(info.hbmColor);

        // At 96 DPI the title's 21.75 points are 29 pixels.
        if (dpi == USER_DEFAULT_SCREEN_DPI) {
            const auto title = reinterpret_cast<HFONT>(
                SendMessageW(Control(dialog, AboutControlId::kLblTitle), WM_GETFONT, 0, 0));
            EXPECT_EQ(FontOf(title).lfHeight, -29);
        }
        Close(dialog);
    });
}

TEST_F(AboutDialogTest, OkIsTheDefaultButtonFirstInTabOrderAndHasTheFocus) {
    Open([&](HWND dialog) {
        HWND ok = Control(dialog, AboutControlId::kCmdOK);
        EXPECT_EQ(GetDlgCtrlID(ok), IDOK);
        EXPECT_EQ(GetFocus(), ok);
        EXPECT_EQ(GetNextDlgTabItem(dialog, nullptr, FALSE), ok);
        EXPECT_EQ(GetNextDlgTabItem(dialog, ok, FALSE), ok) << "the only stop in the tab order";
        EXPECT_EQ(SendMessageW(dialog, DM_GETDEFID, 0, 0), MAKELRESULT(IDOK, DC_HASDEFID));
        Close(dialog);
    });
}

TEST_F(AboutDialogTest, EnterEscapeOkAndTheCloseBoxEachEndTheModalWait) {
    const struct {
        const char* what;
        std::function<void(HWND dialog, HWND ok)> press;
    } ways[] = {
        {"Enter right after opening",
         [](HWND, HWND) { PostMessageW(GetFocus(), WM_KEYDOWN, VK_RETURN, 0); }},
        {"Escape", [](HWND, HWND ok) { PostMessageW(ok, WM_KEYDOWN, VK_ESCAPE, 0); }},
        {"a click on OK", [](HWND, HWND ok) { PostMessageW(ok, BM_CLICK, 0, 0); }},
        {"the close box",
         [](HWND dialog, HWND) { PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.what);
        Open([&](HWND dialog) { way.press(dialog, Control(dialog, AboutControlId::kCmdOK)); });
    }
}

// The modal wait goes on delivering the owner's messages: a running motion timer keeps ticking.
TEST_F(AboutDialogTest, OwnersTimerKeepsTickingWhileItIsOpen) {
    int ticksAtClose = 0;
    Opening opening;
    opening.body = [&](HWND) {
        g_ownerTicks = 0;
        SetTimer(owner, kOwnerTimer, 20, nullptr);
    };
    opening.closeAfterMs = 400;
    opening.closeIsExpected = true;
    opening.atClose = [&] { ticksAtClose = g_ownerTicks; };
    Run(opening);
    KillTimer(owner, kOwnerTimer);
    EXPECT_GE(ticksAtClose, 5) << "in 400 ms at 20 ms";
}

TEST_F(AboutDialogTest, LabelsDrawLightTextOverTheBands) {
    const struct {
        AboutControlId id;
        COLORREF text;
    } labels[] = {
        {AboutControlId::kLblTitle, GetSysColor(COLOR_HIGHLIGHTTEXT)},
        {AboutControlId::kLblVersion, GetSysColor(COLOR_HIGHLIGHTTEXT)},
        {AboutControlId::kLbl00, GetSysColor(COLOR_HIGHLIGHTTEXT)},
        {AboutControlId::kLabel1, GetSysColor(COLOR_HIGHLIGHTTEXT)},
        {AboutControlId::kLblGoTo0, RGB(255, 255, 255)},
        {AboutControlId::kLblGoTo1, RGB(255, 255, 255)},
    };
    Open([&](HWND dialog) {
        for (const auto& label : labels) {
            SCOPED_TRACE(testing::Message() << "control " << static_cast<int>(label.id));
            HWND control = Control(dialog, label.id);
            const WindowDc dc(control);
            SetTextColor(dc.Get(), RGB(1, 2, 3));
            SetBkMode(dc.Get(), OPAQUE);
            SendMessageW(dialog, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc.Get()),
                         reinterpret_cast<LPARAM>(control));
            EXPECT_EQ(GetTextColor(dc.Get()), label.text);
            EXPECT_EQ(GetBkMode(dc.Get()), TRANSPARENT);
        }
        Close(dialog);
    });
}

TEST_F(AboutDialogTest, KeptImageHoldsTheBandsAndTheEtchedRule) {
    Open([&](HWND dialog) {
        const UINT dpi = GetDpiForWindow(dialog);
        const auto px = [dpi](LONG twips) { return TwipsToPixels(twips, dpi); };
        RECT client{};
        GetClientRect(dialog, &client);
        const Image kept = Read(frmAbout::FromHandle(dialog)->KeptImage());
        ASSERT_EQ(kept.width, client.right);
        ASSERT_EQ(kept.height, client.bottom);

        // Columns at both edges: the rule covers neither.
        for (int x : {0, kept.width - 1}) {
            SCOPED_TRACE(testing::Message() << "column " << x);
            EXPECT_EQ(kept.At(x, 0), RGB(0, 0, 100)) << "the top row";
            for (int y = 1; y < kept.height; ++y) {
                const COLORREF above = kept.At(x, y - 1);
                const COLORREF here = kept.At(x, y);
                ASSERT_EQ(GetRValue(here) | GetGValue(here), 0) << "row " << y;
                // One blue level lighter at every even row, until full blue.
                const int rise = BlueOf(above) < 255 && y % 2 == 0 ? 1 : 0;
                ASSERT_EQ(BlueOf(here), BlueOf(above) + rise) << "row " << y;
            }
        }
        // The bottom row's band: 240 rows at 96 DPI, 360 at 144 DPI (below the last band).
        const struct {
            int rows;
            int blue;
        } bottoms[] = {{240, 219}, {300, 249}, {360, 255}};
        bool known = false;
        for (const auto& bottom : bottoms) {
            if (bottom.rows == kept.height) {
                known = true;
                EXPECT_EQ(kept.At(0, kept.height - 1), RGB(0, 0, bottom.blue));
            }
        }
        EXPECT_TRUE(known) << kept.height << " rows";

        // The etched rule: gray one pixel high, white two pixels high just below it.
        const COLORREF gray = RGB(128, 128, 128);
        const COLORREF white = RGB(255, 255, 255);
        const int grayRow = px(2745);
        const int whiteRow = px(2760);
        EXPECT_EQ(kept.At(px(150), grayRow), gray);
        EXPECT_EQ(kept.At(px(4860) - 1, grayRow), gray);
        EXPECT_NE(kept.At(px(150) - 1, grayRow), gray) << "starts at 150 twips";
        EXPECT_NE(kept.At(px(4860), grayRow), gray) << "ends at 4860 twips";
        for (int row : {whiteRow, whiteRow + 1}) {
            EXPECT_EQ(kept.At(px(165), row), white);
            EXPECT_EQ(kept.At(px(4860) - 1, row), white);
        }
        EXPECT_NE(kept.At(px(165) - 1, whiteRow), white);
        EXPECT_NE(kept.At(px(165), whiteRow + 2), white) << "two pixels high";
        EXPECT_NE(kept.At(px(165), grayRow - 1), gray) << "one pixel high";
        Close(dialog);
    });
}

// Covering and uncovering: the dialog repaints from the kept image, not by drawing anew. A
// mark put into the kept image shows up on the screen after a full repaint, and everything
// outside the controls, and the edges of the transparent labels, match the image.
TEST_F(AboutDialogTest, RepaintsItselfFromTheKeptImage) {
    Open([&](HWND dialog) {
        HBITMAP keptBitmap = frmAbout::FromHandle(dialog)->KeptImage();
        const COLORREF mark = RGB(255, 0, 255);
        {
            const UniqueMemoryDc memory(CreateCompatibleDC(WindowDc(nullptr).Get()));
            const SelectedObject selected(memory.get(), keptBitmap);
            SetPixel(memory.get(), 3, 100, mark);
        }
        const Image kept = Read(keptBitmap);

        RedrawWindow(dialog, nullptr, nullptr,
                     RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        const Image shown = Capture(dialog);
        ASSERT_EQ(shown.width, kept.width);
        ASSERT_EQ(shown.height, kept.height);
        EXPECT_EQ(shown.At(3, 100), mark);

        std::vector<RECT> controls;
        for (const AboutControlLayout& entry : AboutControls()) {
            controls.push_back(RectIn(dialog, Control(dialog, entry.id)));
        }
        int differing = 0;
        for (int y = 0; y < kept.height; ++y) {
            for (int x = 0; x < kept.width; ++x) {
                bool covered = false;
                for (const RECT& rect : controls) {
                    covered = covered || PtInRect(&rect, POINT{x, y});
                }
                if (!covered && shown.At(x, y) != kept.At(x, y) && differing++ == 0) {
                    ADD_FAILURE() << "first difference at " << x << ", " << y;
                }
            }
        }
        EXPECT_EQ(differing, 0);

        // A label's own background is the image behind it: its right edge, where no text
        // reaches, shows the bands.
        for (AboutControlId id :
             {AboutControlId::kLblTitle, AboutControlId::kLblVersion, AboutControlId::kLbl00,
              AboutControlId::kLblGoTo0, AboutControlId::kLblGoTo1, AboutControlId::kLabel1}) {
            SCOPED_TRACE(testing::Message() << "control " << static_cast<int>(id));
            const RECT rect = RectIn(dialog, Control(dialog, id));
            int rowsDiffering = 0;
            for (int y = rect.top; y < rect.bottom; ++y) {
                rowsDiffering += shown.At(rect.right - 1, y) != kept.At(rect.right - 1, y) ? 1 : 0;
            }
            EXPECT_EQ(rowsDiffering, 0);
        }
        Close(dialog);
    });
}

TEST_F(AboutDialogTest, LinksShowTheHandAndOpenTheirTargetsLeavingTheDialogOpen) {
    // The hand as the program carries it: 32 x 32, the fingertip at (12, 1).
    const UniqueCursor hand(static_cast<HCURSOR>(LoadImageW(
        GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDC_LINK_HAND), IMAGE_CURSOR, 32, 32, 0)));
    ASSERT_NE(hand, nullptr);
    ICONINFO handInfo{};
    ASSERT_TRUE(GetIconInfo(hand.get(), &handInfo));
    EXPECT_FALSE(handInfo.fIcon);
    EXPECT_EQ(handInfo.xHotspot, 12u);
    EXPECT_EQ(handInfo.yHotspot, 1u);
    DeleteObject(handInfo.hbmMask);
    DeleteObject(handInfo.hbmColor);

    const struct {
        int16_t index;
        std::string target;
    } links[] = {
        {0, "mailto:pendrel@example.org"},
        {1, "https://pendrel.example.org/"},
    };
    Open([&](HWND dialog) {
        const auto setCursor = [dialog](HWND over) {
            return SendMessageW(dialog, WM_SETCURSOR, reinterpret_cast<WPARAM>(over),
                                MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        };
        // Over a plain label the pointer is the usual one.
        SetCursor(LoadCursorW(nullptr, IDC_ARROW));
        setCursor(Control(dialog, AboutControlId::kLbl00));
        HCURSOR plain = GetCursor();

        for (const auto& link : links) {
            SCOPED_TRACE(link.target);
            HWND control = Control(dialog, LinkControl(link.index));
            EXPECT_TRUE(setCursor(control));
            HCURSOR shown = GetCursor();
            EXPECT_NE(shown, plain);
            ICONINFO info{};
            ASSERT_TRUE(GetIconInfo(shown, &info));
            BITMAP mask{};
            GetObjectW(info.hbmMask, sizeof(mask), &mask);
            const int size = mask.bmWidth;  // square
            // Loaded at the pointer size of the DPI, the hot spot scaled with it.
            EXPECT_EQ(info.xHotspot, static_cast<DWORD>(12 * size / 32));
            EXPECT_EQ(info.yHotspot, static_cast<DWORD>(1 * size / 32));
            DeleteObject(info.hbmMask);
            DeleteObject(info.hbmColor);

            shell.browsed.clear();
            SendMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
            SendMessageW(control, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
            ASSERT_EQ(shell.browsed.size(), 1u);
            EXPECT_EQ(shell.browsed[0].first, static_cast<WindowHandle>(dialog));
            EXPECT_EQ(shell.browsed[0].second, link.target);
            EXPECT_TRUE(IsWindowVisible(dialog)) << "the dialog stays open";
        }
        // The shell's error text is dropped: no box appears before the dialog is closed.
        Opening& opening = *g_opening;
        opening.closeAt = GetTickCount64() + 300;
        opening.closeIsExpected = true;
    });
}

// On another monitor's DPI the dialog lays itself out and draws its background again.
TEST_F(AboutDialogTest, FollowsAChangeOfDpi) {
    Open([&](HWND dialog) {
        const UINT dpi = GetDpiForWindow(dialog) == 144 ? USER_DEFAULT_SCREEN_DPI : 144;
        const auto px = [dpi](LONG twips) { return TwipsToPixels(twips, dpi); };
        RECT suggested{};
        GetWindowRect(dialog, &suggested);
        SendMessageW(dialog, WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                     reinterpret_cast<LPARAM>(&suggested));

        HWND title = Control(dialog, AboutControlId::kLblTitle);
        const RECT rect = RectIn(dialog, title);
        EXPECT_EQ(rect.left, px(1080));
        EXPECT_EQ(rect.top, px(240));
        EXPECT_EQ(rect.right - rect.left, px(3405));
        const auto font = reinterpret_cast<HFONT>(SendMessageW(title, WM_GETFONT, 0, 0));
        EXPECT_EQ(FontOf(font).lfHeight, -MulDiv(2175, static_cast<int>(dpi), 7200));

        RECT client{};
        GetClientRect(dialog, &client);
        const Image kept = Read(frmAbout::FromHandle(dialog)->KeptImage());
        EXPECT_EQ(kept.width, client.right);
        ASSERT_EQ(kept.height, client.bottom);
        EXPECT_EQ(kept.At(0, 0), RGB(0, 0, 100));
        EXPECT_EQ(BlueOf(kept.At(0, kept.height - 1)), std::min(255, 100 + (kept.height - 1) / 2));
        Close(dialog);
    });
}

// The window contract the Linux dialog keeps too (tests/common/about_view_cases.h), read
// back through the Win32 calls.
class Win32AboutProbe final : public about_view_cases::AboutProbe {
public:
    Win32AboutProbe(frmAbout& view, HWND dialog, HWND owner)
        : m_view(view), m_dialog(dialog), m_owner(owner) {}

    std::optional<about_view_cases::ControlSeen> Control(AboutControlId id) override {
        HWND control = m_view.Control(id);
        if (!control || !IsWindow(control)) {
            return std::nullopt;
        }
        about_view_cases::ControlSeen seen{};
        const DWORD style = StyleOf(control);
        const bool button = ClassOf(control) == L"Button";
        const bool picture = !button && (style & SS_TYPEMASK) == SS_ICON;
        seen.kind = button    ? AboutControlKind::kButton
                    : picture ? AboutControlKind::kPicture
                              : AboutControlKind::kLabel;
        seen.text = picture ? std::string() : Narrow(Text(control));
        const RECT rect = RectIn(m_dialog, control);
        seen.rect = {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
        seen.align =
            button ? ((style & BS_CENTER) == BS_LEFT ? AboutAlign::kLeft : AboutAlign::kCentre)
                   : ((style & SS_TYPEMASK) == SS_CENTER ? AboutAlign::kCentre : AboutAlign::kLeft);
        if (!button && !picture) {
            const WindowDc dc(control);
            SetTextColor(dc.Get(), RGB(1, 2, 3));
            SendMessageW(m_dialog, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc.Get()),
                         reinterpret_cast<LPARAM>(control));
            const COLORREF text = GetTextColor(dc.Get());
            if (text != RGB(1, 2, 3)) {
                seen.textColour = Rgb{GetRValue(text), GetGValue(text), GetBValue(text)};
            }
        }
        seen.wraps = button ? (style & BS_MULTILINE) != 0
                            : !picture && (style & SS_ENDELLIPSIS) == 0 &&
                                  (style & SS_TYPEMASK) != SS_LEFTNOWORDWRAP;
        seen.border = (style & WS_BORDER) != 0;
        seen.hand = ShowsTheHand(control);
        seen.tabStop = (style & WS_TABSTOP) != 0;
        seen.isDefault = button && (style & BS_TYPEMASK) == BS_DEFPUSHBUTTON &&
                         SendMessageW(m_dialog, DM_GETDEFID, 0, 0) ==
                             MAKELRESULT(GetDlgCtrlID(control), DC_HASDEFID);
        if (picture) {
            const auto icon = reinterpret_cast<HICON>(SendMessageW(control, STM_GETICON, 0, 0));
            ICONINFO info{};
            if (icon && GetIconInfo(icon, &info)) {
                BITMAP image{};
                GetObjectW(info.hbmColor, sizeof(image), &image);
                seen.picturePixels = image.bmWidth;
                DeleteObject(info.hbmMask);
                DeleteObject(info.hbmColor);
            }
            return seen;
        }
        const auto font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
        const LOGFONTW actual = FontOf(font);
        const UniqueFont message = CreateMessageFont(GetDpiForWindow(m_dialog));
        const LOGFONTW standard = FontOf(message.get());
        seen.defaultFont = font && std::wstring_view(actual.lfFaceName) == standard.lfFaceName &&
                           actual.lfHeight == standard.lfHeight;
        seen.fontPixels = std::abs(actual.lfHeight);
        seen.bold = actual.lfWeight >= FW_BOLD;
        seen.underline = actual.lfUnderline != 0;
        return seen;
    }

    std::string Caption() override { return Narrow(Text(m_dialog)); }
    PixelRect Client() override {
        RECT client{};
        GetClientRect(m_dialog, &client);
        return {0, 0, client.right, client.bottom};
    }
    Rect Frame() override { return WindowFrame(m_dialog); }
    Rect OwnerFrame() override { return WindowFrame(m_owner); }
    Rect WorkArea() override {
        RECT area{};
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
        return {area.left, area.top, area.right, area.bottom};
    }
    WindowHandle Handle() override { return m_dialog; }
    Rgb HighlightText() override {
        const COLORREF colour = GetSysColor(COLOR_HIGHLIGHTTEXT);
        return {GetRValue(colour), GetGValue(colour), GetBValue(colour)};
    }
    double DeviceRatio() override { return 1.0; }
    about_view_cases::Picture Kept() override { return ToPicture(Read(m_view.KeptImage())); }
    about_view_cases::Picture Shown() override {
        RedrawWindow(m_dialog, nullptr, nullptr,
                     RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        return ToPicture(Capture(m_dialog));
    }
    std::optional<AboutControlId> Focused() override {
        HWND focus = GetFocus();
        for (size_t slot = 0; slot < kAboutControlCount; ++slot) {
            const auto id = static_cast<AboutControlId>(slot);
            if (focus && m_view.Control(id) == focus) {
                return id;
            }
        }
        return std::nullopt;
    }

    void Give(about_view_cases::Input input, AboutControlId on) override {
        using about_view_cases::Input;
        HWND control = m_view.Control(on);
        switch (input) {
            case Input::kClick:
                SendMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
                SendMessageW(control, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
                break;
            case Input::kPressThenReleaseOutside:
                SendMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
                SendMessageW(control, WM_LBUTTONUP, 0, MAKELPARAM(-5, -5));
                break;
            case Input::kEnter:
            case Input::kEscape: {
                const WPARAM key = input == Input::kEnter ? VK_RETURN : VK_ESCAPE;
                HWND focus = GetFocus() ? GetFocus() : m_dialog;
                PostMessageW(focus, WM_KEYDOWN, key, 0);
                PostMessageW(focus, WM_KEYUP, key, 0);
                Deliver();
                break;
            }
            case Input::kCloseBox:
                SendMessageW(m_dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
                break;
        }
        if (GetCapture() == control) {
            ReleaseCapture();
        }
    }
    bool IsOpen() override { return IsWindow(m_dialog) && IsWindowVisible(m_dialog); }

private:
    static Rect WindowFrame(HWND window) {
        RECT frame{};
        GetWindowRect(window, &frame);
        return {frame.left, frame.top, frame.right, frame.bottom};
    }

    static about_view_cases::Picture ToPicture(const Image& image) {
        about_view_cases::Picture picture{image.width, image.height, {}};
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < image.width; ++x) {
                const COLORREF c = image.At(x, y);
                picture.pixels.push_back({GetRValue(c), GetGValue(c), GetBValue(c)});
            }
        }
        return picture;
    }

    // Over a control, the window sets the hand: the program's picture at the pointer size of
    // the DPI, its hot spot at the fingertip.
    bool ShowsTheHand(HWND control) {
        SetCursor(LoadCursorW(nullptr, IDC_ARROW));
        const HCURSOR arrow = GetCursor();
        if (!SendMessageW(m_dialog, WM_SETCURSOR, reinterpret_cast<WPARAM>(control),
                          MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)) ||
            GetCursor() == arrow) {
            return false;
        }
        ICONINFO info{};
        if (!GetIconInfo(GetCursor(), &info)) {
            return false;
        }
        BITMAP mask{};
        GetObjectW(info.hbmMask, sizeof(mask), &mask);
        const int size = mask.bmWidth;
        DeleteObject(info.hbmMask);
        DeleteObject(info.hbmColor);
        return !info.fIcon && info.xHotspot == static_cast<DWORD>(12 * size / 32) &&
               info.yHotspot == static_cast<DWORD>(1 * size / 32);
    }

    // The posted input as the modal wait hands it on: the window's own routing first.
    void Deliver() {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (!m_view.PreTranslateMessage(message)) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
        }
    }

    frmAbout& m_view;
    HWND m_dialog;
    HWND m_owner;
};

class Win32AboutHarness final : public about_view_cases::AboutHarness {
public:
    using RunOpening = std::function<void(Opening&, const std::function<void()>&)>;
    Win32AboutHarness(HWND owner, RunOpening run) : m_owner(owner), m_run(std::move(run)) {}

    void Open(const std::function<void(AboutView&)>& load,
              const std::function<void(AboutView&, about_view_cases::ContractForm&,
                                       about_view_cases::AboutProbe&)>& inside) override {
        frmAbout view(GetModuleHandleW(nullptr));
        about_view_cases::ContractForm form(view, load);
        Opening opening;
        opening.body = [&](HWND dialog) {
            Win32AboutProbe probe(view, dialog, m_owner);
            inside(view, form, probe);
        };
        m_run(opening, [&] { view.ShowModal(m_owner, form); });
    }

private:
    HWND m_owner;
    RunOpening m_run;
};

TEST_F(AboutDialogTest, KeepsTheAboutWindowContract) {
    Win32AboutHarness harness(owner, [this](Opening& opening, const std::function<void()>& modal) {
        Run(opening, modal);
    });
    about_view_cases::RunAboutViewCases(harness);
}

}  // namespace
}  // namespace pendrel
