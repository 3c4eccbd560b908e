#include "help/about_win.h"

#include <commctrl.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "app/globals.h"
#include "help/about_bands.h"
#include "platform/dpi_win.h"
#include "platform/text_win.h"
#include "resources/resource_ids.h"

namespace pendrel {
namespace {

// A fixed dialog frame with a close box and neither minimize nor maximize box. Owned by the
// main window, so it stays out of the taskbar.
constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
constexpr int kPictureSize = 32;
constexpr int kPointsPerInch = 72;

// A dialog template without controls: the controls are made at loading, from the layout
// table, at the dialog's DPI. Its size is set then too.
std::vector<WORD> DialogTemplate() {
    DLGTEMPLATE header{};
    header.style = kStyle;
    std::vector<WORD> words(sizeof(header) / sizeof(WORD));
    std::memcpy(words.data(), &header, sizeof(header));
    words.push_back(0);  // no menu
    words.push_back(0);  // the standard dialog class
    for (wchar_t c : Widen(kAboutCaption)) {
        words.push_back(static_cast<WORD>(c));
    }
    words.push_back(0);
    return words;
}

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

// A memory DC with a bitmap selected into it, put back when it goes.
class BitmapDc {
public:
    BitmapDc(HDC reference, HBITMAP bitmap)
        : m_dc(CreateCompatibleDC(reference)),
          m_previous(m_dc ? SelectObject(m_dc.get(), bitmap) : nullptr) {}
    ~BitmapDc() {
        if (m_dc) {
            SelectObject(m_dc.get(), m_previous);
        }
    }
    BitmapDc(const BitmapDc&) = delete;
    BitmapDc& operator=(const BitmapDc&) = delete;

    HDC Get() const { return m_dc.get(); }

private:
    UniqueMemoryDc m_dc;
    HGDIOBJ m_previous;
};

void FillSolid(HDC dc, const RECT& area, COLORREF colour) {
    SetDCBrushColor(dc, colour);
    FillRect(dc, &area, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
}

}  // namespace

void ShowAboutDialog(HINSTANCE instance, HWND owner) {
    frmAbout dialog(instance);
    dialog.ShowModal(owner);
}

void frmAbout::ShowModal(HWND owner) {
    const std::vector<WORD> dialogTemplate = DialogTemplate();
    DialogBoxIndirectParamW(m_instance, reinterpret_cast<LPCDLGTEMPLATEW>(dialogTemplate.data()),
                            owner, &frmAbout::DialogProc, reinterpret_cast<LPARAM>(this));
}

frmAbout* frmAbout::FromHandle(HWND dialog) {
    return reinterpret_cast<frmAbout*>(GetWindowLongPtrW(dialog, DWLP_USER));
}

INT_PTR CALLBACK frmAbout::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        auto* self = reinterpret_cast<frmAbout*>(lParam);
        self->m_hwnd = hwnd;
        SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
    }
    frmAbout* self = FromHandle(hwnd);
    if (!self) {
        return FALSE;
    }
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(hwnd, DWLP_USER, 0);
        self->m_hwnd = nullptr;
        return FALSE;
    }
    return self->HandleMessage(message, wParam, lParam);
}

INT_PTR frmAbout::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            Form_Load();
            return FALSE;  // the focus is set
        case WM_ERASEBKGND: {
            RECT client{};
            GetClientRect(m_hwnd, &client);
            Paint(reinterpret_cast<HDC>(wParam), client);
            SetWindowLongPtrW(m_hwnd, DWLP_MSGRESULT, TRUE);
            return TRUE;
        }
        case WM_PAINT: {
            PAINTSTRUCT paint{};
            HDC dc = BeginPaint(m_hwnd, &paint);
            Paint(dc, paint.rcPaint);
            EndPaint(m_hwnd, &paint);
            return TRUE;
        }
        case WM_CTLCOLORSTATIC:
            return reinterpret_cast<INT_PTR>(
                OnCtlColorStatic(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam)));
        case WM_SETCURSOR:
            if (OnSetCursor(reinterpret_cast<HWND>(wParam))) {
                SetWindowLongPtrW(m_hwnd, DWLP_MSGRESULT, TRUE);
                return TRUE;
            }
            return FALSE;
        case WM_COMMAND:
            OnCommand(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
            return TRUE;
        case WM_DPICHANGED:
            OnDpiChanged(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
            return TRUE;
        default:
            return FALSE;
    }
}

