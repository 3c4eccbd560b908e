#pragma once

#include <cstdint>

#include "core/geometry.h"

namespace pendrel {

// Flags are -1 for true and 0 for false; only -1 counts as true.
inline constexpr int16_t kTrue = -1;
inline constexpr int16_t kFalse = 0;

// Direction modes, numbered as the direction list's items. Any other value moves neither axis.
inline constexpr int16_t kMoveBoth = 0;
inline constexpr int16_t kMoveVertical = 1;
inline constexpr int16_t kMoveHorizontal = 2;

// What the motion timer works with. The edges are fixed at start-up; mode and step are
// copied from the lists at each Start; the flags carry the direction across Stop and Start.
struct MotionState {
    int16_t blnMoveRight = kFalse;
    int16_t blnMoveDown = kFalse;
    int32_t lngAreaLeft = 0;
    int32_t lngAreaRight = 0;
    int32_t lngAreaTop = 0;
    int32_t lngAreaBottom = 0;
    int16_t intMoveMode = 0;
    int16_t intMoveStep = 0;
};

struct TickResult {
    Point position;
    int16_t blnMoveRight = kFalse;
    int16_t blnMoveDown = kFalse;
    friend bool operator==(const TickResult&, const TickResult&) = default;
};

// One timer tick: the pointer moves one step along each active axis and bounces when a
// step would carry it beyond an edge. A position exactly on an edge is still taken; on a
// bounce the pointer steps back from where it was, in the same tick.
TickResult MotionTick(Point pointer, const MotionState& state) noexcept;

}  // namespace pendrel
