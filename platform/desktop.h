#pragma once

#include <cstdint>
#include <string_view>

#include "platform/geometry.h"

namespace pendrel {

// Message box styles, as the platform numbers them: an OK button and no icon, and an OK
// button with the information icon.
inline constexpr int kMbOk = 0;
inline constexpr int kMbOkInformation = 64;

// Shows a modal message under the program's title.
class MessageBoxHost {
public:
    virtual ~MessageBoxHost() = default;
    virtual void MsgBox(std::string_view text, int style) = 0;
};

// The desktop the pointer moves on.
class Desktop {
public:
    virtual ~Desktop() = default;
    // Fills the work area (the desktop less taskbars and docked bars); returns the
    // platform's own result, 1 on success.
    virtual int32_t QueryWorkArea(Rect& area) = 0;
    // Fills the pointer position; a failed read leaves it untouched.
    virtual void GetCursorPos(Point& pointer) = 0;
    virtual void SetCursorPos(Point pointer) = 0;
};

}  // namespace pendrel