// Loading: the icons and pointer, the controls at the dialog's DPI, the background drawn
// once into the kept image, then the place over the owner and the focus on OK.
void frmAbout::Form_Load() {
    m_dpi = GetDpiForWindow(m_hwnd);
    // The same small image the main window's class carries.
    auto* smallIcon = static_cast<HICON>(LoadImageW(m_instance, MAKEINTRESOURCEW(IDI_PENDREL),
                                                    IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                                    GetSystemMetrics(SM_CYSMICON), LR_SHARED));
    SendMessageW(m_hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon));
    m_picture.reset(static_cast<HICON>(LoadImageW(m_instance, MAKEINTRESOURCEW(IDI_PENDREL),
                                                  IMAGE_ICON, kPictureSize, kPictureSize, 0)));
    m_linkHand.reset(
        static_cast<HCURSOR>(LoadImageW(m_instance, MAKEINTRESOURCEW(IDC_LINK_HAND), IMAGE_CURSOR,
                                        GetSystemMetricsForDpi(SM_CXCURSOR, m_dpi),
                                        GetSystemMetricsForDpi(SM_CYCURSOR, m_dpi), 0)));

    CreateControls();
    Layout();
    CentreOnOwner();
    SendMessageW(m_hwnd, DM_SETDEFID, IDOK, 0);
    SetFocus(Control(AboutControlId::kCmdOK));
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
            CreateWindowExW(0, windowClass, text.c_str(), style, 0, 0, 0, 0, m_hwnd,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), m_instance, nullptr);
    }
    SendMessageW(Control(AboutControlId::kImage1), STM_SETICON,
                 reinterpret_cast<WPARAM>(m_picture.get()), 0);
}

// Places and fonts for the current DPI, the window around a client of the form's size, and
// the background for that size.
void frmAbout::Layout() {
    UniqueFont defaultFont = CreateMessageFont(m_dpi);
    std::array<UniqueFont, kAboutControlCount> fonts;
    for (const AboutControlLayout& entry : AboutControls()) {
        HWND control = Control(entry.id);
        if (entry.kind != AboutControlKind::kPicture) {
            UniqueFont& own = fonts[Slot(entry.id)];
            if (!entry.font.families.empty()) {
                own = CreateChosenFont(entry.font, m_dpi);
            }
            HFONT font = own ? own.get() : defaultFont.get();
            SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        }
        MoveWindow(control, TwipsToPixels(entry.rect.left, m_dpi),
                   TwipsToPixels(entry.rect.top, m_dpi), TwipsToPixels(entry.rect.width, m_dpi),
                   TwipsToPixels(entry.rect.height, m_dpi), FALSE);
    }
    // The controls hold the new fonts now; the old ones can go.
    m_defaultFont = std::move(defaultFont);
    m_fonts = std::move(fonts);

    RECT frame{};
    GetWindowRect(m_hwnd, &frame);
    SizeWindow(frame.left, frame.top);
    RECT client{};
    GetClientRect(m_hwnd, &client);
    DrawBackground(client.right, client.bottom);
    InvalidateRect(m_hwnd, nullptr, TRUE);
}

void frmAbout::SizeWindow(int left, int top) {
    SizeWindowForClient(m_hwnd, kAboutClientWidthTwips, kAboutClientHeightTwips, m_dpi, left, top);
}

// The bands, then the etched rule, into an image of the client's size that the dialog keeps
// and paints itself from: uncovering it shows the picture again without drawing it anew.
void frmAbout::DrawBackground(int width, int height) {
    HDC screen = GetDC(nullptr);
    m_keptImage.reset(CreateCompatibleBitmap(screen, width, height));
    {
        BitmapDc canvas(screen, m_keptImage.get());
        for (const FilledRect& fill : AboutBackground(width, height, static_cast<int>(m_dpi))) {
            FillSolid(canvas.Get(), RECT{fill.left, fill.top, fill.right, fill.bottom},
                      RGB(fill.colour.red, fill.colour.green, fill.colour.blue));
        }
    }
    ReleaseDC(nullptr, screen);
    // What the labels paint behind their text: the same picture.
    m_backgroundBrush.reset(CreatePatternBrush(m_keptImage.get()));
}

void frmAbout::CentreOnOwner() {
    HWND owner = GetWindow(m_hwnd, GW_OWNER);
    RECT around{};
    GetWindowRect(owner ? owner : GetDesktopWindow(), &around);
    RECT frame{};
    GetWindowRect(m_hwnd, &frame);
    const int left = around.left + ((around.right - around.left) - (frame.right - frame.left)) / 2;
    const int top = around.top + ((around.bottom - around.top) - (frame.bottom - frame.top)) / 2;
    SetWindowPos(m_hwnd, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void frmAbout::Paint(HDC dc, const RECT& area) const {
    BitmapDc image(dc, m_keptImage.get());
    BitBlt(dc, area.left, area.top, area.right - area.left, area.bottom - area.top, image.Get(),
           area.left, area.top, SRCCOPY);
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
        MapWindowPoints(control, m_hwnd, &origin, 1);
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

void frmAbout::OnDpiChanged(UINT dpi, const RECT& suggested) {
    m_dpi = dpi;
    SetWindowPos(m_hwnd, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
    Layout();
}

void frmAbout::lblGoTo_Click(int16_t index) {
    const std::string_view target = AboutLinkTarget(index);
    if (target.empty() || !g_objFileExe) {
        return;
    }
    // Whether the shell found a mail program or browser is not shown: the dialog stays as it is.
    static_cast<void>(g_objFileExe->F_OpenBrowser(m_hwnd, target));
}

void frmAbout::cmdOK_Click() {
    EndDialog(m_hwnd, IDOK);
}

}  // namespace pendrel
