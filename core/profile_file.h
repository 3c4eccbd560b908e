#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/ini.h"

namespace pendrel {

// A settings file holds a few lines; anything past this is not one, reads as if missing and
// is never written over. A write never takes a file past it either (see WriteStringToText).
inline constexpr size_t kMaxProfileBytes = 1024 * 1024;

// The profile functions over a plain file, for systems that have none of their own. Reading
// follows the Windows functions' rules: names in any letter case, the first of duplicate keys,
// blanks around names and values ignored, one pair of surrounding quotes removed. A write
// changes only the bytes of that one value, or adds one line to its section or the section
// at the end, and keeps everything else in the file byte for byte; the file on disk is
// always either the old one or the new one, never a mix. The writes of one save
// (BeginWrites .. EndWrites) are made to the file's bytes in memory and reach the disk in one
// replace at the end: a save killed halfway leaves the old file, not some values of each.
class FileProfile final : public ProfileFunctions {
public:
    std::string GetString(std::string_view section, std::string_view key, std::string_view fallback,
                          size_t bufferChars, std::string_view fileName) override;
    int32_t WriteString(std::string_view section, std::string_view key, std::string_view value,
                        std::string_view fileName) override;
    void BeginWrites(std::string_view fileName) override;
    bool EndWrites() override;

private:
    // One save: the file as it was when the save began, and its bytes with the writes so far.
    struct Save {
        std::string file;    // as the caller names it
        std::string target;  // past any symlinks
        bool linked = false;
        bool existed = false;
        std::string old;
        std::string bytes;
        bool failed = false;  // nothing of this save may reach the file
    };
    static Save StartSave(std::string_view fileName);
    static bool Apply(Save& save, std::string_view section, std::string_view key,
                      std::string_view value);
    static bool FinishSave(const Save& save);

    std::optional<Save> m_save;
};

// The same rules over a file's bytes in memory. GetString's answer for a file holding
// `fileBytes` (empty for a missing or unusable file).
std::string GetStringFromText(std::string_view fileBytes, std::string_view section,
                              std::string_view key, std::string_view fallback, size_t bufferChars);

// The bytes WriteString would save over a file holding `fileBytes` (empty for a missing one),
// or nothing when it refuses the write, as it does one that would take the file past
// kMaxProfileBytes.
std::optional<std::string> WriteStringToText(std::string_view fileBytes, std::string_view section,
                                             std::string_view key, std::string_view value);

}  // namespace pendrel
