#pragma once

#include <chrono>
#include <functional>

#include "core/ports/instance_gate.h"

namespace pendrel {

enum class StartDecision {
    kRun,         // load the form: this is the session's copy
    kLeave,       // the running copy took the request: end at once, touching nothing
    kUnanswered,  // a copy holds the session but took nothing: end, touching nothing
};

// Time as a start sees it: how long it has tried, and a way to wait before trying again.
class StartClock {
public:
    virtual ~StartClock() = default;
    // Since the clock was made.
    virtual std::chrono::milliseconds Elapsed() const = 0;
    virtual void Pause(std::chrono::milliseconds time) = 0;
};

// The steady clock, with the platform's own way to wait.
class SteadyStartClock final : public StartClock {
public:
    explicit SteadyStartClock(std::function<void(std::chrono::milliseconds)> pause);
    std::chrono::milliseconds Elapsed() const override;
    void Pause(std::chrono::milliseconds time) override { m_pause(time); }

private:
    std::chrono::steady_clock::time_point m_start;
    std::function<void(std::chrono::milliseconds)> m_pause;
};

// A second start waits this long for a first copy that is still starting, or hung, asking
// again after each pause.
inline constexpr std::chrono::milliseconds kGateGiveUp{5000};
inline constexpr std::chrono::milliseconds kGatePause{250};
// How long one ask waits for the running copy to take the request to come forward. A copy
// busy for longer is asked again after the pause, within kGateGiveUp.
inline constexpr std::chrono::milliseconds kGateAnswer{500};

// Decided before the form loads; `request` is what a second start asks of the running copy.
// A copy that holds the session but does not answer is still running: the second start gives
// up after kGateGiveUp rather than run a second copy beside it. A first copy that ends
// meanwhile leaves the session to this one.
StartDecision DecideStart(InstanceGate& gate, StartClock& clock,
                          GateRequest request = GateRequest::kComeForward);

}  // namespace pendrel
