#include "win/window_win.h"

#include <exception>
#include <iterator>
#include <string_view>
#include <utility>

#include "win/resource_ids.h"

namespace pendrel {
namespace {

thread_local std::exception_ptr t_callbackException;

bool RegisterWindowClass(HINSTANCE instance, const wchar_t* className, HBRUSH background,
                         WNDPROC procedure) {
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof(existing);
    if (GetClassInfoExW(instance, className, &existing)) {
        return true;
    }
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = procedure;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = background;
    wc.lpszClassName = className;
    wc.hIcon = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(IDI_PENDREL), IMAGE_ICON,
                                             GetSystemMetrics(SM_CXICON),
                                             GetSystemMetrics(SM_CYICON), LR_SHARED));
    wc.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(IDI_PENDREL), IMAGE_ICON,
                                               GetSystemMetrics(SM_CXSMICON),
                                               GetSystemMetrics(SM_CYSMICON), LR_SHARED));
    return RegisterClassExW(&wc) != 0;
}

// What a message gets when its handler threw: the default handling, which for painting also
// validates the window (or it would be asked to paint again and again), except that a window
// whose creation failed is not created.
LRESULT FailedHandlerResult(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_NCCREATE:
            return FALSE;
        case WM_CREATE:
            return -1;
        default:
            return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

}  // namespace

void KeepCallbackException() noexcept {
    if (!t_callbackException) {
        t_callbackException = std::current_exception();
    }
}

void RethrowCallbackException() {
    if (t_callbackException) {
        std::rethrow_exception(std::exchange(t_callbackException, nullptr));
    }
}

Win32Window::~Win32Window() {
    if (m_hwnd) {
        SetWindowLongPtrW(m_hwnd, GWLP_USERDATA, 0);
        DestroyWindow(std::exchange(m_hwnd, nullptr));
    }
    EnableOwner();
}

bool Win32Window::Create(const wchar_t* className, HBRUSH background, const wchar_t* title,
                         DWORD style, DWORD exStyle, POINT at, HWND owner) {
    if (!RegisterWindowClass(m_instance, className, background, &Win32Window::WindowProc)) {
        return false;
    }
    if (!CreateWindowExW(exStyle, className, title, style, at.x, at.y, 0, 0, owner, nullptr,
                         m_instance, this)) {
        m_hwnd = nullptr;
        return false;
    }
    // On the window as well as its class, so that WM_GETICON answers with it.
    SendMessageW(m_hwnd, WM_SETICON, ICON_BIG, GetClassLongPtrW(m_hwnd, GCLP_HICON));
    SendMessageW(m_hwnd, WM_SETICON, ICON_SMALL, GetClassLongPtrW(m_hwnd, GCLP_HICONSM));
    return true;
}

void Win32Window::Destroy() noexcept {
    if (m_hwnd) {
        DestroyWindow(m_hwnd);
    }
}

Win32Window* Win32Window::Bound(HWND window, const wchar_t* className) noexcept {
    wchar_t name[64]{};
    if (!window || !GetClassNameW(window, name, static_cast<int>(std::size(name))) ||
        std::wstring_view(name) != className) {
        return nullptr;
    }
    return reinterpret_cast<Win32Window*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

LRESULT CALLBACK Win32Window::WindowProc(HWND hwnd, UINT message, WPARAM wParam,
                                         LPARAM lParam) noexcept {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        auto* self = static_cast<Win32Window*>(create->lpCreateParams);
        self->m_hwnd = hwnd;
        self->m_dpi = GetDpiForWindow(hwnd);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!self) {
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        self->m_hwnd = nullptr;
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    try {
        return self->HandleMessage(message, wParam, lParam);
    } catch (...) {
        KeepCallbackException();
        return FailedHandlerResult(hwnd, message, wParam, lParam);
    }
}

LRESULT Win32Window::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_DPICHANGED:
            OnDpiChanged(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
            return 0;
        case WM_ACTIVATE:
            OnActivate(wParam);
            return 0;
        default:
            return DefWindowProcW(m_hwnd, message, wParam, lParam);
    }
}

bool Win32Window::PreTranslateMessage(MSG& message) {
    return m_hwnd && IsDialogMessageW(m_hwnd, &message);
}

// The suggested rectangle keeps the window where the user put it at the new scale.
void Win32Window::OnDpiChanged(UINT dpi, const RECT& suggested) {
    m_dpi = dpi;
    SetWindowPos(m_hwnd, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
    Layout();
}

// Dialogs keep the focused control across deactivation; so do these windows.
void Win32Window::OnActivate(WPARAM wParam) {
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
    if (!target || !IsWindow(target) || !IsWindowEnabled(target)) {
        target = FallbackFocus();
    }
    if (target) {
        SetFocus(target);
    }
}

void Win32Window::CentreOn(const RECT& around) {
    RECT frame{};
    GetWindowRect(m_hwnd, &frame);
    const int left = around.left + ((around.right - around.left) - (frame.right - frame.left)) / 2;
    const int top = around.top + ((around.bottom - around.top) - (frame.bottom - frame.top)) / 2;
    SetWindowPos(m_hwnd, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

RECT Win32Window::MonitorRect() const {
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    GetMonitorInfoW(MonitorFromWindow(m_hwnd, MONITOR_DEFAULTTOPRIMARY), &info);
    return info.rcMonitor;
}

void Win32Window::RunModal() {
    HWND owner = GetWindow(m_hwnd, GW_OWNER);
    if (owner && IsWindowEnabled(owner)) {
        EnableWindow(owner, FALSE);
        m_disabledOwner = owner;
    }
    // However the wait ends: the owner takes input again before this window goes, so that
    // the system hands the activation back to it.
    struct Ending {
        Win32Window& window;
        ~Ending() {
            window.m_modal = false;
            window.EnableOwner();
            window.Destroy();
        }
    } ending{*this};

    m_modal = true;
    ShowWindow(m_hwnd, SW_SHOWNORMAL);
    MSG message{};
    while (m_modal && m_hwnd) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) {
            PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        if (got == -1) {
            return;
        }
        if (!PreTranslateMessage(message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        RethrowCallbackException();
    }
}

void Win32Window::EndModal() noexcept {
    m_modal = false;
    if (m_hwnd) {
        PostMessageW(m_hwnd, WM_NULL, 0, 0);  // wakes the wait if nothing else is coming
    }
}

void Win32Window::EnableOwner() noexcept {
    if (m_disabledOwner) {
        EnableWindow(std::exchange(m_disabledOwner, nullptr), TRUE);
    }
}

}  // namespace pendrel
