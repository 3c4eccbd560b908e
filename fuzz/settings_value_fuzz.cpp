// The text of one settings value against the four lists: whatever the file holds, the index
// that comes back is one its list has, it is written back as text that reads as the same
// index, and a plain decimal rounds as the floating-point conversion of the C library does.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "core/option_lists.h"
#include "core/settings_file.h"
#include "fuzz_check.h"

namespace {

using pendrel::IndexToIniValue;
using pendrel::IniValueToIndex;
using pendrel::kAllLists;
using pendrel::kNoSelection;
using pendrel::ListId;
using pendrel::ListItems;

bool IsListIndex(int32_t index, ListId list) {
    return index >= 0 && static_cast<size_t>(index) < ListItems(list).size();
}

// What a number selects in a list: -1 clears it, an index selects it, anything else keeps it.
std::optional<int16_t> Selects(int32_t number, ListId list) {
    if (number == kNoSelection || IsListIndex(number, list)) {
        return static_cast<int16_t>(number);
    }
    return std::nullopt;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// A second opinion on plain decimals ([+-]digits[.digits], blanks around) from strtod and
// the default half-to-even rounding, for texts whose value a double holds closely enough
// to tell which side of a half it falls: 15 significant digits at most.
struct Opinion {
    bool known = false;  // too many digits to say
    std::optional<int16_t> selects;
};

Opinion Reference(std::string_view text, ListId list) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    size_t i = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
    std::string digits;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        digits += text[i];
    }
    const size_t integerDigits = digits.size();
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && IsDigit(text[i]); ++i) {
            digits += text[i];
        }
    }
    if (i != text.size() || digits.empty()) {
        return {true, std::nullopt};  // not a plain decimal: the list keeps its selection
    }
    // Significant digits: no leading zeros, no trailing zeros after the point.
    size_t last = digits.size();
    while (last > integerDigits && digits[last - 1] == '0') {
        --last;
    }
    const size_t first = digits.find_first_not_of('0');
    if (first != std::string::npos && last - first > 15) {
        return {};
    }
    const std::string copy(text);
    const double rounded = std::nearbyint(std::strtod(copy.c_str(), nullptr));
    if (rounded < INT16_MIN || rounded > INT16_MAX) {
        return {true, std::nullopt};
    }
    return {true, Selects(static_cast<int32_t>(rounded), list)};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string padded = " \t" + std::string(text) + "\t ";

    for (const ListId list : kAllLists) {
        const std::optional<int16_t> index = IniValueToIndex(text, list);
        if (index) {
            FUZZ_CHECK(*index == kNoSelection || IsListIndex(*index, list));
            const std::string written = IndexToIniValue(*index);
            FUZZ_CHECK(IniValueToIndex(written, list) == index);
            if (list == ListId::kSpeed) {
                FUZZ_CHECK(pendrel::SpeedStep(*index).has_value() == (*index != kNoSelection));
            }
        }
        FUZZ_CHECK(IniValueToIndex(padded, list) == index);
        if (const Opinion expected = Reference(text, list); expected.known) {
            FUZZ_CHECK(index == expected.selects);
        }
    }

    // Any index the lists could carry, taken from the input's first two bytes.
    if (size >= sizeof(int16_t)) {
        int16_t any = 0;
        std::memcpy(&any, data, sizeof any);
        const std::string written = IndexToIniValue(any);
        for (const ListId list : kAllLists) {
            FUZZ_CHECK(IniValueToIndex(written, list) == Selects(any, list));
        }
        FUZZ_CHECK(pendrel::SpeedStep(any).has_value() == IsListIndex(any, ListId::kSpeed));
    }
    return 0;
}
