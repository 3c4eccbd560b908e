#pragma once

#include "platform/desktop.h"

namespace pendrel {

// The real desktop: the system's work area and the real mouse pointer.
class Win32Desktop final : public Desktop {
public:
    int32_t QueryWorkArea(Rect& area) override;
    void GetCursorPos(Point& pointer) override;
    void SetCursorPos(Point pointer) override;
};

}  // namespace pendrel
