#pragma once

#include "platform/desktop.h"

namespace pendrel {

// The real desktop: the system's work area and the real mouse pointer.
class Win32Desktop final : public Desktop {
public:
    std::optional<Rect> QueryWorkArea() override;
    std::optional<Point> GetCursorPos() override;
    bool SetCursorPos(Point pointer) override;
};

}  // namespace pendrel
