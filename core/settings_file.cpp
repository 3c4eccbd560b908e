#include "core/settings_file.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace pendrel {

namespace {

constexpr std::array<SettingKey, 4> kSettingKeys{{
    {ListId::kDirection, "MOVE_1", "0"},   // both axes
    {ListId::kSpeed, "MOVE_2", "2"},       // "普通", 50 px per tick
    {ListId::kStartKey, "BUTTON_1", "0"},  // Shift+Ctrl+F1
    {ListId::kStopKey, "BUTTON_2", "0"},   // Escape
}};

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Any magnitude beyond the signed 16-bit range behaves the same, so the integer part is
// held at this ceiling instead of growing: a file may carry hundreds of digits.
constexpr int32_t kMagnitudeCeiling = 100000;

// A decimal number (optional sign, digits, optional '.' and fraction digits, at least one
// digit in all) rounded to an integer, or nothing when the text is not such a number or
// does not fit in a signed 16-bit integer.
//
// Rounding is half to even (1.5 -> 2, 2.5 -> 2, 0.5 -> 0, -1.5 -> -2): it is how numeric
// conversions conventionally round, and exact halves fall up and down in equal measure, so
// a hand-written "2.5" is not quietly pushed one way more often than the other.
std::optional<int16_t> ParseRoundedInt16(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }

    int32_t magnitude = 0;
    size_t digits = 0;
    size_t i = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i, ++digits) {
        magnitude = std::min(magnitude * 10 + (text[i] - '0'), kMagnitudeCeiling);
    }

    // The fraction only decides the rounding: its first digit against 5, and whether
    // anything non-zero follows a 5.
    enum class Fraction { kBelowHalf, kHalf, kAboveHalf } fraction = Fraction::kBelowHalf;
    if (i < text.size() && text[i] == '.') {
        ++i;
        bool first = true;
        for (; i < text.size() && IsDigit(text[i]); ++i, ++digits) {
            const char d = text[i];
            if (first) {
                fraction = d < '5'    ? Fraction::kBelowHalf
                           : d == '5' ? Fraction::kHalf
                                      : Fraction::kAboveHalf;
                first = false;
            } else if (fraction == Fraction::kHalf && d != '0') {
                fraction = Fraction::kAboveHalf;
            }
        }
    }
    if (digits == 0 || i != text.size()) {
        return std::nullopt;
    }

    if (fraction == Fraction::kAboveHalf || (fraction == Fraction::kHalf && magnitude % 2 != 0)) {
        ++magnitude;
    }
    const int32_t value = negative ? -magnitude : magnitude;
    if (value < INT16_MIN || value > INT16_MAX) {
        return std::nullopt;
    }
    return static_cast<int16_t>(value);
}

}  // namespace

std::span<const SettingKey> SettingKeys() {
    return kSettingKeys;
}

// What a stored value does to its list, in this order:
//   blanks (spaces, tabs) around the value     ignored
//   not a decimal number, or outside int16     nothing: the list keeps its selection
//   -1 (after rounding)                        kNoSelection
//   0 .. items - 1 (after rounding)            that index
//   any other number                           nothing: the list keeps its selection
std::optional<int16_t> IniValueToIndex(std::string_view value, ListId list) {
    const std::optional<int16_t> number = ParseRoundedInt16(TrimBlanks(value));
    if (!number) {
        return std::nullopt;
    }
    if (*number == kNoSelection) {
        return kNoSelection;
    }
    if (*number < 0 || static_cast<size_t>(*number) >= ListItems(list).size()) {
        return std::nullopt;
    }
    return number;
}

std::string IndexToIniValue(int16_t index) {
    return std::to_string(index);
}

}  // namespace pendrel
