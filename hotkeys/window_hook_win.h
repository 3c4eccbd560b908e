#pragma once

#include <windows.h>

#include <cstdint>
#include <string_view>

#include "hotkeys/hotkeys.h"

namespace pendrel {

// modAPI's window hook: a replacement window procedure on the main window that hands the
// hotkey messages to the form and passes every message on to the window's own procedure.

// The window procedure in place before the hook; 0 until the first hook. Pointer-sized,
// so that the 64-bit build keeps the whole address.
inline LONG_PTR g_lngPrevWndProc = 0;
// -1 while F_WindowProc handles a hotkey, so that messages the handling itself sends to
// the window are only passed on and never start a second handling.
inline int16_t g_blnInProc = 0;
// Where the hooked procedure sends the hotkeys.
inline HotKeyTarget* g_hotKeyTarget = nullptr;

void S_HookWindow(HWND hWnd);
// Puts the window's own procedure back; returns what it replaced, or 0 when nothing was
// ever hooked.
LONG_PTR F_UnhookWindow(HWND hWnd);
LRESULT CALLBACK F_WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

// The real atoms, hotkeys and hook, for one window.
class Win32HotKeys final : public HotKeyServices {
public:
    void Bind(HWND window) { m_window = window; }

    int16_t AddAtom(std::string_view name) override;
    void DeleteAtom(int16_t atom) override;
    void Register(int32_t identifier, uint32_t modifiers, uint32_t virtualKey) override;
    void Unregister(int32_t identifier) override;
    void HookWindow(HotKeyTarget& target) override;
    void UnhookWindow() override;

private:
    HWND m_window = nullptr;
};

}  // namespace pendrel
