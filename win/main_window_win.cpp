#include "win/main_window_win.h"

#include <commctrl.h>

#include <utility>

#include "core/globals.h"
#include "win/about_win.h"
#include "win/dpi_win.h"
#include "win/message_box_win.h"
#include "win/single_instance_win.h"
#include "win/text_win.h"

namespace pendrel {
namespace {

constexpr UINT_PTR kTimer1Id = 1;
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
constexpr DWORD kExStyle = WS_EX_CONTROLPARENT;

UINT MenuFlags(std::string_view caption) {
    return caption == "-" ? MF_SEPARATOR : MF_STRING;
}

// A closed drop-down list is as tall as its font makes it; bring it to the form's height.
// How the field height maps to the window's height differs between implementations of
// the control, so step towards it and measure, a few times at most.
void FitClosedListHeight(HWND list, int height) {
    auto request =
        static_cast<int>(SendMessageW(list, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0));
    for (int attempt = 0; attempt < 4; ++attempt) {
        RECT shown{};
        GetWindowRect(list, &shown);
        const int missing = height - (shown.bottom - shown.top);
        request += missing;
        if (missing == 0 || request <= 0) {
            return;
        }
        SendMessageW(list, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), request);
    }
}

// Ends the search at a shown window that search.first owns, other than a tooltip.
BOOL CALLBACK FindOwnedDialog(HWND window, LPARAM data) {
    auto& search = *reinterpret_cast<std::pair<HWND, HWND>*>(data);
    wchar_t windowClass[32]{};
    GetClassNameW(window, windowClass, static_cast<int>(std::size(windowClass)));
    if (GetWindow(window, GW_OWNER) == search.first && IsWindowVisible(window) &&
        lstrcmpiW(windowClass, TOOLTIPS_CLASSW) != 0) {
        search.second = window;
        return FALSE;
    }
    return TRUE;
}

// A shown window of this thread that `owner` owns, other than a tooltip: the dialog or box
// that keeps `owner` disabled.
HWND OwnedDialog(HWND owner) {
    std::pair<HWND, HWND> search{owner, nullptr};  // the owner, and what was found
    EnumThreadWindows(GetCurrentThreadId(), FindOwnedDialog, reinterpret_cast<LPARAM>(&search));
    return search.second;
}

}  // namespace

MainWindow::MainWindow(HINSTANCE instance, Desktop& desktop, ProfileFunctions& profile,
                       UtilityFactory& utilities, std::string executablePath)
    : Win32Window(instance),
      m_form(*this, FormServices{desktop, profile, m_keys, utilities},
             WindowsProgramPaths(executablePath)) {}

// Its handlers need the whole object: the window goes while the object is still complete.
MainWindow::~MainWindow() {
    Destroy();
}

bool MainWindow::Create(int showCommand) {
    // Created small and hidden on the primary monitor, so that its DPI is known before
    // anything is laid out.
    const std::wstring title = Widen(kAppTitle);
    if (!Win32Window::Create(kClassName, GetSysColorBrush(COLOR_BTNFACE), title.c_str(), kStyle,
                             kExStyle, POINT{0, 0}, nullptr)) {
        return false;
    }
    Layout();
    CentreOn(MonitorRect());

    m_form.Form_Load();

    RememberFocus(Control(ControlId::kCboMove0));
    ShowWindow(Handle(), showCommand);
    UpdateWindow(Handle());
    return true;
}

bool MainWindow::PreTranslateMessage(MSG& message) {
    // Some drop-down lists swallow a lone Alt or F10, and the menu bar would then not open
    // while a list has the focus. These two keys go to the window itself, as they end up
    // there anyway where the controls pass them on.
    if (Handle() && (message.message == WM_SYSKEYDOWN || message.message == WM_SYSKEYUP) &&
        (message.wParam == VK_MENU || message.wParam == VK_F10) &&
        IsChild(Handle(), message.hwnd)) {
        message.hwnd = Handle();
    }
    return Win32Window::PreTranslateMessage(message);
}

