#include "hotkeys/hotkeys.h"

#include <array>

namespace pendrel {
namespace {

constexpr std::array<HotKey, 4> kStartKeys{{
    {kModShiftControl, kVkF1},      // Shift+Ctrl+F1
    {kModShiftControl, kVkF1 + 1},  // Shift+Ctrl+F2
    {kModShiftControl, kVkF1 + 2},  // Shift+Ctrl+F3
    {kModShiftControl, kVkF1 + 3},  // Shift+Ctrl+F4
}};

constexpr std::array<HotKey, 5> kStopKeys{{
    {kModNone, kVkEscape},          // Escape alone
    {kModShiftControl, kVkF1 + 4},  // Shift+Ctrl+F5
    {kModShiftControl, kVkF1 + 5},  // Shift+Ctrl+F6
    {kModShiftControl, kVkF1 + 6},  // Shift+Ctrl+F7
    {kModShiftControl, kVkF1 + 7},  // Shift+Ctrl+F8
}};

template <size_t N>
std::optional<HotKey> Lookup(const std::array<HotKey, N>& table, int16_t index) {
    if (index < 0 || static_cast<size_t>(index) >= N) {
        return std::nullopt;
    }
    return table[static_cast<size_t>(index)];
}

}  // namespace

std::optional<HotKey> StartHotKey(int16_t index) {
    return Lookup(kStartKeys, index);
}

std::optional<HotKey> StopHotKey(int16_t index) {
    return Lookup(kStopKeys, index);
}

std::optional<int16_t> HotKeyMode(int32_t identifier) {
    if (identifier == WidenHotKeyId(g_intHotKeyStart)) {
        return int16_t{0};
    }
    if (identifier == WidenHotKeyId(g_intHotKeyStop)) {
        return int16_t{1};
    }
    return std::nullopt;
}

}  // namespace pendrel
