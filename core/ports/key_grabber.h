#pragma once

#include <cstdint>
#include <optional>

#include "core/hotkeys.h"

namespace pendrel {

// What S_HotKey is told: which of the two keys was pressed.
inline constexpr int16_t kStartKeyMode = 0;
inline constexpr int16_t kStopKeyMode = 1;

// Receives the keys: the main form's S_HotKey, kStartKeyMode or kStopKeyMode.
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
    // handling of another (through a KeyDispatch). The form releases first; a grab over a
    // grab replaces it all the same.
    virtual void GrabKeys(std::optional<KeyChord> start, std::optional<KeyChord> stop,
                          HotKeyTarget& target) = 0;
    // Lets both keys go; harmless when nothing is held, also a second time.
    virtual void ReleaseKeys() = 0;
};

}  // namespace pendrel
