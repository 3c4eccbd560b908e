// The settings file's reading and writing rules over any bytes. The input is a section, a key,
// a value, a second section and key (each a libFuzzer random-length string ending at a lone
// backslash), then the file itself. Any file reads without harm; a write reads back as the
// value written, keeps every other line byte for byte and every other key's value, and a
// second identical write changes nothing (which lets a save skip the disk).
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/profile_file.h"
#include "fuzz_check.h"

namespace {

using pendrel::GetStringFromText;
using pendrel::WriteStringToText;

// Room for any value the inputs can hold, so nothing is cut.
constexpr size_t kNoCut = 1 << 20;
constexpr std::array<size_t, 6> kBufferSizes{0, 1, 2, 3, 8, 512};
constexpr std::string_view kFallback = "\x01(fallback)";

// The reader's blanks and its name matching, for telling which key a write may change.
bool IsBlank(char c) {
    return (c >= '\t' && c <= '\r') || c == '\x1A' || c == ' ';
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

std::string Name(std::string_view text) {
    text = Trim(text);
    std::string name(text.substr(0, text.find('\0')));
    std::transform(name.begin(), name.end(), name.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
    return name;
}

// A read with each buffer size: never more than the buffer holds, always the start of the
// uncut value, never a NUL inside.
void CheckRead(std::string_view file, std::string_view section, std::string_view key) {
    const std::string whole = GetStringFromText(file, section, key, kFallback, kNoCut);
    FUZZ_CHECK(whole.find('\0') == std::string::npos);
    for (const size_t chars : kBufferSizes) {
        const std::string cut = GetStringFromText(file, section, key, kFallback, chars);
        // At most three UTF-8 bytes per UTF-16 unit; the NUL takes one unit.
        FUZZ_CHECK(cut.size() <= 3 * (chars == 0 ? 0 : chars - 1));
        FUZZ_CHECK(whole.starts_with(cut));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const std::string section = input.ConsumeRandomLengthString(64);
    const std::string key = input.ConsumeRandomLengthString(64);
    const std::string value = input.ConsumeRandomLengthString(256);
    const std::string otherSection = input.ConsumeRandomLengthString(64);
    const std::string otherKey = input.ConsumeRandomLengthString(64);
    const std::string file = input.ConsumeRemainingBytesAsString();

    CheckRead(file, section, key);
    CheckRead(file, otherSection, otherKey);

    const std::optional<std::string> written = WriteStringToText(file, section, key, value);
    // Only the names and the value decide a refusal, a file of UTF-16 text, and a file that
    // would grow past the read limit (a write adds at most the names, the value and a few
    // brackets and line ends).
    const bool utf16 = file.starts_with("\xFF\xFE") || file.starts_with("\xFE\xFF");
    const bool mayGrowPastLimit =
        file.size() + section.size() + key.size() + value.size() + 16 > pendrel::kMaxProfileBytes;
    const bool allowed = !utf16 && WriteStringToText("", section, key, value).has_value();
    FUZZ_CHECK(!written || allowed);
    FUZZ_CHECK(written || !allowed || mayGrowPastLimit);
    if (!written) {
        return 0;
    }
    FUZZ_CHECK(written->size() <= pendrel::kMaxProfileBytes);
    CheckRead(*written, section, key);

    // The value reads back as written: blanks around it and one pair of quotes go.
    std::string_view expected = Trim(value);
    if (expected.size() >= 2 && (expected.front() == '"' || expected.front() == '\'') &&
        expected.back() == expected.front()) {
        expected = expected.substr(1, expected.size() - 2);
    }
    FUZZ_CHECK(GetStringFromText(*written, section, key, kFallback, kNoCut) == expected);

    // Writing the same again changes nothing.
    FUZZ_CHECK(WriteStringToText(*written, section, key, value) == written);

    // One edit: what the write took out of the old file lies inside one line (a value it
    // replaced), so every other line, line end included, is still there byte for byte.
    const size_t shorter = std::min(file.size(), written->size());
    size_t prefix = 0;
    while (prefix < shorter && file[prefix] == (*written)[prefix]) {
        ++prefix;
    }
    size_t suffix = 0;
    while (suffix < shorter - prefix &&
           file[file.size() - 1 - suffix] == (*written)[written->size() - 1 - suffix]) {
        ++suffix;
    }
    const std::string_view removed =
        std::string_view(file).substr(prefix, file.size() - suffix - prefix);
    FUZZ_CHECK(removed.find_first_of("\r\n") == std::string_view::npos);

    // Every other key reads as before.
    if (Name(otherSection) != Name(section) || Name(otherKey) != Name(key)) {
        FUZZ_CHECK(GetStringFromText(*written, otherSection, otherKey, kFallback, kNoCut) ==
                   GetStringFromText(file, otherSection, otherKey, kFallback, kNoCut));
    }
    return 0;
}
