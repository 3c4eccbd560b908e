#include "fileutil/automation_win.h"
