#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "settings/ini.h"

namespace pendrel {

// A settings file holds a few lines; anything past this is not one, reads as if missing and
// is never written over.
inline constexpr size_t kMaxProfileBytes = 1024 * 1024;

// The profile functions over a plain file, for systems that have none of their own. Reading
// follows the Windows functions' rules: names in any letter case, the first of duplicate keys,
// blanks around names and values ignored, one pair of surrounding quotes removed. A write
// changes only the bytes of that one value, or adds one line to its section or the section
// at the end, and keeps everything else in the file byte for byte; the file on disk is
// always either the old one or the new one, never a mix.
class FileProfile final : public ProfileFunctions {
public:
    std::string GetString(std::string_view section, std::string_view key, std::string_view fallback,
                          size_t bufferChars, const std::filesystem::path& fileName) override;
    int32_t WriteString(std::string_view section, std::string_view key, std::string_view value,
                        const std::filesystem::path& fileName) override;
};

// The same rules over a file's bytes in memory. GetString's answer for a file holding
// `fileBytes` (empty for a missing or unusable file).
std::string GetStringFromText(std::string_view fileBytes, std::string_view section,
                              std::string_view key, std::string_view fallback, size_t bufferChars);

// The bytes WriteString would save over a file holding `fileBytes` (empty for a missing one),
// or nothing when it refuses the write.
std::optional<std::string> WriteStringToText(std::string_view fileBytes, std::string_view section,
                                             std::string_view key, std::string_view value);

}  // namespace pendrel
