#include "win/window_hook_win.h"

#include "win/window_win.h"

namespace pendrel {

std::optional<int16_t> HotKeyMode(int32_t identifier) {
    if (identifier == WidenHotKeyId(g_intHotKeyStart)) {
        return kStartKeyMode;
    }
    if (identifier == WidenHotKeyId(g_intHotKeyStop)) {
        return kStopKeyMode;
    }
    return std::nullopt;
}

void S_HookWindow(HWND hWnd) {
    // Stored as the previous procedure, the hook would pass every message on to itself.
    if (GetWindowLongPtrW(hWnd, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&F_WindowProc)) {
        return;
    }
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

LRESULT CALLBACK F_WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) noexcept {
    if (uMsg == WM_HOTKEY) {
        // Only the low 32 bits carry the identifier; whether a 64-bit wParam repeats its
        // sign above them is not ours to rely on.
        if (const auto mode = HotKeyMode(static_cast<int32_t>(wParam))) {
            try {
                g_hotKeyDispatch.Press(*mode);
            } catch (...) {
                // Not through the system's frames: the program's loop throws it again.
                KeepCallbackException();
            }
        }
    }
    // A start key re-registers the keys and hooks the window again while in here; the
    // stored procedure is then again the window's own, so the message still reaches it.
    if (g_lngPrevWndProc == 0) {
        return DefWindowProcW(hWnd, uMsg, wParam, lParam);
    }
    return CallWindowProcW(reinterpret_cast<WNDPROC>(g_lngPrevWndProc), hWnd, uMsg, wParam, lParam);
}

void Win32KeyGrabber::GrabKeys(std::optional<KeyChord> start, std::optional<KeyChord> stop,
                               HotKeyTarget& target) {
    ReleaseKeys();
    g_intHotKeyStart = static_cast<int16_t>(::GlobalAddAtomW(kHotKeyStartAtomName));
    g_intHotKeyStop = static_cast<int16_t>(::GlobalAddAtomW(kHotKeyStopAtomName));
    Register(g_intHotKeyStart, start);
    Register(g_intHotKeyStop, stop);
    g_hotKeyDispatch.SetTarget(&target);
    // Whether or not a key was registered: the hook is what the release undoes.
    S_HookWindow(m_window);
    m_holding = true;
}

// A key another program holds fails here (error 1409) and simply does nothing.
void Win32KeyGrabber::Register(int16_t atom, const std::optional<KeyChord>& chord) {
    if (!chord) {
        return;
    }
    if (const auto key = TranslateChord(*chord, kWin32KeyCodes)) {
        ::RegisterHotKey(m_window, WidenHotKeyId(atom), key->modifiers, key->key);
    }
}

void Win32KeyGrabber::ReleaseKeys() {
    if (!m_holding) {
        return;
    }
    m_holding = false;
    ::UnregisterHotKey(m_window, WidenHotKeyId(g_intHotKeyStart));
    ::UnregisterHotKey(m_window, WidenHotKeyId(g_intHotKeyStop));
    ::GlobalDeleteAtom(static_cast<ATOM>(g_intHotKeyStart));
    ::GlobalDeleteAtom(static_cast<ATOM>(g_intHotKeyStop));
    F_UnhookWindow(m_window);
}

}  // namespace pendrel
