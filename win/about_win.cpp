#include "win/about_win.h"

#include <commctrl.h>
#include <windowsx.h>

#include <string>
#include <utility>

#include "core/about_form.h"
#include "win/dpi_win.h"
#include "win/resource_ids.h"
#include "win/text_win.h"

namespace pendrel {
namespace {

// A fixed dialog frame with a close box and neither minimize nor maximize box. Owned by the
// main window, so it stays out of the taskbar.
constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;
constexpr DWORD kExStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;

UniqueFont CreateScreenFont(const ScreenFont& font) {
    LOGFONTW logFont{};
    logFont.lfHeight = -font.pixels;  // the character height, as points are measured
    logFont.lfWeight = font.bold ? FW_BOLD : FW_NORMAL;
    logFont.lfUnderline = font.underline ? TRUE : FALSE;
    logFont.lfCharSet = font.charset;
    // The first family is Windows' own; the font mapper takes it from there.
    Widen(font.families.front()).copy(logFont.lfFaceName, LF_FACESIZE - 1);
    return UniqueFont(CreateFontIndirectW(&logFont));
}

void FillSolid(HDC dc, const RECT& area, COLORREF colour) {
    SetDCBrushColor(dc, colour);
    FillRect(dc, &area, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
}

constexpr UINT_PTR kClickSubclass = 1;

// A control that takes clicks counts one as a button does: pressed, and let go over it. A
// static control would report the press alone.
LRESULT CALLBACK ClickOnRelease(HWND control, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                DWORD_PTR) {
    switch (message) {
        case WM_LBUTTONDOWN:
            SetCapture(control);
            return 0;
        case WM_LBUTTONDBLCLK:
            return 0;  // the second press of a double click is no new click
        case WM_LBUTTONUP: {
            if (GetCapture() != control) {
                return 0;
            }
            ReleaseCapture();
            RECT client{};
            GetClientRect(control, &client);
            if (PtInRect(&client, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)})) {
                SendMessageW(GetParent(control), WM_COMMAND,
                             MAKEWPARAM(GetDlgCtrlID(control), STN_CLICKED),
                             reinterpret_cast<LPARAM>(control));
            }
            return 0;
        }
        case WM_NCDESTROY:
            RemoveWindowSubclass(control, &ClickOnRelease, kClickSubclass);
            break;
        default:
            break;
    }
    return DefSubclassProc(control, message, wParam, lParam);
}

Rect ToRect(const RECT& rect) {
    return Rect{rect.left, rect.top, rect.right, rect.bottom};
}

DWORD ControlStyle(const AboutControlLook& look) {
    DWORD style =
        WS_CHILD | WS_VISIBLE | (look.tabStop ? WS_TABSTOP : 0) | (look.border ? WS_BORDER : 0);
    switch (look.kind) {
        case AboutControlKind::kButton:
            return style | (look.isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
        case AboutControlKind::kPicture:
            return style | SS_ICON | SS_REALSIZECONTROL;
        case AboutControlKind::kLabel:
        case AboutControlKind::kLink:
            break;
    }
    style |= (look.align == AboutAlign::kCentre ? SS_CENTER : SS_LEFT) | SS_NOPREFIX;
    // A static control breaks its text into lines unless it is to end in an ellipsis, which
    // keeps it on one.
    style |= look.wrap ? 0 : SS_ENDELLIPSIS;
    return style | (look.kind == AboutControlKind::kLink ? SS_NOTIFY : 0);
}

}  // namespace

void ShowAboutDialog(HINSTANCE instance, HWND owner, clsFileExe* linkOpener) {
    frmAbout view(instance);
    AboutForm form(view, linkOpener);
    view.ShowModal(owner, form);
}

frmAbout::~frmAbout() {
    Destroy();
}

void frmAbout::ShowModal(HWND owner, AboutEvents& events) {
    m_events = &events;
    // Made where the owner is, so that it starts at the DPI of the owner's monitor.
    POINT at{};
    if (RECT ownerFrame{}; owner && GetWindowRect(owner, &ownerFrame)) {
        at = POINT{ownerFrame.left, ownerFrame.top};
    }
    if (Create(kClassName, nullptr, L"", kStyle, kExStyle, at, owner)) {
        RunModal();
    }
}

frmAbout* frmAbout::FromHandle(HWND dialog) {
    return static_cast<frmAbout*>(Bound(dialog, kClassName));
}

LRESULT frmAbout::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            m_events->Form_Load();
            return 0;
        case WM_ERASEBKGND: {
            RECT client{};
            GetClientRect(Window(), &client);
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
            // Drawn as the default button; the keys themselves go to the form.
            for (size_t slot = 0; slot < kAboutControlCount; ++slot) {
                if (m_controls[slot] && m_looks[slot].isDefault) {
                    return MAKELRESULT(GetDlgCtrlID(m_controls[slot]), DC_HASDEFID);
                }
            }
            return 0;
        case WM_CLOSE:
            // The close box and Alt+F4: the form decides.
            m_events->QueryUnload();
            return 0;
        default:
            break;
    }
    return Win32Window::HandleMessage(message, wParam, lParam);
}

