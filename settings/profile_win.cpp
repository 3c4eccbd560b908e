#include "settings/profile_win.h"
