#pragma once

#include "core/main_form.h"
#include "win/desktop_win.h"
#include "win/profile_win.h"
#include "win/utilities_win.h"
#include "win/window_hook_win.h"

namespace pendrel {

// What the Win32 program's form works with besides its window.
struct Win32Services {
    Win32Desktop desktop;
    Win32Profile profile;
    Win32KeyGrabber keys;  // hooked into the main window when that is created
    Win32Utilities utilities;

    FormServices Form() { return FormServices{desktop, profile, keys, utilities}; }
};

}  // namespace pendrel
