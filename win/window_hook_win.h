#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>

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
// -1 while F_WindowProc handles a hotkey, so that messages the handling itself sends to
// the window are only passed on and never start a second handling.
inline int16_t g_blnInProc = 0;
// Where the hooked procedure sends the hotkeys.
inline HotKeyTarget* g_hotKeyTarget = nullptr;

// An identifier as it is registered and compared: widened with its sign.
constexpr int32_t WidenHotKeyId(int16_t atom) {
    return atom;
}

// What a hotkey message with this identifier asks of the form: 0 start, 1 stop, or
// nothing for an identifier that is neither key.
std::optional<int16_t> HotKeyMode(int32_t identifier);

// A chord as RegisterHotKey takes it; nothing for a key name without a virtual key.
struct Win32HotKey {
    UINT modifiers;
    UINT virtualKey;
    friend bool operator==(const Win32HotKey&, const Win32HotKey&) = default;
};
std::optional<Win32HotKey> ToWin32HotKey(const KeyChord& chord);

void S_HookWindow(HWND hWnd);
// Puts the window's own procedure back; returns what it replaced, or 0 when nothing was
// ever hooked.
LONG_PTR F_UnhookWindow(HWND hWnd);
LRESULT CALLBACK F_WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) noexcept;

// The keys of one window: atoms, RegisterHotKey and the hook.
class Win32KeyGrabber final : public KeyGrabber {
public:
    void Bind(HWND window) { m_window = window; }

    // Adds both atoms, registers the keys under them and hooks the window.
    void GrabKeys(std::optional<KeyChord> start, std::optional<KeyChord> stop,
                  HotKeyTarget& target) override;
    // Unregisters both, deletes both atoms and unhooks the window. Before the first grab the
    // atoms are 0, and these calls fail harmlessly.
    void ReleaseKeys() override;

private:
    void Register(int16_t atom, const std::optional<KeyChord>& chord);

    HWND m_window = nullptr;
};

}  // namespace pendrel
