#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pendrel {

// The full path of the program that the desktop opens this file with: GIO's default
// application for the file's content type, its Exec line's program looked up on PATH.
// Empty for anything but an existing regular file, for a type without a program, and when
// that program is not installed.
std::string DefaultProgramPath(std::string_view filePath);

// The program of a desktop entry's Exec line as a full path: its first word, unquoted as
// the desktop entry format quotes it, found on PATH when it has no '/'. Empty when the line
// cannot be read or the program is not there.
std::string ProgramOfExecLine(std::string_view exec);

// A command line split into arguments by the POSIX shell's quoting rules (single and double
// quotes, backslashes), with nothing expanded or run: no variables, no globs, no operators.
struct CommandLine {
    std::vector<std::string> arguments;
    int error = 0;  // ENOENT: nothing to run; EINVAL: the quoting does not close
};
CommandLine SplitCommandLine(std::string_view text);

}  // namespace pendrel
