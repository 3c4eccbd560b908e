#pragma once

#include <array>
#include <cstddef>
#include <optional>

#include "core/ports/desktop.h"

namespace pendrel {

// The program's own last few motions. The news of them (a compositor's report, a crossing
// event of the program's window) arrives a step or two behind the motion: a position seen
// that is one of them is late news, not the user's hand.
class RecentMotions {
public:
    void Remember(Point pointer) {
        m_ring[m_next] = pointer;
        m_next = (m_next + 1) % m_ring.size();
    }
    bool Holds(Point pointer) const;

private:
    std::array<std::optional<Point>, 4> m_ring;
    size_t m_next = 0;
};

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
    // compositor reports it); late news of the program's own motions is not taken back.
    void Sighted(Point pointer);

private:
    Desktop& m_mover;
    std::optional<Point> m_kept;
    std::optional<Rect> m_area;  // the last work area, whose centre is the start
    RecentMotions m_recent;
};

}  // namespace pendrel
