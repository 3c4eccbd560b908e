#include "core/run_program.h"

#include "core/main_form.h"
#include "core/program_options.h"
#include "core/single_instance.h"

namespace pendrel {

int RunProgram(std::span<const std::string_view> arguments, Console& console,
               const std::function<std::unique_ptr<ProgramFrontEnd>()>& makeFrontEnd) {
    const ProgramOptions options = ParseProgramOptions(arguments);
    switch (options.action) {
        case ProgramAction::kHelp:
            console.Print(HelpText());
            return 0;
        case ProgramAction::kVersion:
            console.Print(VersionText());
            return 0;
        case ProgramAction::kMisused:
            console.Complain(UsageLine(options));
            return kExitMisused;
        case ProgramAction::kRun:
        case ProgramAction::kCommand:
            break;
    }
    const std::unique_ptr<ProgramFrontEnd> frontEnd = makeFrontEnd();
    if (!frontEnd) {
        return 1;
    }

    // A second start hands its request to the running copy and ends, having touched nothing.
    const GateRequest request = options.request;
    switch (DecideStart(frontEnd->Gate(), frontEnd->Clock(), request)) {
        case StartDecision::kLeave:
            return 0;
        case StartDecision::kUnanswered:
            if (options.action == ProgramAction::kRun) {
                return 0;  // as it always was: the window the user sees is the answer
            }
            console.Complain("pendrel: the running copy did not answer\n");
            return 1;
        case StartDecision::kRun:
            break;
    }
    // Nothing runs that a stop or an end could be for.
    if (request == GateRequest::kStop || request == GateRequest::kQuit) {
        return 0;
    }

    frmMain* form = frontEnd->MakeForm();
    if (form == nullptr) {
        return 1;
    }
    // Wired before the window opens: a second start may ask while the form loads (a message
    // box about the settings keeps it there), and the session may end then too.
    OutsideEvents events = OutsideEventsFor(*form);
    const auto act = events.request;
    frontEnd->Listen(std::move(events));
    form->Open();
    // A start or a toggle with nothing running: the program, then its motion.
    if (request == GateRequest::kStart || request == GateRequest::kToggle) {
        act(GateRequest::kStart);
    }
    return frontEnd->RunLoop();
}

OutsideEvents OutsideEventsFor(frmMain& form) {
    return OutsideEvents{
        .request =
            [&form](GateRequest request) {
                switch (request) {
                    case GateRequest::kComeForward:
                        form.ComeForward();
                        break;
                    case GateRequest::kStart:
                        form.mnuExeMouse_Click(0);
                        break;
                    case GateRequest::kStop:
                        form.mnuExeMouse_Click(1);
                        break;
                    case GateRequest::kToggle:
                        form.mnuExeMouse_Click(form.Moving() ? 1 : 0);
                        break;
                    case GateRequest::kQuit:
                        form.mnuFileExit_Click();
                        break;
                }
            },
        .sessionAsksForData = [&form] { form.SaveForSession(); },
        .sessionEnds = [&form] { form.Shutdown(); },
        // As the window's own close: the end comes through the view.
        .toldToStop = [&form] { form.mnuFileExit_Click(); },
        .displayLost = [&form] { form.DisplayLost(); },
    };
}

}  // namespace pendrel
