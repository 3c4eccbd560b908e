#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pendrel {

// Shell result codes: what ShellExecute and FindExecutable return, greater than 32 on success.
inline constexpr int32_t kShellSuccessAbove = 32;

// The message for a shell result code: empty on success, a Japanese text otherwise.
std::string_view ShellErrorText(int32_t lngCode);

// The shell search window's message for a result code: empty on success.
std::string FindDialogText(int32_t code);

// A number as the classic decimal conversion writes it: a leading blank for zero or more,
// a minus sign for less.
std::string SignedDecimal(int32_t number);

// A trapped error as text: its number (no leading blank), CR LF, its description.
std::string ErrorText(int32_t number, std::string_view description);

}  // namespace pendrel
