#pragma once

#include <chrono>
#include <optional>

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

// How a periodic system timer goes on when nobody arms it again.
enum class TimerPace {
    // Each firing comes a delay after the previous one fired (a window timer): a late firing
    // makes every later one as late.
    kFromEachFiring,
    // Each firing comes a delay after the previous one was due: the timer keeps a grid of
    // whole delays from the moment it was armed, however late a firing came, until it falls
    // a whole delay behind.
    kOnItsGrid,
};

// When the motion timer is due. The deadlines lie at whole periods from Start, and after
// each tick the timer is armed for the time left to the next one. A timer that can only fire
// on a tick of a coarse system clock (15.6 ms on a stock Windows) is then late by less than
// one such tick at each deadline but never carries that lateness into the next period, so
// the mean period is the period. A tick that comes a whole period late or more is still one
// tick, and the schedule goes on from the first deadline ahead of it: a program that was
// held up never makes up for the lost moves in a burst.
//
// A timer armed for a whole period needs no new arming when, left alone, it fires on the next
// deadline anyway: a timer that keeps its grid does so whenever no deadline was missed (its
// grid was laid at or after the deadlines when it was armed), one that goes on from each
// firing when it fired within a millisecond of its deadline. Either way it fires no earlier
// than the deadline and no later than a new arming, rounded up to the millisecond, could
// make it. On a fine clock nearly every tick comes that way, and each arming spared is a
// system timer not taken off its list and put back.
class TickSchedule {
public:
    explicit TickSchedule(std::chrono::milliseconds period) noexcept : m_period(period) {}

    // A new schedule from `now`: the delay to its first deadline, one period.
    std::chrono::milliseconds Start(TickTime now) noexcept;
    void Stop() noexcept { m_running = false; }
    bool Running() const noexcept { return m_running; }

    // The timer, of that pace, fired at `now` for the deadline it was armed for: the delay to
    // arm it with for the next deadline, rounded up to whole milliseconds (at least one), so
    // that it never fires ahead of it; nothing when the timer is to be left as it is (see
    // above). Without a running schedule this starts one.
    std::optional<std::chrono::milliseconds> Tick(TickTime now, TimerPace pace) noexcept;

private:
    std::chrono::milliseconds Arm(std::chrono::milliseconds delay) noexcept;

    std::chrono::steady_clock::duration m_period;
    TickTime m_due{};
    bool m_running = false;
    // The delay the timer was last armed with is one whole period.
    bool m_armedForPeriod = false;
};

}  // namespace pendrel
