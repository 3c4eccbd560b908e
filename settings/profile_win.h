#pragma once

#include "settings/ini.h"

namespace pendrel {

// The system's profile functions (the W forms).
class Win32Profile final : public ProfileFunctions {
public:
    std::string GetString(std::string_view section, std::string_view key, std::string_view fallback,
                          size_t bufferChars, const std::filesystem::path& fileName) override;
    int32_t WriteString(std::string_view section, std::string_view key, std::string_view value,
                        const std::filesystem::path& fileName) override;
};

}  // namespace pendrel
