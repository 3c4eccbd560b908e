#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/ports/profile_functions.h"

namespace pendrel {

// modINI: one value of any INI file.
inline constexpr size_t kIniBufferChars = 512;

// The value, or `sDefault` when the file, section or key is missing, with leading and
// trailing blanks removed.
std::string F_ReadIni(ProfileFunctions& profile, std::string_view sSection, std::string_view sKey,
                      std::string_view sDefault, std::string_view sFileName);

// The platform's result, non-zero on success.
int32_t F_WriteIni(ProfileFunctions& profile, std::string_view sSection, std::string_view sKey,
                   std::string_view sValue, std::string_view sFileName);

}  // namespace pendrel
