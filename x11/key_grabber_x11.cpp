#include "x11/key_grabber_x11.h"

#include <xcb/xcb_keysyms.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <utility>

#include "x11/xcb_reply.h"

namespace pendrel {
namespace {

// Shift, Lock, Control and Mod1-Mod5. Above them a key event's state carries the mouse
// buttons held and, on a connection that uses XKB (Qt's does), the keyboard group.
constexpr uint16_t kModifierBits = 0xFF;
constexpr uint8_t kSentEventBit = 0x80;

constexpr xcb_keysym_t kNumLockKeysym = 0xFF7F;

}  // namespace

X11KeyGrabber::X11KeyGrabber(xcb_connection_t* connection, xcb_window_t root)
    : m_connection(connection), m_root(root), m_symbols(xcb_key_symbols_alloc(connection)) {
    m_dispatch.SetAfterHandling([this] { UngrabReleased(); });
}

X11KeyGrabber::~X11KeyGrabber() {
    // The keys go with the object, at once, even inside a handling.
    m_released.insert(m_released.end(), m_grabs.begin(), m_grabs.end());
    m_grabs.clear();
    UngrabReleased();
    xcb_key_symbols_free(m_symbols);
}

void X11KeyGrabber::GrabKeys(std::optional<KeyChord> start, std::optional<KeyChord> stop,
                             HotKeyTarget& target) {
    m_dispatch.SetTarget(&target);
    m_chords = {start, stop};
    std::vector<PassiveGrab> pool = std::move(m_released);
    m_released.clear();
    pool.insert(pool.end(), m_grabs.begin(), m_grabs.end());
    m_grabs.clear();
    TakeKeys(std::move(pool));
}

void X11KeyGrabber::ReleaseKeys() {
    m_chords = {};
    m_keys.clear();
    if (m_dispatch.Handling()) {
        m_released.insert(m_released.end(), m_grabs.begin(), m_grabs.end());
        m_grabs.clear();
        return;
    }
    Ungrab(m_grabs);
    Ungrab(m_released);
    const bool any = !m_grabs.empty() || !m_released.empty();
    m_grabs.clear();
    m_released.clear();
    if (any) {
        Sync();
    }
}

bool X11KeyGrabber::HandleEvent(const xcb_generic_event_t& event) {
    const uint8_t type = event.response_type & ~kSentEventBit;
    if (type == XCB_MAPPING_NOTIFY) {
        auto mapping = reinterpret_cast<const xcb_mapping_notify_event_t&>(event);
        if (mapping.request == XCB_MAPPING_KEYBOARD || mapping.request == XCB_MAPPING_MODIFIER) {
            xcb_refresh_keyboard_mapping(m_symbols, &mapping);
            if (m_grabs.empty() && !m_chords[0] && !m_chords[1]) {
                return false;
            }
            std::vector<PassiveGrab> pool = std::move(m_grabs);
            m_grabs.clear();
            TakeKeys(std::move(pool));
        }
        return false;
    }
    // A press another client sends to one of our windows is not the keyboard's.
    if (event.response_type != XCB_KEY_PRESS) {
        return false;
    }
    const auto mode = ModeOf(reinterpret_cast<const xcb_key_press_event_t&>(event));
    if (!mode) {
        return false;
    }
    m_dispatch.Press(*mode);
    return true;
}

void X11KeyGrabber::UngrabReleased() {
    if (!m_released.empty()) {
        Ungrab(m_released);
        m_released.clear();
        Sync();
    }
}

void X11KeyGrabber::TakeKeys(std::vector<PassiveGrab> pool) {
    m_keys.clear();
    m_numLock = FindNumLock();
    for (int16_t mode = 0; mode < 2; ++mode) {
        if (const auto& chord = m_chords[static_cast<size_t>(mode)]) {
            TakeKey(mode, *chord, pool);
        }
    }
    Ungrab(pool);
    if (!pool.empty()) {
        Sync();
    }
}

void X11KeyGrabber::TakeKey(int16_t mode, const KeyChord& chord, std::vector<PassiveGrab>& pool) {
    const auto translated = TranslateChord(chord, kX11KeyCodes);
    if (!translated) {
        return;
    }
    const std::vector<xcb_keycode_t> keycodes = Keycodes(translated->key);
    if (keycodes.empty()) {
        return;  // not on this keyboard
    }
    const auto modifiers = static_cast<uint16_t>(translated->modifiers);
    // An X grab matches the modifier state exactly, and Windows' hotkeys ignore CapsLock and
    // NumLock: every combination of the two locks gets its own grab.
    std::vector<uint16_t> variants;
    for (uint16_t locks : {uint16_t{0}, uint16_t{XCB_MOD_MASK_LOCK}, m_numLock,
                           static_cast<uint16_t>(XCB_MOD_MASK_LOCK | m_numLock)}) {
        if (std::find(variants.begin(), variants.end(), locks) == variants.end()) {
            variants.push_back(locks);
        }
    }

    std::vector<PassiveGrab> kept;
    std::vector<PassiveGrab> asked;
    std::vector<xcb_void_cookie_t> cookies;
    for (xcb_keycode_t keycode : keycodes) {
        for (uint16_t locks : variants) {
            const PassiveGrab grab{keycode, static_cast<uint16_t>(modifiers | locks)};
            if (const auto held = std::find(pool.begin(), pool.end(), grab); held != pool.end()) {
                pool.erase(held);
                kept.push_back(grab);
                continue;
            }
            // owner_events 0: while the grab is active every keyboard event is reported on
            // the root window, so none of it reaches a window of ours as typing either.
            cookies.push_back(xcb_grab_key_checked(m_connection, 0, m_root, grab.modifiers,
                                                   grab.keycode, XCB_GRAB_MODE_ASYNC,
                                                   XCB_GRAB_MODE_ASYNC));
            asked.push_back(grab);
        }
    }
    // An error is BadAccess: another client holds this combination. The key is then not ours
    // at all, so that it behaves the same whichever lock is on.
    std::vector<PassiveGrab> granted = kept;
    bool refused = false;
    for (size_t i = 0; i < cookies.size(); ++i) {
        if (XcbReply<xcb_generic_error_t> error{xcb_request_check(m_connection, cookies[i])}) {
            refused = true;
        } else {
            granted.push_back(asked[i]);
        }
    }
    if (refused) {
        Ungrab(granted);
        return;
    }
    m_grabs.insert(m_grabs.end(), granted.begin(), granted.end());
    m_keys.push_back(HeldKey{mode, modifiers, keycodes});
}

// Only the modifiers count; CapsLock and NumLock were grabbed either way. Any other modifier
// (Alt, Super, AltGr) makes it another key, as it does for a Windows hotkey.
std::optional<int16_t> X11KeyGrabber::ModeOf(const xcb_key_press_event_t& press) const {
    const auto state =
        static_cast<uint16_t>(press.state & kModifierBits & ~(XCB_MOD_MASK_LOCK | m_numLock));
    for (const HeldKey& key : m_keys) {
        if (key.modifiers == state && std::find(key.keycodes.begin(), key.keycodes.end(),
                                                press.detail) != key.keycodes.end()) {
            return key.mode;
        }
    }
    return std::nullopt;
}

std::vector<xcb_keycode_t> X11KeyGrabber::Keycodes(xcb_keysym_t keysym) {
    std::vector<xcb_keycode_t> keycodes;
    if (XcbReply<xcb_keycode_t> list{xcb_key_symbols_get_keycode(m_symbols, keysym)}) {
        for (const xcb_keycode_t* code = list.get(); *code != XCB_NO_SYMBOL; ++code) {
            keycodes.push_back(*code);
        }
    }
    return keycodes;
}

// The modifier NumLock is bound to; Mod2, where X servers put it, when it is on none.
uint16_t X11KeyGrabber::FindNumLock() {
    const std::vector<xcb_keycode_t> numLock = Keycodes(kNumLockKeysym);
    XcbReply<xcb_get_modifier_mapping_reply_t> map{xcb_get_modifier_mapping_reply(
        m_connection, xcb_get_modifier_mapping(m_connection), nullptr)};
    if (!map || numLock.empty()) {
        return XCB_MOD_MASK_2;
    }
    const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(map.get());
    const int perModifier = map->keycodes_per_modifier;
    // Shift, Lock and Control are never taken for it.
    for (int modifier = 3; modifier < 8; ++modifier) {
        for (int i = 0; i < perModifier; ++i) {
            const xcb_keycode_t code = codes[modifier * perModifier + i];
            if (code != 0 && std::find(numLock.begin(), numLock.end(), code) != numLock.end()) {
                return static_cast<uint16_t>(1u << modifier);
            }
        }
    }
    return XCB_MOD_MASK_2;
}

void X11KeyGrabber::Ungrab(const std::vector<PassiveGrab>& grabs) {
    for (const PassiveGrab& grab : grabs) {
        xcb_ungrab_key(m_connection, grab.keycode, m_root, grab.modifiers);
    }
}

// A round trip: when it returns, the server has carried out everything sent before it.
void X11KeyGrabber::Sync() {
    std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
}

}  // namespace pendrel
