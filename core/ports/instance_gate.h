#pragma once

namespace pendrel {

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
    // Asks the copy that holds the session to bring its window forward; true once it has
    // taken the request.
    virtual bool AskToComeForward() = 0;
};

}  // namespace pendrel
