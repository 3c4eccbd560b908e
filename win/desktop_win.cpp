#include "win/desktop_win.h"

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

// SetCursorPos puts the pointer on the exact pixel, but it is no input: the system's idle
// time runs on, and the screen saver, the lock screen and an "away" status would start while
// the pointer moves. A relative move of no distance through the input queue restarts that
// time and leaves the pointer where it is. The pointer has moved whether or not the system
// takes that input (it refuses input to a desktop of higher integrity, for one).
bool Win32Desktop::SetCursorPos(Point pointer) {
    if (!m_calls.setCursorPos(pointer.x, pointer.y)) {
        return false;
    }
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = MOUSEEVENTF_MOVE;
    m_calls.sendInput(1, &input, sizeof(input));
    return true;
}

}  // namespace pendrel
