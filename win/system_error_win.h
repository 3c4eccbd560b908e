#pragma once

#include <windows.h>

#include <string>

namespace pendrel {

// The system's own description of an error code or HRESULT, in UTF-8, without the line
// break the system puts at its end; empty when the system has none.
std::string SystemErrorDescription(DWORD code);

}  // namespace pendrel
