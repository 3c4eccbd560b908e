#include "win/window_hook_win.h"

#include <array>
#include <utility>

#include "win/window_win.h"

namespace pendrel {
namespace {

constexpr std::array<std::pair<std::string_view, UINT>, 9> kVirtualKeys{{
    {"F1", VK_F1},
    {"F2", VK_F2},
    {"F3", VK_F3},
    {"F4", VK_F4},
    {"F5", VK_F5},
    {"F6", VK_F6},
    {"F7", VK_F7},
    {"F8", VK_F8},
    {"Escape", VK_ESCAPE},
}};

}  // namespace

std::optional<int16_t> HotKeyMode(int32_t identifier) {
    if (identifier == WidenHotKeyId(g_intHotKeyStart)) {
        return int16_t{0};
    }
    if (identifier == WidenHotKeyId(g_intHotKeyStop)) {
        return int16_t{1};
    }
    return std::nullopt;
}

std::optional<Win32HotKey> ToWin32HotKey(const KeyChord& chord) {
    UINT modifiers = 0;
    if (chord.modifiers & kModifierShift) {
        modifiers |= MOD_SHIFT;
    }
    if (chord.modifiers & kModifierControl) {
        modifiers |= MOD_CONTROL;
    }
    for (const auto& [name, virtualKey] : kVirtualKeys) {
        if (name == chord.key) {
            return Win32HotKey{modifiers, virtualKey};
        }
    }
    return std::nullopt;
}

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

LRESULT CALLBACK F_WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) noexcept {
    if (g_blnInProc == 0) {
        g_blnInProc = -1;
        if (uMsg == WM_HOTKEY && g_hotKeyTarget) {
            // Only the low 32 bits carry the identifier; whether a 64-bit wParam repeats
            // its sign above them is not ours to rely on.
            if (const auto mode = HotKeyMode(static_cast<int32_t>(wParam))) {
                try {
                    g_hotKeyTarget->S_HotKey(*mode);
                } catch (...) {
                    // Not through the system's frames: the program's loop throws it again.
                    KeepCallbackException();
                }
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

void Win32KeyGrabber::GrabKeys(std::optional<KeyChord> start, std::optional<KeyChord> stop,
                               HotKeyTarget& target) {
    g_intHotKeyStart = static_cast<int16_t>(::GlobalAddAtomW(kHotKeyStartAtomName));
    g_intHotKeyStop = static_cast<int16_t>(::GlobalAddAtomW(kHotKeyStopAtomName));
    Register(g_intHotKeyStart, start);
    Register(g_intHotKeyStop, stop);
    g_hotKeyTarget = &target;
    // Whether or not a key was registered: the hook is what the release undoes.
    S_HookWindow(m_window);
}

// A key another program holds fails here (error 1409) and simply does nothing.
void Win32KeyGrabber::Register(int16_t atom, const std::optional<KeyChord>& chord) {
    if (!chord) {
        return;
    }
    if (const auto key = ToWin32HotKey(*chord)) {
        ::RegisterHotKey(m_window, WidenHotKeyId(atom), key->modifiers, key->virtualKey);
    }
}

void Win32KeyGrabber::ReleaseKeys() {
    ::UnregisterHotKey(m_window, WidenHotKeyId(g_intHotKeyStart));
    ::UnregisterHotKey(m_window, WidenHotKeyId(g_intHotKeyStop));
    ::GlobalDeleteAtom(static_cast<ATOM>(g_intHotKeyStart));
    ::GlobalDeleteAtom(static_cast<ATOM>(g_intHotKeyStop));
    F_UnhookWindow(m_window);
}

}  // namespace pendrel
