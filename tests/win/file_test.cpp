#include "fileutil/file_win.h"
