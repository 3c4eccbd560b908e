#include "app/main_window_win.h"

#include <commctrl.h>

#include <utility>

#include "help/about_win.h"
#include "platform/dpi_win.h"
#include "platform/message_box_win.h"
#include "platform/text_win.h"

namespace pendrel {
namespace {

constexpr wchar_t kClassName[] = L"PendrelMainWindow";
constexpr UINT_PTR kTimer1Id = 1;
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
constexpr DWORD kExStyle = WS_EX_CONTROLPARENT;
constexpr int kResourceIcon = 1;

bool RegisterWindowClass(HINSTANCE instance, WNDPROC procedure) {
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof(existing);
    if (GetClassInfoExW(instance, kClassName, &existing)) {
        return true;
    }
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = procedure;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    wc.lpszClassName = kClassName;
    wc.hIcon = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(kResourceIcon), IMAGE_ICON,
                                             GetSystemMetrics(SM_CXICON),
                                             GetSystemMetrics(SM_CYICON), LR_SHARED));
    wc.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(kResourceIcon),
                                               IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                               GetSystemMetrics(SM_CYSMICON), LR_SHARED));
    return RegisterClassExW(&wc) != 0;
}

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
}  // namespace

MainWindow::MainWindow(HINSTANCE instance, Desktop& desktop, ProfileFunctions& profile,
                       UtilityFactory& utilities, std::string executablePath)
    : m_instance(instance),
      m_form(*this, FormServices{desktop, profile, m_keys, utilities},
             WindowsProgramPaths(executablePath)) {}

MainWindow::~MainWindow() {
    if (m_hwnd) {
        DestroyWindow(m_hwnd);
    }
}

bool MainWindow::Create(int showCommand) {
    if (!RegisterWindowClass(m_instance, &MainWindow::WindowProc)) {
        return false;
    }
    // Created small and hidden on the primary monitor, so that its DPI is known before
    // anything is laid out.
    const std::wstring title = Widen(kAppTitle);
    CreateWindowExW(kExStyle, kClassName, title.c_str(), kStyle, 0, 0, 0, 0, nullptr, nullptr,
                    m_instance, this);
    if (!m_hwnd) {
        return false;
    }

    Layout();
    HMONITOR monitor = MonitorFromWindow(m_hwnd, MONITOR_DEFAULTTOPRIMARY);
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    GetMonitorInfoW(monitor, &info);
    RECT frame{};
    GetWindowRect(m_hwnd, &frame);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    SizeWindow(info.rcMonitor.left + (info.rcMonitor.right - info.rcMonitor.left - width) / 2,
               info.rcMonitor.top + (info.rcMonitor.bottom - info.rcMonitor.top - height) / 2);

    m_form.Form_Load();

    m_lastFocus = Control(ControlId::kCboMove0);
    ShowWindow(m_hwnd, showCommand);
    UpdateWindow(m_hwnd);
    return true;
}

bool MainWindow::PreTranslateMessage(MSG& message) {
    if (!m_hwnd) {
        return false;
    }
    // Some drop-down lists swallow a lone Alt or F10, and the menu bar would then not open
    // while a list has the focus. These two keys go to the window itself, as they end up
    // there anyway where the controls pass them on.
    if ((message.message == WM_SYSKEYDOWN || message.message == WM_SYSKEYUP) &&
        (message.wParam == VK_MENU || message.wParam == VK_F10) && IsChild(m_hwnd, message.hwnd)) {
        message.hwnd = m_hwnd;
    }
    return IsDialogMessageW(m_hwnd, &message);
}

LRESULT CALLBACK MainWindow::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        auto* self = static_cast<MainWindow*>(create->lpCreateParams);
        self->m_hwnd = hwnd;
        self->m_keys.Bind(hwnd);
        self->m_dpi = GetDpiForWindow(hwnd);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!self) {
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        self->m_hwnd = nullptr;
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    return self->HandleMessage(message, wParam, lParam);
}

