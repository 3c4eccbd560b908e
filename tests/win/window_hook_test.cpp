#include "hotkeys/window_hook_win.h"
