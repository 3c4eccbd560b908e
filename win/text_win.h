#pragma once

#include <string>
#include <string_view>

namespace pendrel {

// The program keeps text in UTF-8; the Win32 boundary speaks UTF-16.
std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);

}  // namespace pendrel
