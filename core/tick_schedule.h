#pragma once

#include <chrono>

namespace pendrel {

// Time as the motion's rhythm reads it: monotonic, and fine enough to count fractions of a
// millisecond, whatever the granularity of the system's timers.
using TickTime = std::chrono::steady_clock::time_point;

class TickClock {
public:
    virtual ~TickClock() = default;
    virtual TickTime Now() const = 0;
};

// The process's monotonic clock.
TickClock& SteadyTickClock();

// When the motion timer is due. The deadlines lie at whole periods from Start, and after
// each tick the timer is armed for the time left to the next one. A timer that can only fire
// on a tick of a coarse system clock (15.6 ms on a stock Windows) is then late by less than
// one such tick at each deadline but never carries that lateness into the next period, so
// the mean period is the period. A tick that comes a whole period late or more is still one
// tick, and the schedule goes on from the first deadline ahead of it: a program that was
// held up never makes up for the lost moves in a burst.
class TickSchedule {
public:
    explicit TickSchedule(std::chrono::milliseconds period) noexcept : m_period(period) {}

    // A new schedule from `now`: the delay to its first deadline, one period.
    std::chrono::milliseconds Start(TickTime now) noexcept;
    void Stop() noexcept { m_running = false; }
    bool Running() const noexcept { return m_running; }

    // The timer fired at `now` for the deadline it was armed for: the delay to the next
    // deadline, rounded up to whole milliseconds (at least one), so that a timer never fires
    // ahead of it. Without a running schedule this starts one.
    std::chrono::milliseconds Tick(TickTime now) noexcept;

private:
    std::chrono::steady_clock::duration m_period;
    TickTime m_due{};
    bool m_running = false;
};

}  // namespace pendrel
