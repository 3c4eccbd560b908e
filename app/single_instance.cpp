#include "app/single_instance.h"

namespace pendrel {

StartDecision DecideStart(InstanceGate& gate,
                          const std::function<void(std::chrono::milliseconds)>& pause,
                          int attempts) {
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (attempt > 0) {
            pause(kGatePause);
        }
        switch (gate.Claim()) {
            case GateClaim::kFirst:
                return StartDecision::kRun;
            case GateClaim::kUnavailable:
                // With no way to tell, the program runs as it always did: a second copy is
                // better than none.
                return StartDecision::kRun;
            case GateClaim::kTaken:
                if (gate.AskToComeForward()) {
                    return StartDecision::kLeave;
                }
                break;
        }
    }
    return StartDecision::kLeave;
}

}  // namespace pendrel
