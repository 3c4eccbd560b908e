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

// Receives the keys: the main form's S_HotKey, 0 for the start key and 1 for the stop key.
class HotKeyTarget {
public:
    virtual void S_HotKey(int16_t intMode) = 0;

protected:
    ~HotKeyTarget() = default;
};

// Takes the two keys system-wide for the main window, and lets them go. A key that another
// program holds is simply not taken; nothing is reported.
class KeyGrabber {
public:
    virtual ~KeyGrabber() = default;
    // Takes the keys (a missing one is not taken) and sends their presses to `target`:
    // the start key as S_HotKey(0), the stop key as S_HotKey(1), never one inside the
    // handling of another. Called with nothing held: the form releases first.
    virtual void GrabKeys(std::optional<KeyChord> start, std::optional<KeyChord> stop,
                          HotKeyTarget& target) = 0;
    // Lets both keys go; harmless when nothing is held.
    virtual void ReleaseKeys() = 0;
};

}  // namespace pendrel
