#include "help/about_win.h"
