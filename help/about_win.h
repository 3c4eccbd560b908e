#pragma once

#include <windows.h>

namespace pendrel {

// Shows the About dialog modally over `owner` and returns when it has been closed. Each call
// loads and draws the dialog anew.
void ShowAboutDialog(HINSTANCE instance, HWND owner);

}  // namespace pendrel
