#pragma once

#include <cstdint>
#include <optional>

namespace pendrel {

// modAPI: the start and stop keys, taken system-wide.

// Modifier keys a chord holds down, as bits.
enum KeyModifier : uint8_t {
    kModifierNone = 0,
    kModifierShift = 1 << 0,
    kModifierControl = 1 << 1,
};

// A key the lists name: Escape, or a function key by its number (1 for F1).
struct Key {
    enum class Kind : uint8_t { kEscape, kFunction };
    Kind kind;
    uint8_t number = 0;
    friend bool operator==(const Key&, const Key&) = default;
};
inline constexpr Key kEscapeKey{Key::Kind::kEscape};
constexpr Key FunctionKey(uint8_t number) {
    return {Key::Kind::kFunction, number};
}

// A key combination: the modifiers held and the key.
struct KeyChord {
    uint8_t modifiers;
    Key key;
    friend bool operator==(const KeyChord&, const KeyChord&) = default;
};

// The key for a selected index of the start-key and stop-key lists; nothing for an index
// outside the table (no selection included), which takes no key.
std::optional<KeyChord> StartHotKey(int16_t index);
std::optional<KeyChord> StopHotKey(int16_t index);

// How a platform numbers what a chord holds: its bits for Shift and Control, its code for
// Escape, and the codes of its function keys F1 to F<functionKeys>, which run on from `f1`.
struct PlatformKeyCodes {
    uint32_t shift;
    uint32_t control;
    uint32_t escape;
    uint32_t f1;
    uint8_t functionKeys;
};

// A chord in a platform's numbers.
struct PlatformChord {
    uint32_t modifiers;
    uint32_t key;
    friend bool operator==(const PlatformChord&, const PlatformChord&) = default;
};

// Nothing for a key the platform has no code for: such a key is not taken.
std::optional<PlatformChord> TranslateChord(const KeyChord& chord, const PlatformKeyCodes& codes);

}  // namespace pendrel
