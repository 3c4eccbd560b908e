#include "core/hotkeys.h"

#include <array>

namespace pendrel {
namespace {

constexpr uint8_t kShiftControl = kModifierShift | kModifierControl;

constexpr std::array<KeyChord, 4> kStartKeys{{
    {kShiftControl, "F1"},
    {kShiftControl, "F2"},
    {kShiftControl, "F3"},
    {kShiftControl, "F4"},
}};

constexpr std::array<KeyChord, 5> kStopKeys{{
    {kModifierNone, "Escape"},  // Escape alone
    {kShiftControl, "F5"},
    {kShiftControl, "F6"},
    {kShiftControl, "F7"},
    {kShiftControl, "F8"},
}};

template <size_t N>
std::optional<KeyChord> Lookup(const std::array<KeyChord, N>& table, int16_t index) {
    if (index < 0 || static_cast<size_t>(index) >= N) {
        return std::nullopt;
    }
    return table[static_cast<size_t>(index)];
}

}  // namespace

std::optional<KeyChord> StartHotKey(int16_t index) {
    return Lookup(kStartKeys, index);
}

std::optional<KeyChord> StopHotKey(int16_t index) {
    return Lookup(kStopKeys, index);
}

}  // namespace pendrel