LRESULT MainWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            return OnCreate() ? 0 : -1;
        case WM_COMMAND:
            OnCommand(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
            return 0;
        case WM_TIMER:
            OnTimer(wParam);
            return 0;
        case WM_CTLCOLORSTATIC:
            return OnCtlColorStatic(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
        case kTrayCallbackMessage:
            OnTrayIcon(wParam, lParam);
            return 0;
        case WM_ENDSESSION:
            // The session ends without closing the window: save and release now.
            if (wParam) {
                UnloadForm();
            }
            return 0;
        case WM_DESTROY:
            OnDestroy();
            return 0;
        default:
            if (message == m_taskbarCreated && m_taskbarCreated != 0) {
                OnTaskbarCreated();
                return 0;
            }
            if (message == m_comeForward && m_comeForward != 0) {
                m_form.ComeForward();
                return kComeForwardAnswer;
            }
            return Win32Window::HandleMessage(message, wParam, lParam);
    }
}

void MainWindow::OnTimer(UINT_PTR id) {
    if (id == kTimer1Id && m_timerEnabled) {
        m_form.Timer1_Timer();
    }
}

// Only the presses act; moves, releases and double clicks do nothing.
void MainWindow::OnTrayIcon(WPARAM id, LPARAM mouseMessage) {
    if (id == kTrayIconId && LOWORD(mouseMessage) == WM_LBUTTONDOWN) {
        m_form.TrayIcon_Callback(TrayPress::kLeft);
    } else if (id == kTrayIconId && LOWORD(mouseMessage) == WM_RBUTTONDOWN) {
        m_form.TrayIcon_Callback(TrayPress::kRight);
    }
}

// A restarted shell has forgotten the icon; a hidden window would be lost.
void MainWindow::OnTaskbarCreated() {
    if (m_nidTray.cbSize != 0) {
        Shell_NotifyIconW(NIM_ADD, &m_nidTray);
    }
}

bool MainWindow::OnCreate() {
    m_keys.Bind(Handle());
    m_taskbarCreated = RegisterWindowMessageW(L"TaskbarCreated");
    if (m_taskbarCreated != 0) {
        // Also when run elevated, where messages from the shell are filtered.
        ChangeWindowMessageFilterEx(Handle(), m_taskbarCreated, MSGFLT_ALLOW, nullptr);
    }
    // A second start may run with fewer rights than this copy.
    m_comeForward = ComeForwardMessage();
    if (m_comeForward != 0) {
        ChangeWindowMessageFilterEx(Handle(), m_comeForward, MSGFLT_ALLOW, nullptr);
    }
    CreateMenus();
    CreateControls();
    CreateTooltips();
    return m_menuBar && m_controls.back();
}

void MainWindow::CreateMenus() {
    m_menuBar = CreateMenu();
    for (const MenuLayout& menu : MainMenus()) {
        HMENU submenu = CreatePopupMenu();
        for (const MenuItemLayout& item : menu.items) {
            AppendMenuW(submenu, MenuFlags(item.caption), item.command,
                        Widen(item.caption).c_str());
        }
        AppendMenuW(m_menuBar, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(submenu),
                    Widen(menu.caption).c_str());
    }
    // The menus come in bar order: Settings second, the tray popup last.
    m_setMenu = GetSubMenu(m_menuBar, 1);
    m_popMenu = GetSubMenu(m_menuBar, GetMenuItemCount(m_menuBar) - 1);
    SetMenu(Handle(), m_menuBar);
}

