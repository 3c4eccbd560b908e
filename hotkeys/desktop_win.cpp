#include "hotkeys/desktop_win.h"

#include <windows.h>

namespace pendrel {

// Only a result of exactly 1 counts: the rectangle is not trusted otherwise.
std::optional<Rect> Win32Desktop::QueryWorkArea() {
    RECT rect{};
    if (SystemParametersInfoW(SPI_GETWORKAREA, 0, &rect, 0) != 1) {
        return std::nullopt;
    }
    return Rect{rect.left, rect.top, rect.right, rect.bottom};
}

std::optional<Point> Win32Desktop::GetCursorPos() {
    POINT position{};
    if (!::GetCursorPos(&position)) {
        return std::nullopt;
    }
    return Point{position.x, position.y};
}

bool Win32Desktop::SetCursorPos(Point pointer) {
    return ::SetCursorPos(pointer.x, pointer.y) != FALSE;
}

}  // namespace pendrel