bool frmAbout::PreTranslateMessage(MSG& message) {
    if (message.message == WM_KEYDOWN &&
        (message.wParam == VK_RETURN || message.wParam == VK_ESCAPE) &&
        (message.hwnd == Window() || IsChild(Window(), message.hwnd))) {
        m_events->KeyPressed(message.wParam == VK_RETURN ? DialogKey::kEnter : DialogKey::kEscape);
        return true;
    }
    return Win32Window::PreTranslateMessage(message);
}

// A new DPI: the form lays the dialog out again.
void frmAbout::Layout() {
    m_events->DpiChanged();
}

void frmAbout::SetCaption(std::string_view caption) {
    SetWindowTextW(Window(), Widen(caption).c_str());
}

void frmAbout::CreateControl(const AboutControlLook& look) {
    const bool button = look.kind == AboutControlKind::kButton;
    // The default button carries the dialog manager's IDOK, as every dialog's does.
    const int id = look.isDefault ? IDOK : kControlIdBase + static_cast<int>(look.id);
    const std::wstring text = Widen(look.text);
    HWND control = CreateWindowExW(
        0, button ? WC_BUTTONW : WC_STATICW, text.c_str(), ControlStyle(look), 0, 0, 0, 0, Window(),
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), m_instance, nullptr);
    m_controls[Slot(look.id)] = control;
    m_looks[Slot(look.id)] = look;
    if (look.kind == AboutControlKind::kLink) {
        SetWindowSubclass(control, &ClickOnRelease, kClickSubclass, 0);
    }
    if (look.kind == AboutControlKind::kPicture) {
        UniqueIcon& picture = m_pictures[Slot(look.id)];
        picture.reset(
            static_cast<HICON>(LoadImageW(m_instance, MAKEINTRESOURCEW(IDI_PENDREL), IMAGE_ICON,
                                          look.picturePixels, look.picturePixels, 0)));
        SendMessageW(control, STM_SETICON, reinterpret_cast<WPARAM>(picture.get()), 0);
    }
    if (look.pointer == AboutPointer::kHand && !m_hand) {
        const UINT dpi = Win32Window::Dpi();
        m_hand.reset(
            static_cast<HCURSOR>(LoadImageW(m_instance, MAKEINTRESOURCEW(IDC_LINK_HAND),
                                            IMAGE_CURSOR, GetSystemMetricsForDpi(SM_CXCURSOR, dpi),
                                            GetSystemMetricsForDpi(SM_CYCURSOR, dpi), 0)));
    }
}

void frmAbout::PlaceControls(std::span<const AboutPlacement> placements) {
    UniqueFont defaultFont = CreateMessageFont(Win32Window::Dpi());
    std::array<UniqueFont, kAboutControlCount> fonts;
    for (const AboutPlacement& placement : placements) {
        HWND control = Control(placement.id);
        if (m_looks[Slot(placement.id)].kind != AboutControlKind::kPicture) {
            UniqueFont& own = fonts[Slot(placement.id)];
            if (!placement.font.families.empty()) {
                own = CreateScreenFont(placement.font);
            }
            HFONT font = own ? own.get() : defaultFont.get();
            SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        }
        MoveWindow(control, placement.rect.left, placement.rect.top, placement.rect.width,
                   placement.rect.height, FALSE);
    }
    // The controls hold the new fonts now; the old ones can go.
    m_defaultFont = std::move(defaultFont);
    m_fonts = std::move(fonts);
}

