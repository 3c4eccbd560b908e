#pragma once

#include <optional>
#include <string_view>

#include "platform/geometry.h"

namespace pendrel {

// What a message box shows besides its text and OK button.
enum class MessageKind {
    kPlain,        // no icon
    kInformation,  // the information icon
    kExclamation,  // the exclamation icon
};

// Shows a modal message under the program's title and returns when it is closed.
class MessageBoxHost {
public:
    virtual ~MessageBoxHost() = default;
    virtual void MsgBox(std::string_view text, MessageKind kind) = 0;
};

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
