#pragma once

#include <array>
#include <cstddef>
#include <functional>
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

// Absolute positions as relative motions, for a desktop that takes only those from this
// program (a remote-desktop session without a screen cast). The start is made known by one
// motion far past the work area's bottom right, which leaves the pointer in the layout's
// corner there (away from the top left's activities corner); that is the work area's own
// corner only where no other monitor lies beyond it. The pointer stops at the layout's edges,
// and a hand that moves it unseen shifts every later position by as much, until the real
// position is seen again.
class RelativeSteps {
public:
    // Sends one relative motion; false where the desktop refused it.
    using Send = std::function<bool(double dx, double dy)>;

    // Far past any layout.
    static constexpr double kToTheCorner = 1.0e6;

    // The motions that take the pointer to `pointer` in `area`: false, with nothing believed
    // moved, where one was refused.
    bool MoveTo(Point pointer, const Rect& area, const Send& send);
    // The real pointer, seen elsewhere: the next steps go on from there. Before the first
    // motion the corner is surer than a position the seer may not have had news of since it
    // started; late news of the last few motions is not taken back.
    void Sighted(Point pointer);

private:
    std::optional<Point> m_at;  // where the pointer is believed to be
    RecentMotions m_recent;
};

}  // namespace pendrel
