// Runs the profile rules table against one implementation of the profile functions.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "core/ini.h"
#include "core/settings_file.h"
#include "profile_cases.h"

namespace pendrel::profile_cases {

enum class Implementation { kFileProfile, kSystem };

inline const Outcome& Expected(const ProfileCase& c, Implementation implementation) {
    return implementation == Implementation::kSystem && c.system ? *c.system : c.ours;
}

// Bytes as a C literal would spell them, so that a failure shows every CR, NUL and quote.
inline std::string Printable(std::string_view bytes) {
    std::string out = "\"";
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20 || u >= 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", u);
            out += hex;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// A path as the profile functions take it: UTF-8 text.
inline std::string Utf8Path(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

// The file's bytes, or nothing when there is no file.
inline std::optional<std::string> FileBytes(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string PrintableFile(const std::optional<std::string>& bytes) {
    return bytes ? Printable(*bytes) : std::string("<no file>");
}

// Writes every list's default as the program does at shutdown with default selections;
// non-zero when all four writes succeeded.
inline int32_t WriteDefaults(ProfileFunctions& profile, const std::filesystem::path& path) {
    int32_t all = 1;
    for (const SettingKey& key : SettingKeys()) {
        if (F_WriteIni(profile, kIniSection, key.key, key.fallback, Utf8Path(path)) == 0) {
            all = 0;
        }
    }
    return all;
}

// Every case in a file of its own under `folder` (a new name each time, so that nothing a
// profile implementation caches carries over from one case to the next).
inline void RunProfileCases(ProfileFunctions& profile, const std::filesystem::path& folder,
                            Implementation implementation) {
    int index = 0;
    for (const ProfileCase& c : ProfileCases()) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path file = folder / ("case-" + std::to_string(index++) + ".ini");
        const std::string name = Utf8Path(file);
        if (c.before) {
            std::ofstream out(file, std::ios::binary);
            out.write(c.before->data(), static_cast<std::streamsize>(c.before->size()));
            ASSERT_TRUE(out.good());
        }
        const std::optional<std::string> before =
            c.before ? std::optional<std::string>(*c.before) : std::nullopt;
        const Outcome& expected = Expected(c, implementation);
        if (c.op == Op::kRead) {
            EXPECT_EQ(Printable(profile.GetString(c.section, c.key, c.text, c.bufferChars, name)),
                      Printable(expected.text));
            EXPECT_EQ(PrintableFile(FileBytes(file)), PrintableFile(before))
                << "a read changed the file";
            continue;
        }
        const int32_t result = profile.WriteString(c.section, c.key, c.text, name);
        EXPECT_EQ(result != 0, expected.written) << "result " << result;
        EXPECT_EQ(PrintableFile(FileBytes(file)), Printable(expected.text));
        EXPECT_EQ(Printable(profile.GetString(c.section, c.key, kNone, kBuffer, name)),
                  Printable(expected.readBack));
    }
}

}  // namespace pendrel::profile_cases