void MainWindow::CreateControls() {
    for (const ControlLayout& entry : MainControls()) {
        const wchar_t* windowClass = WC_STATICW;
        DWORD style = WS_CHILD | WS_VISIBLE;
        switch (entry.kind) {
            case ControlKind::kLabel:
                style |= SS_LEFT | SS_NOPREFIX;
                break;
            case ControlKind::kList:
                windowClass = WC_COMBOBOXW;
                style |= WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
                break;
            case ControlKind::kButton:
                windowClass = WC_BUTTONW;
                style |= WS_TABSTOP | BS_PUSHBUTTON;
                break;
        }
        const int id = kControlIdBase + static_cast<int>(entry.id);
        m_controls[Slot(entry.id)] = CreateWindowExW(
            0, windowClass, Widen(entry.caption).c_str(), style, 0, 0, 0, 0, Handle(),
            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), m_instance, nullptr);
    }
}

void MainWindow::CreateTooltips() {
    m_tooltip =
        CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                        WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
                        CW_USEDEFAULT, CW_USEDEFAULT, Handle(), nullptr, m_instance, nullptr);
    if (!m_tooltip) {
        return;
    }
    for (const ControlLayout& entry : MainControls()) {
        if (entry.tooltip.empty()) {
            continue;
        }
        std::wstring text = Widen(entry.tooltip);
        TTTOOLINFOW tool{};
        tool.cbSize = sizeof(tool);
        tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        tool.hwnd = Handle();
        tool.uId = reinterpret_cast<UINT_PTR>(Control(entry.id));
        tool.lpszText = text.data();  // copied by the tooltip
        SendMessageW(m_tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
}

// Places every control at its twips position for the current DPI, with the system's
// message font, and sizes the window around a client area of the form's size.
void MainWindow::Layout() {
    const UINT dpi = Dpi();
    m_font = CreateMessageFont(dpi);
    for (const ControlLayout& entry : MainControls()) {
        HWND control = Control(entry.id);
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(m_font.get()), FALSE);
        const int height = TwipsToPixels(entry.rect.height, dpi);
        int windowHeight = height;
        if (entry.kind == ControlKind::kList) {
            // A drop-down list's window height includes its open list; room for every item.
            const auto items = static_cast<int>(ListItems(static_cast<ListId>(entry.id)).size());
            windowHeight = height + (items + 1) * height;
        }
        MoveWindow(control, TwipsToPixels(entry.rect.left, dpi), TwipsToPixels(entry.rect.top, dpi),
                   TwipsToPixels(entry.rect.width, dpi), windowHeight, FALSE);
        if (entry.kind == ControlKind::kList) {
            FitClosedListHeight(control, height);
        }
    }
    RECT frame{};
    GetWindowRect(Handle(), &frame);
    SizeWindowForClient(Handle(), kClientWidthTwips, kClientHeightTwips, dpi, frame.left,
                        frame.top);
    InvalidateRect(Handle(), nullptr, TRUE);
}

// Run control may disable the focused control; the focus then moves on (EnsureFocus).
void MainWindow::OnCommand(WORD id, WORD code, HWND control) {
    if (control) {
        const int slot = id - kControlIdBase;
        if (slot < 0 || static_cast<size_t>(slot) >= m_controls.size()) {
            return;
        }
        const auto controlId = static_cast<ControlId>(slot);
        if (code == CBN_SELCHANGE) {
            // Only the lists send it; their ids are the lists'.
            m_form.ListPicked(static_cast<ListId>(slot));
        } else if (code == BN_CLICKED) {
            m_form.ButtonClicked(controlId);
            EnsureFocus();
        }
        return;
    }
    // Enter in a dialog-like window: press the button that has the focus.
    if (id == IDOK) {
        HWND focus = GetFocus();
        if (focus && GetParent(focus) == Handle() &&
            (SendMessageW(focus, WM_GETDLGCODE, 0, 0) & DLGC_UNDEFPUSHBUTTON)) {
            SendMessageW(focus, BM_CLICK, 0, 0);
        }
        return;
    }
    m_form.MenuPicked(id);
    EnsureFocus();
}

// Disabling the focused control leaves no control with the focus; hand it to the button
// that now does something (Stop while running, Start while stopped).
void MainWindow::EnsureFocus() {
    if (!Handle()) {
        return;  // closed by the command
    }
    HWND focus = GetFocus();
    if (focus && IsWindowEnabled(focus)) {
        return;
    }
    HWND target = FallbackFocus();
    RememberFocus(target);
    if (target && GetActiveWindow() == Handle()) {
        SetFocus(target);
    }
}

