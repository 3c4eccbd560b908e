#include "core/tick_schedule.h"

#include <algorithm>

namespace pendrel {
namespace {

class SteadyClock final : public TickClock {
public:
    TickTime Now() const override { return std::chrono::steady_clock::now(); }
};

std::chrono::milliseconds DelayUntil(TickTime due, TickTime now) {
    return std::max(std::chrono::ceil<std::chrono::milliseconds>(due - now),
                    std::chrono::milliseconds(1));
}

}  // namespace

TickClock& SteadyTickClock() {
    static SteadyClock clock;
    return clock;
}

std::chrono::milliseconds TickSchedule::Start(TickTime now) noexcept {
    m_running = true;
    m_due = now + m_period;
    return Arm(DelayUntil(m_due, now));
}

std::optional<std::chrono::milliseconds> TickSchedule::Tick(TickTime now, TimerPace pace) noexcept {
    if (!m_running) {
        return Start(now);
    }
    TickTime next = m_due + m_period;
    const bool missedSome = next <= now;
    if (missedSome) {
        // The deadlines passed meanwhile are dropped: this tick stands for all of them.
        const auto missed = (now - m_due) / m_period;
        next = m_due + (missed + 1) * m_period;
    }
    m_due = next;
    const std::chrono::milliseconds delay = DelayUntil(m_due, now);
    // After a hold-up a timer that goes on from each firing would fire at once, and one that
    // keeps its grid has laid a new one from wherever it was. Otherwise a grid stays where it
    // was laid; a timer that goes on from each firing is on time when a whole period is left
    // to the next deadline, that is when it fired, and this tick runs, less than a millisecond
    // after the deadline it was armed for.
    if (m_armedForPeriod && !missedSome && (pace == TimerPace::kOnItsGrid || delay == m_period)) {
        return std::nullopt;
    }
    return Arm(delay);
}

std::chrono::milliseconds TickSchedule::Arm(std::chrono::milliseconds delay) noexcept {
    m_armedForPeriod = delay == m_period;
    return delay;
}

}  // namespace pendrel
