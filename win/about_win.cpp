#include "win/about_win.h"

#include <commctrl.h>

#include <string>
#include <utility>

#include "core/about_bands.h"
#include "core/globals.h"
#include "win/dpi_win.h"
#include "win/resource_ids.h"
#include "win/text_win.h"

namespace pendrel {
namespace {

// A fixed dialog frame with a close box and neither minimize nor maximize box. Owned by the
// main window, so it stays out of the taskbar.
constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;
constexpr DWORD kExStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
constexpr int kPictureSize = 32;
constexpr int kPointsPerInch = 72;

UniqueFont CreateChosenFont(const FontChoice& choice, UINT dpi) {
    LOGFONTW logFont{};
    logFont.lfHeight = -MulDiv(choice.centipoints, static_cast<int>(dpi), kPointsPerInch * 100);
    logFont.lfWeight = choice.bold ? FW_BOLD : FW_NORMAL;
    logFont.lfUnderline = choice.underline ? TRUE : FALSE;
    logFont.lfCharSet = choice.charset;
    // The first family is Windows' own; the font mapper takes it from there.
    Widen(choice.families.front()).copy(logFont.lfFaceName, LF_FACESIZE - 1);
    return UniqueFont(CreateFontIndirectW(&logFont));
}

void FillSolid(HDC dc, const RECT& area, COLORREF colour) {
    SetDCBrushColor(dc, colour);
    FillRect(dc, &area, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
}

}  // namespace

void ShowAboutDialog(HINSTANCE instance, HWND owner) {
    frmAbout dialog(instance);
    dialog.ShowModal(owner);
}

frmAbout::~frmAbout() {
    Destroy();
}

void frmAbout::ShowModal(HWND owner) {
    // Made where the owner is, so that it starts at the DPI of the owner's monitor.
    POINT at{};
    if (RECT ownerFrame{}; owner && GetWindowRect(owner, &ownerFrame)) {
        at = POINT{ownerFrame.left, ownerFrame.top};
    }
    const std::wstring caption = Widen(kAboutCaption);
    if (Create(kClassName, nullptr, caption.c_str(), kStyle, kExStyle, at, owner)) {
        RunModal();
    }
}

frmAbout* frmAbout::FromHandle(HWND dialog) {
    return static_cast<frmAbout*>(Bound(dialog, kClassName));
}

LRESULT frmAbout::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            Form_Load();
            return 0;
        case WM_ERASEBKGND: {
            RECT client{};
            GetClientRect(Handle(), &client);
            Paint(reinterpret_cast<HDC>(wParam), client);
            return TRUE;
        }
        case WM_PAINT:
            OnPaint();
            return 0;
        case WM_CTLCOLORSTATIC:
            if (HBRUSH brush = OnCtlColorStatic(reinterpret_cast<HDC>(wParam),
                                                reinterpret_cast<HWND>(lParam))) {
                return reinterpret_cast<LRESULT>(brush);
            }
            break;
        case WM_SETCURSOR:
            if (OnSetCursor(reinterpret_cast<HWND>(wParam))) {
                return TRUE;
            }
            break;
        case WM_COMMAND:
            OnCommand(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
            return 0;
        case DM_GETDEFID:
            // OK is the default button: Enter presses it wherever the focus is.
            return MAKELRESULT(IDOK, DC_HASDEFID);
        case WM_CLOSE:
            // The close box and Alt+F4 end it as Esc does.
            cmdOK_Click();
            return 0;
        default:
            break;
    }
    return Win32Window::HandleMessage(message, wParam, lParam);
}

// Loading: the picture and pointer, the controls at the window's DPI, the background drawn
// once into the kept image, then the place over the owner; the focus goes to OK when the
// window is activated.
void frmAbout::Form_Load() {
    m_picture.reset(static_cast<HICON>(LoadImageW(m_instance, MAKEINTRESOURCEW(IDI_PENDREL),
                                                  IMAGE_ICON, kPictureSize, kPictureSize, 0)));
    m_linkHand.reset(
        static_cast<HCURSOR>(LoadImageW(m_instance, MAKEINTRESOURCEW(IDC_LINK_HAND), IMAGE_CURSOR,
                                        GetSystemMetricsForDpi(SM_CXCURSOR, Dpi()),
                                        GetSystemMetricsForDpi(SM_CYCURSOR, Dpi()), 0)));

    CreateControls();
    Layout();
    CentreOn(OwnerRect());
    RememberFocus(Control(AboutControlId::kCmdOK));
}

void frmAbout::CreateControls() {
    for (const AboutControlLayout& entry : AboutControls()) {
        const wchar_t* windowClass = WC_STATICW;
        DWORD style = WS_CHILD | WS_VISIBLE;
        int id = kControlIdBase + static_cast<int>(entry.id);
        switch (entry.kind) {
            case AboutControlKind::kButton:
                windowClass = WC_BUTTONW;
                style |= WS_TABSTOP | BS_DEFPUSHBUTTON;
                id = IDOK;  // Enter and Esc both end up here
                break;
            case AboutControlKind::kPicture:
                style |= SS_ICON | SS_REALSIZECONTROL | WS_BORDER;
                break;
            case AboutControlKind::kLabel:
                style |= SS_LEFT | SS_NOPREFIX;
                break;
            case AboutControlKind::kLink:
                style |= SS_CENTER | SS_NOPREFIX | SS_NOTIFY;
                break;
        }
        const std::wstring text = Widen(entry.text);
        m_controls[Slot(entry.id)] =
            CreateWindowExW(0, windowClass, text.c_str(), style, 0, 0, 0, 0, Handle(),
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), m_instance, nullptr);
    }
    SendMessageW(Control(AboutControlId::kImage1), STM_SETICON,
                 reinterpret_cast<WPARAM>(m_picture.get()), 0);
}