HWND MainWindow::FallbackFocus() const {
    const auto target =
        pendrel::FallbackFocus([this](ControlId id) { return IsWindowEnabled(Control(id)) != 0; });
    return target ? Control(*target) : nullptr;
}

LRESULT MainWindow::OnCtlColorStatic(HDC dc, HWND control) {
    const LRESULT background =
        DefWindowProcW(Handle(), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                       reinterpret_cast<LPARAM>(control));
    for (ControlId label :
         {ControlId::kLblText0, ControlId::kLblText1, ControlId::kLblText2, ControlId::kLblText3}) {
        if (control == Control(label)) {
            // Transparent labels: the form's own face shows through.
            SetBkMode(dc, TRANSPARENT);
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
        }
    }
    return background;
}

// The shutdown sequence, once: at the window's end or earlier when the session ends.
void MainWindow::UnloadForm() {
    if (m_unloaded) {
        return;
    }
    m_unloaded = true;
    m_form.Form_Unload();
}

void MainWindow::OnDestroy() {
    UnloadForm();
    // The timer ends with the window.
    KillTimer(Handle(), kTimer1Id);
    m_timerEnabled = false;
    m_detachedPopMenu.reset();
    m_popMenu = nullptr;
    PostQuitMessage(0);
}

void MainWindow::AddItem(ListId list, std::string_view item) {
    SendMessageW(Control(ListControl(list)), CB_ADDSTRING, 0,
                 reinterpret_cast<LPARAM>(Widen(item).c_str()));
}

int16_t MainWindow::ListIndex(ListId list) const {
    const LRESULT index = SendMessageW(Control(ListControl(list)), CB_GETCURSEL, 0, 0);
    return index == CB_ERR ? kNoSelection : static_cast<int16_t>(index);
}

