#include "settings/profile_win.h"

#include <windows.h>

#include <algorithm>

#include "platform/text_win.h"

namespace pendrel {

std::string Win32Profile::GetString(std::string_view section, std::string_view key,
                                    std::string_view fallback, size_t bufferChars,
                                    const std::filesystem::path& fileName) {
    // Blanks, not NULs: when nothing ends the text there is no value to return.
    std::wstring buffer(bufferChars, L' ');
    const DWORD size = static_cast<DWORD>(std::min<size_t>(bufferChars, MAXDWORD));
    GetPrivateProfileStringW(Widen(section).c_str(), Widen(key).c_str(), Widen(fallback).c_str(),
                             buffer.data(), size, fileName.c_str());
    const size_t end = buffer.find(L'\0');
    if (end == std::wstring::npos) {
        return {};
    }
    return Narrow(std::wstring_view(buffer).substr(0, end));
}

int32_t Win32Profile::WriteString(std::string_view section, std::string_view key,
                                  std::string_view value, const std::filesystem::path& fileName) {
    return WritePrivateProfileStringW(Widen(section).c_str(), Widen(key).c_str(),
                                      Widen(value).c_str(), fileName.c_str());
}

}  // namespace pendrel
