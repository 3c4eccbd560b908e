#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string_view>

#include "core/ports/program_front_end.h"

namespace pendrel {

// The program from start to end, the same on every platform: the command line first (help,
// version and a misused line are answered on `console` without touching anything else),
// then, made only now, the front end: the instance gate and the start decision, the services
// and the form, what outside events do, the window opened, a command's motion, the loop.
// `arguments` follow the program's name. Returns the exit code: 0; 1 when the front end or
// the window cannot be made, or when the running copy took no command; 2 for a misused line.
int RunProgram(std::span<const std::string_view> arguments, Console& console,
               const std::function<std::unique_ptr<ProgramFrontEnd>()>& makeFrontEnd);

// What each outside event does to the running program's form.
OutsideEvents OutsideEventsFor(frmMain& form);

}  // namespace pendrel
