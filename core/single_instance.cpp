#include "core/single_instance.h"

#include <utility>

namespace pendrel {

SteadyStartClock::SteadyStartClock(std::function<void(std::chrono::milliseconds)> pause)
    : m_start(std::chrono::steady_clock::now()), m_pause(std::move(pause)) {}

std::chrono::milliseconds SteadyStartClock::Elapsed() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 m_start);
}

StartDecision DecideStart(InstanceGate& gate, StartClock& clock, GateRequest request) {
    while (true) {
        switch (gate.Claim()) {
            case GateClaim::kFirst:
                return StartDecision::kRun;
            case GateClaim::kUnavailable:
                // With no way to tell, the program runs as it always did: a second copy is
                // better than none.
                return StartDecision::kRun;
            case GateClaim::kTaken:
                if (gate.Ask(request)) {
                    return StartDecision::kLeave;
                }
                break;
        }
        if (clock.Elapsed() + kGatePause > kGateGiveUp) {
            return StartDecision::kUnanswered;
        }
        clock.Pause(kGatePause);
    }
}

}  // namespace pendrel
