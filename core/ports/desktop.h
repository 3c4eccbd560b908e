#pragma once

#include <optional>

#include "core/geometry.h"

namespace pendrel {

// The desktop the pointer moves on, in device pixels.
class Desktop {
public:
    virtual ~Desktop() = default;
    // The work area (the desktop less taskbars and docked bars), or nothing when the
    // system cannot tell it.
    virtual std::optional<Rect> QueryWorkArea() = 0;
    // The pointer position, or nothing when it cannot be read.
    virtual std::optional<Point> GetCursorPos() = 0;
    // Moves the pointer; false when the system refused.
    virtual bool SetCursorPos(Point pointer) = 0;
};

}  // namespace pendrel
