#pragma once

#include <xcb/xcb.h>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/hotkeys.h"
#include "core/key_dispatch.h"
#include "core/ports/key_grabber.h"

typedef struct _XCBKeySymbols xcb_key_symbols_t;

namespace pendrel {

// The X numbers of what a chord holds: modifier masks and keysyms (XK_F1 to XK_F35 run in
// order).
inline constexpr PlatformKeyCodes kX11KeyCodes{XCB_MOD_MASK_SHIFT, XCB_MOD_MASK_CONTROL,
                                               0xFF1B /* XK_Escape */, 0xFFBE /* XK_F1 */, 35};

// The two keys as passive grabs on the root window of one xcb connection. Whoever reads the
// connection's events hands them to HandleEvent; a press of a key held here goes to the
// target. Single-threaded: everything runs where the events are read.
class X11KeyGrabber final : public KeyGrabber {
public:
    X11KeyGrabber(xcb_connection_t* connection, xcb_window_t root);
    ~X11KeyGrabber() override;
    X11KeyGrabber(const X11KeyGrabber&) = delete;
    X11KeyGrabber& operator=(const X11KeyGrabber&) = delete;

    // A key takes every keycode its keysym is on, each with the lock variants (none,
    // CapsLock, NumLock, both). When another client holds any of them the key is not taken
    // at all. Returns once the server has answered.
    void GrabKeys(std::optional<KeyChord> start, std::optional<KeyChord> stop,
                  HotKeyTarget& target) override;
    // Returns once the server has let the keys go, except inside a key's handling: there the
    // grabs stay until the handling ends or a GrabKeys inside it takes them over, so that a
    // key held down never slips through to the focused window while it re-grabs.
    void ReleaseKeys() override;

    // One event read from the connection. True when it is a press of one of our keys, which
    // then belongs to us and nobody else; it goes to the target through the dispatch, which
    // drops it while a handling runs. A keyboard or modifier mapping change takes the keys
    // again on their new keycodes and is left for others to see too.
    bool HandleEvent(const xcb_generic_event_t& event);

private:
    // One passive grab: a keycode with an exact modifier state.
    struct PassiveGrab {
        xcb_keycode_t keycode;
        uint16_t modifiers;
        friend bool operator==(const PassiveGrab&, const PassiveGrab&) = default;
    };
    // A key taken: what its presses look like once the lock bits are masked off.
    struct HeldKey {
        int16_t mode;
        uint16_t modifiers;
        std::vector<xcb_keycode_t> keycodes;
    };

    // Grabs m_chords anew; grabs in `pool` that are still wanted are kept as they are, the
    // rest are let go.
    void TakeKeys(std::vector<PassiveGrab> pool);
    void TakeKey(int16_t mode, const KeyChord& chord, std::vector<PassiveGrab>& pool);
    std::optional<int16_t> ModeOf(const xcb_key_press_event_t& press) const;
    std::vector<xcb_keycode_t> Keycodes(xcb_keysym_t keysym);
    uint16_t FindNumLock();
    void Ungrab(const std::vector<PassiveGrab>& grabs);
    void Sync();
    // Lets go at the server what was released while a handling ran.
    void UngrabReleased();

    xcb_connection_t* m_connection;
    xcb_window_t m_root;
    xcb_key_symbols_t* m_symbols;
    KeyDispatch m_dispatch;
    // What the form asked for, kept for a keyboard mapping change.
    std::array<std::optional<KeyChord>, 2> m_chords;
    std::vector<HeldKey> m_keys;
    std::vector<PassiveGrab> m_grabs;
    // Released inside a handling and not yet let go at the server.
    std::vector<PassiveGrab> m_released;
    // The modifier bit NumLock sets, as the grabs were made with it.
    uint16_t m_numLock = XCB_MOD_MASK_2;
};

}  // namespace pendrel
