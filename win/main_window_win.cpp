#include "win/main_window_win.h"

#include <commctrl.h>

#include <utility>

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

MainWindow::MainWindow(HINSTANCE instance, FormServices services, ProgramPaths paths)
    : Win32Window(instance), m_form(*this, services, std::move(paths)) {}

// Its handlers need the whole object: the window goes while the object is still complete.
MainWindow::~MainWindow() {
    Destroy();
}

bool MainWindow::CreateHidden(int showCommand) {
    m_showCommand = showCommand;
    // Created small and hidden on the primary monitor, so that its DPI is known before
    // anything is laid out.
    const std::wstring title = Widen(kAppTitle);
    return Win32Window::Create(kClassName, GetSysColorBrush(COLOR_BTNFACE), title.c_str(), kStyle,
                               kExStyle, POINT{0, 0}, nullptr);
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
            if (wParam && m_outside.sessionEnds) {
                m_outside.sessionEnds();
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
            if (message == m_comeForward && m_comeForward != 0 && m_outside.request) {
                m_outside.request(GateRequest::kComeForward);
                return kComeForwardAnswer;
            }
            if (message == m_command && m_command != 0 && m_outside.request) {
                // Anything else on this number is not ours to answer.
                if (wParam >= kGateRequestCount || lParam != 0) {
                    return 0;
                }
                m_outside.request(static_cast<GateRequest>(wParam));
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
    m_command = CommandMessage();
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
            if (item.role == MenuItemRole::kSeparator) {
                AppendMenuW(submenu, MF_SEPARATOR, 0, nullptr);
            } else {
                AppendMenuW(submenu, MF_STRING, item.Command(), Widen(item.caption).c_str());
            }
        }
        AppendMenuW(m_menuBar, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(submenu),
                    Widen(menu.caption).c_str());
        m_menus[menu.role] = submenu;
    }
    SetMenu(Handle(), m_menuBar);
}

HMENU MainWindow::Menu(MenuRole role) const {
    const auto it = m_menus.find(role);
    return it == m_menus.end() ? nullptr : it->second;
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

// A new DPI: the form lays the window out again.
void MainWindow::Layout() {
    m_form.LayOut();
}

// Every control at its place with the system's message font for the DPI, and the window sized
// around a client area of the form's size.
void MainWindow::PlaceControls(const MainWindowPixels& pixels) {
    m_font = CreateMessageFont(Dpi());
    for (const ControlLayout& entry : MainControls()) {
        HWND control = Control(entry.id);
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(m_font.get()), FALSE);
        const PixelRect& place = pixels.Of(entry.id);
        int windowHeight = place.height;
        if (entry.kind == ControlKind::kList) {
            // A drop-down list's window height includes its open list; room for every item.
            const auto items = static_cast<int>(ListItems(static_cast<ListId>(entry.id)).size());
            windowHeight = place.height + (items + 1) * place.height;
        }
        MoveWindow(control, place.left, place.top, place.width, windowHeight, FALSE);
        if (entry.kind == ControlKind::kList) {
            FitClosedListHeight(control, place.height);
        }
    }
    RECT frame{};
    GetWindowRect(Handle(), &frame);
    SizeWindowForClientPixels(Handle(), pixels.clientWidth, pixels.clientHeight, Dpi(), frame.left,
                              frame.top);
    InvalidateRect(Handle(), nullptr, TRUE);
}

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

