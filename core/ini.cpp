#include "core/ini.h"

namespace pendrel {

std::string F_ReadIni(ProfileFunctions& profile, std::string_view sSection, std::string_view sKey,
                      std::string_view sDefault, std::string_view sFileName) {
    const std::string value =
        profile.GetString(sSection, sKey, sDefault, kIniBufferChars, sFileName);
    // Only spaces: a hand-edited "MOVE_2 =  3 " should still read as "3", while any other
    // character is the value's own business.
    const size_t first = value.find_first_not_of(' ');
    if (first == std::string::npos) {
        return {};
    }
    const size_t last = value.find_last_not_of(' ');
    return value.substr(first, last - first + 1);
}

int32_t F_WriteIni(ProfileFunctions& profile, std::string_view sSection, std::string_view sKey,
                   std::string_view sValue, std::string_view sFileName) {
    return profile.WriteString(sSection, sKey, sValue, sFileName);
}

}  // namespace pendrel
