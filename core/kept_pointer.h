#pragma once

#include <array>
#include <cstddef>
#include <optional>

#include "core/ports/desktop.h"

namespace pendrel {

// The pointer on a desktop that does not tell a program where it is (a wlroots compositor
// has no protocol for it): the position this program last set, moved on from there with
// absolute motion, so that every step is exact and every bounce falls on the work area's
// edge. It starts from the last real position seen, else the work area's centre, and takes
// the real position again whenever it is seen.
//
// `mover` moves the pointer to absolute positions; its GetCursorPos answers only when it
// has seen the real pointer since it was last asked (a sighting), else nothing.
class KeptPointer final : public Desktop {
public:
    explicit KeptPointer(Desktop& mover) : m_mover(mover) {}

    std::optional<Rect> QueryWorkArea() override;
    std::optional<Point> GetCursorPos() override;
    bool SetCursorPos(Point pointer) override;

    // The real pointer, seen where the program can see it (over its own window, or as the
    // compositor reports it). The news of this program's own last few motions arrives late,
    // a step or two behind the motion: such a position is not taken back.
    void Sighted(Point pointer);

private:
    static constexpr size_t kRecentMotions = 4;

    Desktop& m_mover;
    std::optional<Point> m_kept;
    std::optional<Rect> m_area;  // the last work area, whose centre is the start
    std::array<std::optional<Point>, kRecentMotions> m_recent;  // the last motions, a ring
    size_t m_next = 0;
};

}  // namespace pendrel
