#include "fileutil/file_exe_win.h"
