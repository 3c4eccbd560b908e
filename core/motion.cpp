#include "core/motion.h"

namespace pendrel {
namespace {

struct AxisMove {
    int32_t position;
    int16_t forward;
};

// One axis of the tick. Sums are taken in 64 bits so that no pointer position, however
// odd, overflows; the result is stored back in 32 bits as the platform takes it.
AxisMove MoveAxis(int32_t position, int16_t forward, int32_t step, int32_t low, int32_t high) {
    const int64_t here = position;
    if (forward == kTrue) {
        const int64_t next = here + step;
        if (next > high) {
            return {static_cast<int32_t>(here - step), kFalse};
        }
        return {static_cast<int32_t>(next), forward};
    }
    const int64_t next = here - step;
    if (next < low) {
        return {static_cast<int32_t>(here + step), kTrue};
    }
    return {static_cast<int32_t>(next), forward};
}

}  // namespace

TickResult MotionTick(Point pointer, const MotionState& state) noexcept {
    TickResult result{pointer, state.blnMoveRight, state.blnMoveDown};
    const int32_t step = state.intMoveStep;

    if (state.intMoveMode == kMoveBoth || state.intMoveMode == kMoveHorizontal) {
        const AxisMove x =
            MoveAxis(pointer.x, state.blnMoveRight, step, state.lngAreaLeft, state.lngAreaRight);
        result.position.x = x.position;
        result.blnMoveRight = x.forward;
    }
    if (state.intMoveMode == kMoveBoth || state.intMoveMode == kMoveVertical) {
        const AxisMove y =
            MoveAxis(pointer.y, state.blnMoveDown, step, state.lngAreaTop, state.lngAreaBottom);
        result.position.y = y.position;
        result.blnMoveDown = y.forward;
    }
    return result;
}

}  // namespace pendrel
