#include "core/hotkeys.h"

#include <array>

namespace pendrel {
namespace {

constexpr uint8_t kShiftControl = kModifierShift | kModifierControl;

constexpr std::array<KeyChord, 4> kStartKeys{{
    {kShiftControl, FunctionKey(1)},
    {kShiftControl, FunctionKey(2)},
    {kShiftControl, FunctionKey(3)},
    {kShiftControl, FunctionKey(4)},
}};

constexpr std::array<KeyChord, 5> kStopKeys{{
    {kModifierNone, kEscapeKey},  // Escape alone
    {kShiftControl, FunctionKey(5)},
    {kShiftControl, FunctionKey(6)},
    {kShiftControl, FunctionKey(7)},
    {kShiftControl, FunctionKey(8)},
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

std::optional<PlatformChord> TranslateChord(const KeyChord& chord, const PlatformKeyCodes& codes) {
    uint32_t modifiers = 0;
    if (chord.modifiers & kModifierShift) {
        modifiers |= codes.shift;
    }
    if (chord.modifiers & kModifierControl) {
        modifiers |= codes.control;
    }
    switch (chord.key.kind) {
        case Key::Kind::kEscape:
            return PlatformChord{modifiers, codes.escape};
        case Key::Kind::kFunction:
            if (chord.key.number < 1 || chord.key.number > codes.functionKeys) {
                return std::nullopt;
            }
            return PlatformChord{modifiers, codes.f1 + chord.key.number - 1u};
    }
    return std::nullopt;
}

}  // namespace pendrel
