#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace pendrel {

// The platform's profile (INI) file functions. Texts are UTF-8 on this side.
class ProfileFunctions {
public:
    virtual ~ProfileFunctions() = default;

    // Reads one value, or `fallback` when the file, section or key is missing, into a
    // buffer of `bufferChars` characters that starts out as blanks; the value is cut to fit
    // and ended with a NUL. Returns the buffer's text before its first NUL, or the empty
    // text when the buffer holds none.
    virtual std::string GetString(std::string_view section, std::string_view key,
                                  std::string_view fallback, size_t bufferChars,
                                  const std::filesystem::path& fileName) = 0;

    // Writes one value, creating the file, section and key as needed; non-zero on success.
    virtual int32_t WriteString(std::string_view section, std::string_view key,
                                std::string_view value, const std::filesystem::path& fileName) = 0;
};

// modINI: one value of any INI file.
inline constexpr size_t kIniBufferChars = 512;

// The value, or `sDefault` when the file, section or key is missing, with leading and
// trailing blanks removed.
std::string F_ReadIni(ProfileFunctions& profile, std::string_view sSection, std::string_view sKey,
                      std::string_view sDefault, const std::filesystem::path& sFileName);

// The platform's result, non-zero on success.
int32_t F_WriteIni(ProfileFunctions& profile, std::string_view sSection, std::string_view sKey,
                   std::string_view sValue, const std::filesystem::path& sFileName);

}  // namespace pendrel
