#pragma once

#include "core/ports/program_front_end.h"

namespace pendrel {

// The program from start to end, the same on every platform: the instance gate and the start
// decision, the services and the form, what outside events do, the window opened, the loop.
// Returns the exit code: 0 for a second start that leaves, 1 when the window cannot be made.
int RunProgram(ProgramFrontEnd& frontEnd);

// What each outside event does to the running program's form.
OutsideEvents OutsideEventsFor(frmMain& form);

}  // namespace pendrel