void frmAbout::SetClientSize(int32_t width, int32_t height) {
    RECT frame{};
    GetWindowRect(Window(), &frame);
    RECT wanted{0, 0, width, height};
    AdjustWindowRectExForDpi(&wanted, kStyle, FALSE, kExStyle, Win32Window::Dpi());
    SetWindowPos(Window(), nullptr, frame.left, frame.top, wanted.right - wanted.left,
                 wanted.bottom - wanted.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

AboutCanvas frmAbout::Canvas() const {
    RECT client{};
    GetClientRect(Window(), &client);
    return AboutCanvas{client.right, client.bottom, Dpi()};
}

// Drawn into an image of the client's size that the dialog keeps and paints itself from:
// uncovering it shows the picture again without drawing it anew.
void frmAbout::KeepBackground(const AboutCanvas& canvas, std::span<const FilledRect> picture) {
    const WindowDc screen(nullptr);
    m_keptImage.reset(CreateCompatibleBitmap(screen.Get(), canvas.width, canvas.height));
    {
        const UniqueMemoryDc image(CreateCompatibleDC(screen.Get()));
        const SelectedObject kept(image.get(), m_keptImage.get());
        for (const FilledRect& fill : picture) {
            FillSolid(image.get(), RECT{fill.left, fill.top, fill.right, fill.bottom},
                      RGB(fill.colour.red, fill.colour.green, fill.colour.blue));
        }
    }
    // What the labels paint behind their text: the same picture.
    m_backgroundBrush.reset(CreatePatternBrush(m_keptImage.get()));
    InvalidateRect(Window(), nullptr, TRUE);
}

std::optional<Rect> frmAbout::OwnerFrame() const {
    HWND owner = GetWindow(Window(), GW_OWNER);
    RECT frame{};
    if (!owner || !IsWindowVisible(owner) || IsIconic(owner) || !GetWindowRect(owner, &frame)) {
        return std::nullopt;
    }
    return ToRect(frame);
}

Rect frmAbout::WorkArea() const {
    HWND owner = GetWindow(Window(), GW_OWNER);
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    GetMonitorInfoW(MonitorFromWindow(owner ? owner : Window(), MONITOR_DEFAULTTOPRIMARY), &info);
    return ToRect(info.rcWork);
}

Rect frmAbout::Frame() const {
    RECT frame{};
    GetWindowRect(Window(), &frame);
    return ToRect(frame);
}

void frmAbout::MoveFrameTo(Point topLeft) {
    SetWindowPos(Window(), nullptr, topLeft.x, topLeft.y, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Given when the window is activated, the first time too.
void frmAbout::SetFocus(AboutControlId control) {
    m_focus = Control(control);
    RememberFocus(m_focus);
}

void frmAbout::Paint(HDC dc, const RECT& area) const {
    const UniqueMemoryDc image(CreateCompatibleDC(dc));
    const SelectedObject kept(image.get(), m_keptImage.get());
    BitBlt(dc, area.left, area.top, area.right - area.left, area.bottom - area.top, image.get(),
           area.left, area.top, SRCCOPY);
}

void frmAbout::OnPaint() {
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(Window(), &paint);
    Paint(dc, paint.rcPaint);
    EndPaint(Window(), &paint);
}

// Every label is transparent: it fills its background with the part of the kept image that
// lies behind it, so it looks right however much of it is repainted, and draws its text in
// its colour.
HBRUSH frmAbout::OnCtlColorStatic(HDC dc, HWND control) {
    const AboutControlLook* look = LookOf(control);
    if (!look || look->colour == AboutColour::kToolkit) {
        return nullptr;
    }
    SetTextColor(dc, look->colour == AboutColour::kWhite ? RGB(255, 255, 255)
                                                         : GetSysColor(COLOR_HIGHLIGHTTEXT));
    SetBkMode(dc, TRANSPARENT);
    POINT origin{};
    MapWindowPoints(control, Window(), &origin, 1);
    SetBrushOrgEx(dc, -origin.x, -origin.y, nullptr);
    return m_backgroundBrush.get();
}

bool frmAbout::OnSetCursor(HWND control) {
    const AboutControlLook* look = LookOf(control);
    if (!look || look->pointer != AboutPointer::kHand || !m_hand) {
        return false;
    }
    SetCursor(m_hand.get());
    return true;
}

void frmAbout::OnCommand(WORD id, WORD code, HWND control) {
    if (const AboutControlLook* look = LookOf(control)) {
        const bool clicked = look->kind == AboutControlKind::kButton ? code == BN_CLICKED
                             : look->kind == AboutControlKind::kLink ? code == STN_CLICKED
                                                                     : false;
        if (clicked) {
            m_events->Clicked(look->id);
        }
    } else if (id == IDCANCEL) {
        m_events->KeyPressed(DialogKey::kEscape);
    } else if (id == IDOK) {
        m_events->KeyPressed(DialogKey::kEnter);
    }
}

const AboutControlLook* frmAbout::LookOf(HWND control) const {
    for (size_t slot = 0; slot < kAboutControlCount; ++slot) {
        if (control && m_controls[slot] == control) {
            return &m_looks[slot];
        }
    }
    return nullptr;
}

}  // namespace pendrel
