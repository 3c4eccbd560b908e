#pragma once

#include <xcb/xcb.h>

#include <optional>

#include "core/geometry.h"

namespace pendrel {

// The connection to the X server that Qt's xcb platform works on; nullptr on any other
// platform. Valid once the application object exists.
xcb_connection_t* QtXcbConnection();

// The primary screen in device pixels, nothing when Qt has no screen.
std::optional<Rect> PrimaryScreenPixels();

}  // namespace pendrel
