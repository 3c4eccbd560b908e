#pragma once

#include <windows.h>

#include <functional>
#include <utility>

#include "core/ports/desktop.h"

namespace pendrel {

// The system calls that put the pointer somewhere; a test puts its own in their place.
struct PointerCalls {
    std::function<BOOL(int x, int y)> setCursorPos = ::SetCursorPos;
    std::function<UINT(UINT count, INPUT* inputs, int size)> sendInput = ::SendInput;
};

// The real desktop: the system's work area and the real mouse pointer.
class Win32Desktop final : public Desktop {
public:
    Win32Desktop() = default;
    explicit Win32Desktop(PointerCalls calls) : m_calls(std::move(calls)) {}

    std::optional<Rect> QueryWorkArea() override;
    std::optional<Point> GetCursorPos() override;
    bool SetCursorPos(Point pointer) override;

private:
    PointerCalls m_calls;
};

}  // namespace pendrel