void MainWindow::SetListIndex(ListId list, int16_t index) {
    SendMessageW(Control(ListControl(list)), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void MainWindow::SetMarkChecked(ListId list, int16_t item, bool checked) {
    CheckMenuItem(m_menuBar, CommandNumber(MarkGroup(list), item),
                  MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
}

void MainWindow::SetEnabled(ControlId control, bool enabled) {
    EnableWindow(Control(control), enabled ? TRUE : FALSE);
}

int MainWindow::TopLevelPosition(HMENU submenu) const {
    const int count = GetMenuItemCount(m_menuBar);
    for (int i = 0; i < count; ++i) {
        if (GetSubMenu(m_menuBar, i) == submenu) {
            return i;
        }
    }
    return -1;
}

void MainWindow::SetMenuEnabled(MenuId menu, bool enabled) {
    const UINT state = enabled ? MF_ENABLED : MF_GRAYED;
    switch (menu) {
        case MenuId::kSet:
            if (const int position = TopLevelPosition(m_setMenu); position >= 0) {
                EnableMenuItem(m_menuBar, static_cast<UINT>(position), MF_BYPOSITION | state);
                DrawMenuBar(Handle());
            }
            break;
        case MenuId::kExeStart:
            EnableMenuItem(m_menuBar, CommandNumber(MenuCommand::kExeMouse, 0),
                           MF_BYCOMMAND | state);
            break;
        case MenuId::kExeStop:
            EnableMenuItem(m_menuBar, CommandNumber(MenuCommand::kExeMouse, 1),
                           MF_BYCOMMAND | state);
            break;
        case MenuId::kPop:
            break;  // the tray popup's items are always enabled
    }
}

void MainWindow::SetMenuVisible(MenuId menu, bool visible) {
    if (menu != MenuId::kPop) {
        return;  // only the tray popup is ever hidden
    }
    const int position = TopLevelPosition(m_popMenu);
    if (!visible && position >= 0) {
        // Off the bar the menu is ours to destroy; it lives on as the tray popup.
        RemoveMenu(m_menuBar, static_cast<UINT>(position), MF_BYPOSITION);
        m_detachedPopMenu.reset(m_popMenu);
    } else if (visible && position < 0) {
        m_detachedPopMenu.release();
        AppendMenuW(m_menuBar, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(m_popMenu),
                    Widen(MainMenus().back().caption).c_str());
    }
    DrawMenuBar(Handle());
}

// A window timer, so that the motion goes on inside every modal loop (message boxes, menus,
// the About dialog). Setting it again from its own WM_TIMER replaces its delay; should the
// system refuse that, the timer goes on at the delay it had.
void MainWindow::ArmTimer(int32_t delayMs) {
    if (SetTimer(Handle(), kTimer1Id, static_cast<UINT>(delayMs), nullptr) != 0) {
        m_timerEnabled = true;
    }
}

void MainWindow::DisarmTimer() {
    KillTimer(Handle(), kTimer1Id);
    m_timerEnabled = false;
}

void MainWindow::Unload() {
    DestroyWindow(Handle());
}

void MainWindow::MsgBox(std::string_view text, MessageKind kind) {
    ShowMessageBox(Handle(), text, kind);
}

void MainWindow::SetVisible(bool visible) {
    if (!visible) {
        ShowWindow(Handle(), SW_HIDE);
        return;
    }
    ShowWindow(Handle(), IsIconic(Handle()) ? SW_RESTORE : SW_SHOW);
    SetForegroundWindow(Handle());
}

bool MainWindow::AddTrayIcon() {
    m_nidTray = NOTIFYICONDATAW{};
    m_nidTray.cbSize = sizeof(m_nidTray);
    m_nidTray.hWnd = Handle();
    m_nidTray.uID = kTrayIconId;
    m_nidTray.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    m_nidTray.uCallbackMessage = kTrayCallbackMessage;
    m_nidTray.hIcon = reinterpret_cast<HICON>(GetClassLongPtrW(Handle(), GCLP_HICONSM));
    const std::wstring tip = Widen(kAppTitle);
    tip.copy(m_nidTray.szTip, std::size(m_nidTray.szTip) - 1);
    // A second tray command finds the icon there already: the shell refuses to add it again
    // and still shows it.
    return Shell_NotifyIconW(NIM_ADD, &m_nidTray) || Shell_NotifyIconW(NIM_MODIFY, &m_nidTray);
}

void MainWindow::Minimize() {
    ShowWindow(Handle(), SW_MINIMIZE);
}

void MainWindow::DeleteTrayIcon() {
    Shell_NotifyIconW(NIM_DELETE, &m_nidTray);
}

void MainWindow::DoEvents() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            // Not ours to take: the program's own loop ends on it.
            PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        if (!PreTranslateMessage(message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
}

// A popup that does not belong to the foreground window would not close when the user
// clicks elsewhere: the window comes to the front first, and a message posted after the
// menu lets it end properly.
void MainWindow::PopupMenu(MenuId menu) {
    if (menu != MenuId::kPop || !m_popMenu) {
        return;
    }
    SetForegroundWindow(Handle());
    DoEvents();
    POINT at{};
    GetCursorPos(&at);
    TrackPopupMenu(m_popMenu, TPM_RIGHTBUTTON, at.x, at.y, 0, Handle(), nullptr);
    PostMessageW(Handle(), WM_NULL, 0, 0);
}

void MainWindow::ShowAbout() {
    ShowAboutDialog(m_instance, Handle(), g_objFileExe.get());
}

// While a dialog of ours is open the window takes no input: the dialog is what comes forward
// (or the box that dialog has open in turn).
void MainWindow::BringToFront() {
    HWND front = Handle();
    while (!IsWindowEnabled(front)) {
        HWND dialog = OwnedDialog(front);
        if (!dialog) {
            break;
        }
        front = dialog;
    }
    SetForegroundWindow(front);
}

}  // namespace pendrel
