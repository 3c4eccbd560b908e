#include "core/geometry.h"

#include <algorithm>

namespace pendrel {
namespace {

// The start of a span of `size` centred on [start, end), kept inside [areaStart, areaEnd).
int32_t CentredSpan(int32_t size, int32_t start, int32_t end, int32_t areaStart, int32_t areaEnd) {
    // Halved towards minus infinity, so that the place does not depend on the sign.
    const int64_t difference = static_cast<int64_t>(end) - start - size;
    const int64_t centred = start + (difference >= 0 ? difference / 2 : (difference - 1) / 2);
    const int64_t clamped =
        std::max<int64_t>(areaStart, std::min<int64_t>(centred, int64_t{areaEnd} - size));
    return static_cast<int32_t>(clamped);
}

}  // namespace

Rect CentredOn(const Rect& frame, const Rect& over, const Rect& area) {
    const int32_t width = frame.right - frame.left;
    const int32_t height = frame.bottom - frame.top;
    const int32_t left = CentredSpan(width, over.left, over.right, area.left, area.right);
    const int32_t top = CentredSpan(height, over.top, over.bottom, area.top, area.bottom);
    return Rect{left, top, left + width, top + height};
}

}  // namespace pendrel
