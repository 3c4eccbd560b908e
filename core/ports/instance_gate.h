#pragma once

#include <cstdint>

namespace pendrel {

// What a start asks of the copy that holds the session.
enum class GateRequest : uint8_t {
    kComeForward,  // bring its window forward (a plain second start, --show)
    kStart,        // start the motion
    kStop,         // stop the motion
    kToggle,       // stop it if it runs, else start it
    kQuit,         // end the program as its window's close does
};
inline constexpr uint8_t kGateRequestCount = 5;

// What a claim on the desktop session's one running copy gave.
enum class GateClaim {
    kFirst,        // this process is the one copy now, for as long as the gate lives
    kTaken,        // another copy holds the session
    kUnavailable,  // the system could not tell (no lock, no name to hold)
};

// The platform's way of keeping one copy of the program per desktop session.
class InstanceGate {
public:
    virtual ~InstanceGate() = default;
    // Tries to become the session's one copy.
    virtual GateClaim Claim() = 0;
    // Asks the copy that holds the session for `request`; true once it has taken it.
    virtual bool Ask(GateRequest request) = 0;
    bool AskToComeForward() { return Ask(GateRequest::kComeForward); }
};

}  // namespace pendrel
