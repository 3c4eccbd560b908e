#include "core/run_program.h"

#include "core/main_form.h"
#include "core/single_instance.h"

namespace pendrel {

int RunProgram(ProgramFrontEnd& frontEnd) {
    // A second start brings the running copy forward and ends, having touched nothing.
    SteadyStartClock clock([&frontEnd](std::chrono::milliseconds pause) { frontEnd.Pause(pause); });
    if (DecideStart(frontEnd.Gate(), clock) == StartDecision::kLeave) {
        return 0;
    }

    frmMain* form = frontEnd.MakeForm();
    if (form == nullptr) {
        return 1;
    }
    // Wired before the window opens: a second start may ask while the form loads (a message
    // box about the settings keeps it there), and the session may end then too.
    frontEnd.Listen(OutsideEventsFor(*form));
    form->Open();
    return frontEnd.RunLoop();
}

OutsideEvents OutsideEventsFor(frmMain& form) {
    return OutsideEvents{
        .comeForward = [&form] { form.ComeForward(); },
        .sessionAsksForData = [&form] { form.SaveForSession(); },
        .sessionEnds = [&form] { form.Shutdown(); },
        // As the window's own close: the end comes through the view.
        .toldToStop = [&form] { form.mnuFileExit_Click(); },
        .displayLost = [&form] { form.DisplayLost(); },
    };
}

}  // namespace pendrel
