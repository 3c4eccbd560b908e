#include "core/program_options.h"

#include <algorithm>
#include <array>
#include <utility>

#include "pendrel_version.h"

namespace pendrel {
namespace {

constexpr std::array<std::pair<std::string_view, GateRequest>, 5> kCommands{{
    {"--start", GateRequest::kStart},
    {"--stop", GateRequest::kStop},
    {"--toggle", GateRequest::kToggle},
    {"--show", GateRequest::kComeForward},
    {"--quit", GateRequest::kQuit},
}};

constexpr std::string_view kUsage =
    "usage: pendrel [--start | --stop | --toggle | --show | --quit | --help | --version]";

// An argument as it may be echoed to a terminal: its control characters would act there.
std::string Printable(std::string_view argument) {
    std::string text;
    for (const char c : argument) {
        const auto byte = static_cast<unsigned char>(c);
        text += byte < 0x20 || byte == 0x7F ? '?' : c;
    }
    return text;
}

}  // namespace

ProgramOptions ParseProgramOptions(std::span<const std::string_view> arguments) {
    ProgramOptions options;
    for (const std::string_view argument : arguments) {
        ProgramOptions one;
        if (argument == "--help" || argument == "-h") {
            one.action = ProgramAction::kHelp;
        } else if (argument == "--version") {
            one.action = ProgramAction::kVersion;
        } else if (const auto* command = std::find_if(
                       kCommands.begin(), kCommands.end(),
                       [argument](const auto& entry) { return entry.first == argument; });
                   command != kCommands.end()) {
            one.action = ProgramAction::kCommand;
            one.request = command->second;
        } else {
            one.action = ProgramAction::kMisused;
            one.complaint =
                (argument.starts_with('-') ? "unknown option '" : "unexpected argument '") +
                Printable(argument) + "'";
            return one;
        }
        if (options.action != ProgramAction::kRun) {
            options.action = ProgramAction::kMisused;
            options.complaint = "one option at a time";
            return options;
        }
        options = one;
    }
    return options;
}

std::string UsageLine(const ProgramOptions& misused) {
    return "pendrel: " + misused.complaint + " (" + std::string(kUsage) + ")\n";
}

std::string HelpText() {
    std::string text(kUsage);
    text +=
        "\n\n"
        "Moves the mouse pointer by itself. Without an option the window opens, or the copy\n"
        "already running in this session comes forward.\n\n"
        "  --start     start the motion (starts the program first when none runs)\n"
        "  --stop      stop the motion of the running copy\n"
        "  --toggle    stop the motion if it runs, else start it (as --start when none runs)\n"
        "  --show      bring the running copy's window forward (opens it when none runs)\n"
        "  --quit      end the running copy, saving its choices\n"
        "  --help      print this text\n"
        "  --version   print the version\n\n"
        "--stop and --quit do nothing when no copy runs. Exit status: 0; 1 when the program\n"
        "cannot run or the running copy does not answer; 2 for a misused command line.\n";
    return text;
}

std::string VersionText() {
    return std::string("pendrel ") + PENDREL_VERSION_TEXT + "\n";
}

}  // namespace pendrel
