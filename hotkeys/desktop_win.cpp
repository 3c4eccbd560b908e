#include "hotkeys/desktop_win.h"

#include <windows.h>

namespace pendrel {

int32_t Win32Desktop::QueryWorkArea(Rect& area) {
    RECT rect{};
    const BOOL result = SystemParametersInfoW(SPI_GETWORKAREA, 0, &rect, 0);
    area = {rect.left, rect.top, rect.right, rect.bottom};
    return result;
}

void Win32Desktop::GetCursorPos(Point& pointer) {
    POINT position{};
    if (::GetCursorPos(&position)) {
        pointer = {position.x, position.y};
    }
}

void Win32Desktop::SetCursorPos(Point pointer) {
    ::SetCursorPos(pointer.x, pointer.y);
}

}  // namespace pendrel
