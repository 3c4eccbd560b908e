#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace pendrel {

// modAPI: the start and stop keys, taken system-wide.

// Modifier keys a chord holds down, as bits.
enum KeyModifier : uint8_t {
    kModifierNone = 0,
    kModifierShift = 1 << 0,
    kModifierControl = 1 << 1,
};

// A key combination: the modifiers and the key's name. The names are the X keysym names
// ("F1", "Escape"); each platform maps them to its own key numbers.
struct KeyChord {
    uint8_t modifiers;
    std::string_view key;
    friend bool operator==(const KeyChord&, const KeyChord&) = default;
};

// The key for a selected index of the start-key and stop-key lists; nothing for an index
// outside the table (no selection included), which takes no key.
std::optional<KeyChord> StartHotKey(int16_t index);
std::optional<KeyChord> StopHotKey(int16_t index);

}  // namespace pendrel