// Places and fonts for the current DPI, the window around a client of the form's size, and
// the background for that size.
void frmAbout::Layout() {
    const UINT dpi = Dpi();
    UniqueFont defaultFont = CreateMessageFont(dpi);
    std::array<UniqueFont, kAboutControlCount> fonts;
    for (const AboutControlLayout& entry : AboutControls()) {
        HWND control = Control(entry.id);
        if (entry.kind != AboutControlKind::kPicture) {
            UniqueFont& own = fonts[Slot(entry.id)];
            if (!entry.font.families.empty()) {
                own = CreateChosenFont(entry.font, dpi);
            }
            HFONT font = own ? own.get() : defaultFont.get();
            SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        }
        MoveWindow(control, TwipsToPixels(entry.rect.left, dpi), TwipsToPixels(entry.rect.top, dpi),
                   TwipsToPixels(entry.rect.width, dpi), TwipsToPixels(entry.rect.height, dpi),
                   FALSE);
    }
    // The controls hold the new fonts now; the old ones can go.
    m_defaultFont = std::move(defaultFont);
    m_fonts = std::move(fonts);

    RECT frame{};
    GetWindowRect(Handle(), &frame);
    SizeWindowForClient(Handle(), kAboutClientWidthTwips, kAboutClientHeightTwips, dpi, frame.left,
                        frame.top);
    RECT client{};
    GetClientRect(Handle(), &client);
    DrawBackground(client.right, client.bottom);
    InvalidateRect(Handle(), nullptr, TRUE);
}

// The bands, then the etched rule, into an image of the client's size that the dialog keeps
// and paints itself from: uncovering it shows the picture again without drawing it anew.
void frmAbout::DrawBackground(int width, int height) {
    const WindowDc screen(nullptr);
    m_keptImage.reset(CreateCompatibleBitmap(screen.Get(), width, height));
    {
        const UniqueMemoryDc canvas(CreateCompatibleDC(screen.Get()));
        const SelectedObject image(canvas.get(), m_keptImage.get());
        for (const FilledRect& fill : AboutBackground(width, height, static_cast<int>(Dpi()))) {
            FillSolid(canvas.get(), RECT{fill.left, fill.top, fill.right, fill.bottom},
                      RGB(fill.colour.red, fill.colour.green, fill.colour.blue));
        }
    }
    // What the labels paint behind their text: the same picture.
    m_backgroundBrush.reset(CreatePatternBrush(m_keptImage.get()));
}

void frmAbout::Paint(HDC dc, const RECT& area) const {
    const UniqueMemoryDc image(CreateCompatibleDC(dc));
    const SelectedObject kept(image.get(), m_keptImage.get());
    BitBlt(dc, area.left, area.top, area.right - area.left, area.bottom - area.top, image.get(),
           area.left, area.top, SRCCOPY);
}

void frmAbout::OnPaint() {
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(Handle(), &paint);
    Paint(dc, paint.rcPaint);
    EndPaint(Handle(), &paint);
}

// Every label is transparent: it fills its background with the part of the kept image that
// lies behind it, so it looks right however much of it is repainted, and draws light text.
HBRUSH frmAbout::OnCtlColorStatic(HDC dc, HWND control) {
    for (const AboutControlLayout& entry : AboutControls()) {
        if (Control(entry.id) != control) {
            continue;
        }
        SetTextColor(dc, entry.kind == AboutControlKind::kLink ? RGB(255, 255, 255)
                                                               : GetSysColor(COLOR_HIGHLIGHTTEXT));
        SetBkMode(dc, TRANSPARENT);
        POINT origin{};
        MapWindowPoints(control, Handle(), &origin, 1);
        SetBrushOrgEx(dc, -origin.x, -origin.y, nullptr);
        return m_backgroundBrush.get();
    }
    return nullptr;
}

bool frmAbout::OnSetCursor(HWND control) {
    if (!m_linkHand || (control != Control(LinkControl(0)) && control != Control(LinkControl(1)))) {
        return false;
    }
    SetCursor(m_linkHand.get());
    return true;
}

void frmAbout::OnCommand(WORD id, WORD code, HWND control) {
    if (id == IDOK || id == IDCANCEL) {
        cmdOK_Click();
        return;
    }
    if (code != STN_CLICKED) {
        return;
    }
    for (int16_t index : {int16_t{0}, int16_t{1}}) {
        if (control == Control(LinkControl(index))) {
            lblGoTo_Click(index);
        }
    }
}

void frmAbout::lblGoTo_Click(int16_t index) {
    const std::string_view target = AboutLinkTarget(index);
    if (target.empty() || !g_objFileExe) {
        return;
    }
    // Whether the shell found a mail program or browser is not shown: the dialog stays as it is.
    static_cast<void>(g_objFileExe->F_OpenBrowser(Handle(), target));
}

void frmAbout::cmdOK_Click() {
    EndModal();
}

}  // namespace pendrel