LRESULT MainWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            return OnCreate() ? 0 : -1;
        case WM_COMMAND:
            OnCommand(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
            return 0;
        case WM_TIMER:
            if (wParam == kTimer1Id && m_timerEnabled) {
                m_form.Timer1_Timer();
            }
            return 0;
        case WM_ACTIVATE:
            OnActivate(wParam);
            return 0;
        case WM_CTLCOLORSTATIC:
            return OnCtlColorStatic(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
        case WM_DPICHANGED:
            OnDpiChanged(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
            return 0;
        case kTrayCallbackMessage:
            // Only the presses act; moves, releases and double clicks do nothing.
            if (wParam == kTrayIconId && LOWORD(lParam) == WM_LBUTTONDOWN) {
                m_form.TrayIcon_Callback(TrayPress::kLeft);
            } else if (wParam == kTrayIconId && LOWORD(lParam) == WM_RBUTTONDOWN) {
                m_form.TrayIcon_Callback(TrayPress::kRight);
            }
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
                // A restarted shell has forgotten the icon; a hidden window would be lost.
                if (m_nidTray.cbSize != 0) {
                    Shell_NotifyIconW(NIM_ADD, &m_nidTray);
                }
                return 0;
            }
            return DefWindowProcW(m_hwnd, message, wParam, lParam);
    }
}

bool MainWindow::OnCreate() {
    m_taskbarCreated = RegisterWindowMessageW(L"TaskbarCreated");
    if (m_taskbarCreated != 0) {
        // Also when run elevated, where messages from the shell are filtered.
        ChangeWindowMessageFilterEx(m_hwnd, m_taskbarCreated, MSGFLT_ALLOW, nullptr);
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
    SetMenu(m_hwnd, m_menuBar);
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
        m_controls[Slot(entry.id)] =
            CreateWindowExW(0, windowClass, Widen(entry.caption).c_str(), style, 0, 0, 0, 0, m_hwnd,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), m_instance, nullptr);
    }
}

void MainWindow::CreateTooltips() {
    m_tooltip =
        CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                        WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
                        CW_USEDEFAULT, CW_USEDEFAULT, m_hwnd, nullptr, m_instance, nullptr);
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
        tool.hwnd = m_hwnd;
        tool.uId = reinterpret_cast<UINT_PTR>(Control(entry.id));
        tool.lpszText = text.data();  // copied by the tooltip
        SendMessageW(m_tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
}

// Places every control at its twips position for the current DPI, with the system's
// message font, and sizes the window around a client area of the form's size.
void MainWindow::Layout() {
    m_font = CreateMessageFont(m_dpi);
    for (const ControlLayout& entry : MainControls()) {
        HWND control = Control(entry.id);
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(m_font.get()), FALSE);
        const int height = TwipsToPixels(entry.rect.height, m_dpi);
        int windowHeight = height;
        if (entry.kind == ControlKind::kList) {
            // A drop-down list's window height includes its open list; room for every item.
            const auto items = static_cast<int>(ListItems(static_cast<ListId>(entry.id)).size());
            windowHeight = height + (items + 1) * height;
        }
        MoveWindow(control, TwipsToPixels(entry.rect.left, m_dpi),
                   TwipsToPixels(entry.rect.top, m_dpi), TwipsToPixels(entry.rect.width, m_dpi),
                   windowHeight, FALSE);
        if (entry.kind == ControlKind::kList) {
            FitClosedListHeight(control, height);
        }
    }
    RECT frame{};
    GetWindowRect(m_hwnd, &frame);
    SizeWindow(frame.left, frame.top);
    InvalidateRect(m_hwnd, nullptr, TRUE);
}

// Sizes the window for the client area at the current DPI, keeping its top-left corner.
void MainWindow::SizeWindow(int left, int top) {
    SizeWindowForClient(m_hwnd, kClientWidthTwips, kClientHeightTwips, m_dpi, left, top);
}

void MainWindow::OnDpiChanged(UINT dpi, const RECT& suggested) {
    m_dpi = dpi;
    SetWindowPos(m_hwnd, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
    Layout();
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
        if (focus && GetParent(focus) == m_hwnd &&
            (SendMessageW(focus, WM_GETDLGCODE, 0, 0) & DLGC_UNDEFPUSHBUTTON)) {
            SendMessageW(focus, BM_CLICK, 0, 0);
        }
        return;
    }
    m_form.MenuPicked(id);
    EnsureFocus();
}

