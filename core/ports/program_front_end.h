#pragma once

#include <functional>
#include <string_view>

#include "core/ports/instance_gate.h"
#include "core/single_instance.h"

namespace pendrel {

class frmMain;

// What reaches the running program from outside its window. The front end calls each when
// its platform says so; the program decides what each does. A platform without such an
// event leaves it uncalled.
struct OutsideEvents {
    std::function<void(GateRequest)> request;  // another start asks (the window, a command)
    std::function<void()> sessionAsksForData;  // the session is ending but may be cancelled
    std::function<void()> sessionEnds;         // the session ends; the window is not closed
    std::function<void()> toldToStop;          // a request to end, as the window's close
    std::function<void()> displayLost;         // the process ends now, nothing can be shown
};

// Where the command line's answers go: the terminal the program was started from, if any.
class Console {
public:
    virtual ~Console() = default;
    virtual void Print(std::string_view text) = 0;     // standard output
    virtual void Complain(std::string_view text) = 0;  // standard error
};

// A platform's share of the program: its pieces, made when the start-up asks for them.
class ProgramFrontEnd {
public:
    virtual ~ProgramFrontEnd() = default;
    // The session's one-copy gate, held until the front end goes.
    virtual InstanceGate& Gate() = 0;
    // Time as the start decision sees it, with the platform's way to wait.
    virtual StartClock& Clock() = 0;
    // Only once the start decision lets the program run: the services, then the main window
    // with its controls and menus, hidden, over its form, which has not opened yet. Null
    // when the window could not be made.
    virtual frmMain* MakeForm() = 0;
    // Passes the platform's outside events on from now until the loop ends.
    virtual void Listen(OutsideEvents events) = 0;
    // The event loop, until the program ends; its exit code.
    virtual int RunLoop() = 0;
};

}  // namespace pendrel