void MainWindow::OnDestroy() {
    m_form.Shutdown();
    m_offBar.clear();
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

void MainWindow::SetEnabled(ControlId control, bool enabled) {
    EnableWindow(Control(control), enabled ? TRUE : FALSE);
}

bool MainWindow::Enabled(ControlId control) const {
    return IsWindowEnabled(Control(control)) != FALSE;
}

// While another window is active this thread has no focus: the control the activation gives
// it back to is the one that holds it.
std::optional<ControlId> MainWindow::FocusedControl() const {
    HWND focus = GetActiveWindow() == Handle() ? GetFocus() : RememberedFocus();
    for (const ControlLayout& entry : MainControls()) {
        if (focus && Control(entry.id) == focus) {
            return entry.id;
        }
    }
    return std::nullopt;
}

// The focus cannot be set in a window that is not active: the activation gives it.
void MainWindow::SetFocus(ControlId control) {
    RememberFocus(Control(control));
    if (GetActiveWindow() == Handle()) {
        ::SetFocus(Control(control));
    }
}

// By command, in whichever menu holds the item, on the bar or off it.
void MainWindow::SetItemChecked(uint16_t command, bool checked) {
    for (const auto& [role, menu] : m_menus) {
        CheckMenuItem(menu, command, MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
    }
}

void MainWindow::SetItemEnabled(uint16_t command, bool enabled) {
    for (const auto& [role, menu] : m_menus) {
        EnableMenuItem(menu, command, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
    }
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

void MainWindow::SetMenuEnabled(MenuRole menu, bool enabled) {
    if (const int position = TopLevelPosition(Menu(menu)); position >= 0) {
        EnableMenuItem(m_menuBar, static_cast<UINT>(position),
                       MF_BYPOSITION | (enabled ? MF_ENABLED : MF_GRAYED));
        DrawMenuBar(Handle());
    }
}

// Off the bar the menu is ours to destroy; it lives on as a popup. Back on the bar it goes
// after the menus the table puts before it.
void MainWindow::SetMenuVisible(MenuRole menu, bool visible) {
    HMENU submenu = Menu(menu);
    const int position = TopLevelPosition(submenu);
    if (!visible && position >= 0) {
        RemoveMenu(m_menuBar, static_cast<UINT>(position), MF_BYPOSITION);
        m_offBar[menu].reset(submenu);
    } else if (visible && position < 0 && submenu) {
        UINT at = 0;
        std::string_view caption;
        for (const MenuLayout& layout : MainMenus()) {
            if (layout.role == menu) {
                caption = layout.caption;
                break;
            }
            if (TopLevelPosition(Menu(layout.role)) >= 0) {
                ++at;
            }
        }
        InsertMenuW(m_menuBar, at, MF_BYPOSITION | MF_POPUP | MF_STRING,
                    reinterpret_cast<UINT_PTR>(submenu), Widen(caption).c_str());
        m_offBar[menu].release();
        m_offBar.erase(menu);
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

// Windows titles a box without a caption of its own "Error".
void MainWindow::ShowMessageBox(std::string_view title, std::string_view text, MessageKind kind) {
    MessageBoxW(Handle(), Widen(text).c_str(), Widen(title).c_str(), MessageBoxStyle(kind));
}

Rect MainWindow::ScreenRect() const {
    const RECT monitor = MonitorRect();
    return {monitor.left, monitor.top, monitor.right, monitor.bottom};
}

Rect MainWindow::FrameRect() const {
    RECT frame{};
    GetWindowRect(Handle(), &frame);
    return {frame.left, frame.top, frame.right, frame.bottom};
}

void MainWindow::MoveFrameTo(Point topLeft) {
    SetWindowPos(Handle(), nullptr, topLeft.x, topLeft.y, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void MainWindow::ShowAtStart() {
    ShowWindow(Handle(), m_showCommand);
    UpdateWindow(Handle());
}

void MainWindow::SetVisible(bool visible) {
    ShowWindow(Handle(), visible ? SW_SHOWNORMAL : SW_HIDE);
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
void MainWindow::PopupMenu(MenuRole menu) {
    HMENU popup = Menu(menu);
    if (!popup) {
        return;
    }
    SetForegroundWindow(Handle());
    DoEvents();
    POINT at{};
    GetCursorPos(&at);
    TrackPopupMenu(popup, TPM_RIGHTBUTTON, at.x, at.y, 0, Handle(), nullptr);
    PostMessageW(Handle(), WM_NULL, 0, 0);
}

void MainWindow::ShowAbout(clsFileExe* linkOpener) {
    ShowAboutDialog(m_instance, Handle(), linkOpener);
}

void MainWindow::BringToFront() {
    SetForegroundWindow(Handle());
}

// A modal dialog or box disables the window it is open over.
bool MainWindow::ModalDialogOpen() const {
    return !IsWindowEnabled(Handle()) && OwnedDialog(Handle()) != nullptr;
}

// The dialog, or the box that dialog has open in turn.
void MainWindow::BringModalDialogToFront() {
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
