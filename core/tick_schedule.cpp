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
    return DelayUntil(m_due, now);
}

std::chrono::milliseconds TickSchedule::Tick(TickTime now) noexcept {
    if (!m_running) {
        return Start(now);
    }
    TickTime next = m_due + m_period;
    if (next <= now) {
        // The deadlines passed meanwhile are dropped: this tick stands for all of them.
        const auto missed = (now - m_due) / m_period;
        next = m_due + (missed + 1) * m_period;
    }
    m_due = next;
    return DelayUntil(m_due, now);
}

}  // namespace pendrel
