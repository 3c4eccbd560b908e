#pragma once

#include <optional>
#include <string>

#include "core/ini.h"

namespace pendrel {

// The system's profile functions (the W forms). Each of them rewrites the whole file in
// place, so a save (BeginWrites .. EndWrites) writes to a copy in the same folder that then
// replaces the file in one step: killed in the middle, the program leaves the old file.
class Win32Profile final : public ProfileFunctions {
public:
    Win32Profile() = default;
    ~Win32Profile() override;
    Win32Profile(const Win32Profile&) = delete;
    Win32Profile& operator=(const Win32Profile&) = delete;

    std::string GetString(std::string_view section, std::string_view key, std::string_view fallback,
                          size_t bufferChars, std::string_view fileName) override;
    int32_t WriteString(std::string_view section, std::string_view key, std::string_view value,
                        std::string_view fileName) override;
    void BeginWrites(std::string_view fileName) override;
    bool EndWrites() override;

private:
    struct Save {
        std::wstring file;
        std::wstring temporary;  // empty when no copy could be made
        bool failed = false;
    };
    std::optional<Save> m_save;
};

}  // namespace pendrel
