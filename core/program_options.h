#pragma once

#include <span>
#include <string>
#include <string_view>

#include "core/ports/instance_gate.h"

namespace pendrel {

// What the command line asks of this start.
enum class ProgramAction {
    kRun,      // no argument: the program as it always ran (a second start brings it forward)
    kCommand,  // act on the copy that runs in this session (see ProgramOptions::request)
    kHelp,     // print the help text and end with 0
    kVersion,  // print the version and end with 0
    kMisused,  // an unknown option or a stray argument: one line of usage, exit code 2
};

struct ProgramOptions {
    ProgramAction action = ProgramAction::kRun;
    GateRequest request = GateRequest::kComeForward;  // for kCommand
    std::string complaint;                            // for kMisused: what is wrong
};

// The arguments after the program's name. One option at most: two commands in one start
// would leave the order they act in to chance.
ProgramOptions ParseProgramOptions(std::span<const std::string_view> arguments);

// The one line a misused command line prints to stderr, with its end of line.
std::string UsageLine(const ProgramOptions& misused);
// What --help and --version print, each with its end of line.
std::string HelpText();
std::string VersionText();

// Exit codes of the command line.
inline constexpr int kExitMisused = 2;

}  // namespace pendrel