// Dialogs keep the focused control across deactivation; so does this window.
void MainWindow::OnActivate(WPARAM wParam) {
    if (LOWORD(wParam) == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (focus && IsChild(m_hwnd, focus)) {
            m_lastFocus = focus;
        }
        return;
    }
    if (HIWORD(wParam) != 0) {
        return;  // minimized
    }
    HWND target = m_lastFocus;
    if (!target || !IsWindowEnabled(target)) {
        target = FallbackFocus();
    }
    if (target) {
        SetFocus(target);
    }
}

// Disabling the focused control leaves no control with the focus; hand it to the button
// that now does something (Stop while running, Start while stopped).
void MainWindow::EnsureFocus() {
    if (!m_hwnd) {
        return;  // closed by the command
    }
    HWND focus = GetFocus();
    if (focus && IsWindowEnabled(focus)) {
        return;
    }
    HWND target = FallbackFocus();
    m_lastFocus = target;
    if (target && GetActiveWindow() == m_hwnd) {
        SetFocus(target);
    }
}

HWND MainWindow::FallbackFocus() const {
    const auto target =
        pendrel::FallbackFocus([this](ControlId id) { return IsWindowEnabled(Control(id)) != 0; });
    return target ? Control(*target) : nullptr;
}

LRESULT MainWindow::OnCtlColorStatic(HDC dc, HWND control) {
    const LRESULT background = DefWindowProcW(
        m_hwnd, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control));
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
    KillTimer(m_hwnd, kTimer1Id);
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
                DrawMenuBar(m_hwnd);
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
    DrawMenuBar(m_hwnd);
}

void MainWindow::SetTimerEnabled(bool enabled) {
    if (enabled == m_timerEnabled) {
        return;  // re-enabling a running timer keeps its rhythm
    }
    if (enabled) {
        m_timerEnabled = SetTimer(m_hwnd, kTimer1Id, kTimer1IntervalMs, nullptr) != 0;
    } else {
        KillTimer(m_hwnd, kTimer1Id);
        m_timerEnabled = false;
    }
}

void MainWindow::Unload() {
    DestroyWindow(m_hwnd);
}

void MainWindow::MsgBox(std::string_view text, MessageKind kind) {
    ShowMessageBox(m_hwnd, text, kind);
}

void MainWindow::SetVisible(bool visible) {
    if (!visible) {
        ShowWindow(m_hwnd, SW_HIDE);
        return;
    }
    ShowWindow(m_hwnd, IsIconic(m_hwnd) ? SW_RESTORE : SW_SHOW);
    SetForegroundWindow(m_hwnd);
}

void MainWindow::AddTrayIcon() {
    m_nidTray = NOTIFYICONDATAW{};
    m_nidTray.cbSize = sizeof(m_nidTray);
    m_nidTray.hWnd = m_hwnd;
    m_nidTray.uID = kTrayIconId;
    m_nidTray.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    m_nidTray.uCallbackMessage = kTrayCallbackMessage;
    m_nidTray.hIcon = reinterpret_cast<HICON>(GetClassLongPtrW(m_hwnd, GCLP_HICONSM));
    const std::wstring tip = Widen(kAppTitle);
    tip.copy(m_nidTray.szTip, std::size(m_nidTray.szTip) - 1);
    Shell_NotifyIconW(NIM_ADD, &m_nidTray);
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
    SetForegroundWindow(m_hwnd);
    DoEvents();
    POINT at{};
    GetCursorPos(&at);
    TrackPopupMenu(m_popMenu, TPM_RIGHTBUTTON, at.x, at.y, 0, m_hwnd, nullptr);
    PostMessageW(m_hwnd, WM_NULL, 0, 0);
}

void MainWindow::ShowAbout() {
    ShowAboutDialog(m_instance, m_hwnd);
}

}  // namespace pendrel
