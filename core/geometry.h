#pragma once

#include <cstdint>

namespace pendrel {

// A screen position in pixels.
struct Point {
    int32_t x = 0;
    int32_t y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

// A screen rectangle in pixels, fields in the platform's order.
struct Rect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

// A rectangle of client pixels, from the client area's top-left corner.
struct PixelRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// Where a window of `frame`'s size stands centred on `over`, kept inside `area` on each
// axis: the main window on its screen, a dialog on its owner. A frame larger than the area
// keeps its top-left corner inside, where its caption can still be reached.
Rect CentredOn(const Rect& frame, const Rect& over, const Rect& area);

}  // namespace pendrel
