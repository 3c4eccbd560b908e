#include "app/tick_schedule.h"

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

std::optional<std::chrono::milliseconds> TickSchedule::Tick(TickTime now) noexcept {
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
    // A whole period left to the deadline after the one the timer was armed for: it fired,
    // and this tick runs, less than a millisecond after that deadline, so that a timer armed
    // for a period fires again on time. After a hold-up it would fire at once.
    if (m_armedForPeriod && !missedSome && delay == m_period) {
        return std::nullopt;
    }
    return Arm(delay);
}

std::chrono::milliseconds TickSchedule::Arm(std::chrono::milliseconds delay) noexcept {
    m_armedForPeriod = delay == m_period;
    return delay;
}

}  // namespace pendrel
