#include "hotkeys/window_hook_win.h"

#include "platform/text_win.h"

namespace pendrel {

void S_HookWindow(HWND hWnd) {
    g_lngPrevWndProc =
        SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&F_WindowProc));
}

LONG_PTR F_UnhookWindow(HWND hWnd) {
    if (g_lngPrevWndProc == 0) {
        return 0;
    }
    // The previous procedure is kept: the next hook stores the window's own one anew.
    return SetWindowLongPtrW(hWnd, GWLP_WNDPROC, g_lngPrevWndProc);
}

LRESULT CALLBACK F_WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (g_blnInProc == 0) {
        g_blnInProc = -1;
        if (uMsg == WM_HOTKEY && g_hotKeyTarget) {
            // Only the low 32 bits carry the identifier; whether a 64-bit wParam repeats
            // its sign above them is not ours to rely on.
            if (const auto mode = HotKeyMode(static_cast<int32_t>(wParam))) {
                g_hotKeyTarget->S_HotKey(*mode);
            }
        }
        g_blnInProc = 0;
    }
    // A start key re-registers the keys and hooks the window again while in here; the
    // stored procedure is then again the window's own, so the message still reaches it.
    if (g_lngPrevWndProc == 0) {
        return DefWindowProcW(hWnd, uMsg, wParam, lParam);
    }
    return CallWindowProcW(reinterpret_cast<WNDPROC>(g_lngPrevWndProc), hWnd, uMsg, wParam, lParam);
}

int16_t Win32HotKeys::AddAtom(std::string_view name) {
    return static_cast<int16_t>(::GlobalAddAtomW(Widen(name).c_str()));
}

void Win32HotKeys::DeleteAtom(int16_t atom) {
    ::GlobalDeleteAtom(static_cast<ATOM>(atom));
}

void Win32HotKeys::Register(int32_t identifier, uint32_t modifiers, uint32_t virtualKey) {
    ::RegisterHotKey(m_window, identifier, modifiers, virtualKey);
}

void Win32HotKeys::Unregister(int32_t identifier) {
    ::UnregisterHotKey(m_window, identifier);
}

void Win32HotKeys::HookWindow(HotKeyTarget& target) {
    g_hotKeyTarget = &target;
    S_HookWindow(m_window);
}

void Win32HotKeys::UnhookWindow() {
    F_UnhookWindow(m_window);
}

}  // namespace pendrel
