#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>

#include "core/hotkeys.h"
#include "core/key_dispatch.h"
#include "core/ports/key_grabber.h"

namespace pendrel {

// modAPI on Win32: the keys are hotkeys registered under global atoms, and a replacement
// window procedure on the main window hands their messages to the form and passes every
// message on to the window's own procedure.

// The atom names whose atoms identify the two hotkeys.
inline constexpr wchar_t kHotKeyStartAtomName[] = L"HOTKEY1";
inline constexpr wchar_t kHotKeyStopAtomName[] = L"HOTKEY2";

// The identifiers of the registered keys: string atoms (0xC000-0xFFFF), so negative here.
inline int16_t g_intHotKeyStart = 0;
inline int16_t g_intHotKeyStop = 0;

// The window procedure in place before the hook; 0 until the first hook. Pointer-sized,
// so that the 64-bit build keeps the whole address.
inline LONG_PTR g_lngPrevWndProc = 0;
// Where the hooked procedure sends the hotkeys; it keeps messages that the handling itself
// sends to the window from starting a second handling (modAPI's g_blnInProc).
inline KeyDispatch g_hotKeyDispatch;

// An identifier as it is registered and compared: widened with its sign.
constexpr int32_t WidenHotKeyId(int16_t atom) {
    return atom;
}

// What a hotkey message with this identifier asks of the form: 0 start, 1 stop, or
// nothing for an identifier that is neither key.
std::optional<int16_t> HotKeyMode(int32_t identifier);

// RegisterHotKey's numbers: MOD_ flags and virtual keys (VK_F1 to VK_F24 run in order).
inline constexpr PlatformKeyCodes kWin32KeyCodes{MOD_SHIFT, MOD_CONTROL, VK_ESCAPE, VK_F1, 24};

// Installs F_WindowProc on the window; a window already hooked keeps the procedure stored
// the first time, which the hook passes every message on to.
void S_HookWindow(HWND hWnd);
// Puts the window's own procedure back; returns what it replaced, or 0 when nothing was
// ever hooked.
LONG_PTR F_UnhookWindow(HWND hWnd);
LRESULT CALLBACK F_WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) noexcept;

// The keys of one window: atoms, RegisterHotKey and the hook.
class Win32KeyGrabber final : public KeyGrabber {
public:
    void Bind(HWND window) { m_window = window; }

    // Adds both atoms, registers the keys under them and hooks the window; what an earlier
    // grab still holds is released first.
    void GrabKeys(std::optional<KeyChord> start, std::optional<KeyChord> stop,
                  HotKeyTarget& target) override;
    // Unregisters both, deletes both atoms and unhooks the window, once per grab: an atom
    // deleted twice may take away another program's atom of the same name.
    void ReleaseKeys() override;

private:
    void Register(int16_t atom, const std::optional<KeyChord>& chord);

    HWND m_window = nullptr;
    bool m_holding = false;
};

}  // namespace pendrel
