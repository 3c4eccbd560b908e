#include "core/motion.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace pendrel {
namespace {

constexpr int16_t T = kTrue;
constexpr int16_t F = kFalse;

MotionState Area800x560(int16_t mode, int16_t step, int16_t right, int16_t down) {
    MotionState s;
    s.lngAreaLeft = 0;
    s.lngAreaRight = 800;
    s.lngAreaTop = 0;
    s.lngAreaBottom = 560;
    s.intMoveMode = mode;
    s.intMoveStep = step;
    s.blnMoveRight = right;
    s.blnMoveDown = down;
    return s;
}

struct TickCase {
    const char* what;
    MotionState state;
    Point from;
    TickResult expected;
};

TEST(MotionTick, MovesAndBouncesByTheRules) {
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    MotionState huge = Area800x560(kMoveHorizontal, 90, T, T);
    huge.lngAreaRight = kMax;

    const std::vector<TickCase> cases = {
        {"both axes beyond the bottom-right corner bounce in the same tick",
         Area800x560(kMoveBoth, 50, T, T),
         {780, 530},
         {{730, 480}, F, F}},
        {"a step landing exactly on the right edge is taken",
         Area800x560(kMoveBoth, 50, T, T),
         {750, 100},
         {{800, 150}, T, T}},
        {"from the right edge the next step bounces back",
         Area800x560(kMoveHorizontal, 50, T, T),
         {800, 100},
         {{750, 100}, F, T}},
        {"a step beyond the left edge bounces right",
         Area800x560(kMoveHorizontal, 50, F, T),
         {30, 100},
         {{80, 100}, T, T}},
        {"a step landing exactly on the left edge is taken",
         Area800x560(kMoveHorizontal, 50, F, T),
         {50, 100},
         {{0, 100}, F, T}},
        {"a step beyond the top edge bounces down",
         Area800x560(kMoveVertical, 30, T, F),
         {400, 20},
         {{400, 50}, T, T}},
        {"vertical mode leaves x and its flag alone",
         Area800x560(kMoveVertical, 50, T, T),
         {790, 100},
         {{790, 150}, T, T}},
        {"horizontal mode leaves y and its flag alone",
         Area800x560(kMoveHorizontal, 50, T, T),
         {100, 550},
         {{150, 550}, T, T}},
        {"no direction chosen: the pointer stays",
         Area800x560(-1, 50, T, T),
         {780, 530},
         {{780, 530}, T, T}},
        {"an unknown mode moves nothing", Area800x560(3, 50, T, T), {100, 100}, {{100, 100}, T, T}},
        {"step 0: the pointer stays",
         Area800x560(kMoveBoth, 0, T, T),
         {400, 300},
         {{400, 300}, T, T}},
        {"step 0 beyond the edge it moves towards: only the flag flips",
         Area800x560(kMoveHorizontal, 0, T, T),
         {900, 300},
         {{900, 300}, F, T}},
        {"below the bottom edge (over the taskbar) moving down: one step up",
         Area800x560(kMoveVertical, 50, T, T),
         {400, 600},
         {{400, 550}, T, F}},
        {"only -1 means forward: any other flag moves back",
         Area800x560(kMoveHorizontal, 50, 1, T),
         {400, 100},
         {{350, 100}, 1, T}},
        {"an empty work area drives the pointer towards the top-left corner",
         MotionState{T, T, 0, 0, 0, 0, kMoveBoth, 50},
         {300, 200},
         {{250, 150}, F, F}},
        {"at the top-left corner of an empty work area it oscillates by one step",
         MotionState{F, F, 0, 0, 0, 0, kMoveBoth, 50},
         {0, 0},
         {{50, 50}, T, T}},
        {"sums near the 32-bit limit do not wrap", huge, {kMax - 10, 0}, {{kMax - 100, 0}, F, T}},
    };
    for (const TickCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(MotionTick(c.from, c.state), c.expected);
    }
}

// Ticks as the timer does: the flags carry over from one tick to the next.
std::vector<int32_t> RunTicks(MotionState state, Point from, int ticks) {
    std::vector<int32_t> xs;
    for (int i = 0; i < ticks; ++i) {
        const TickResult next = MotionTick(from, state);
        state.blnMoveRight = next.blnMoveRight;
        state.blnMoveDown = next.blnMoveDown;
        from = next.position;
        xs.push_back(from.x);
    }
    return xs;
}

TEST(MotionTick, TravelsBackAndForthAcrossTheArea) {
    const MotionState state = Area800x560(kMoveHorizontal, 300, T, T);
    EXPECT_EQ(RunTicks(state, {100, 0}, 8),
              (std::vector<int32_t>{400, 700, 400, 100, 400, 700, 400, 100}));
}

TEST(MotionTick, StaysInsideAnAreaWiderThanTheStep) {
    MotionState state = Area800x560(kMoveBoth, 90, T, T);
    Point p{5, 7};
    for (int i = 0; i < 1000; ++i) {
        const TickResult next = MotionTick(p, state);
        state.blnMoveRight = next.blnMoveRight;
        state.blnMoveDown = next.blnMoveDown;
        p = next.position;
        ASSERT_GE(p.x, 0) << "tick " << i;
        ASSERT_LE(p.x, 800) << "tick " << i;
        ASSERT_GE(p.y, 0) << "tick " << i;
        ASSERT_LE(p.y, 560) << "tick " << i;
    }
}

}  // namespace
}  // namespace pendrel
