#pragma once

#include <windows.h>

#include <memory>

#include "core/ports/program_front_end.h"
#include "win/main_window_win.h"
#include "win/services_win.h"
#include "win/single_instance_win.h"

namespace pendrel {

// The Win32 program's pieces for RunProgram.
class Win32FrontEnd final : public ProgramFrontEnd {
public:
    // `showCommand`: how the starting process asks for its first window to be shown.
    Win32FrontEnd(HINSTANCE instance, int showCommand);
    Win32FrontEnd(const Win32FrontEnd&) = delete;
    Win32FrontEnd& operator=(const Win32FrontEnd&) = delete;

    InstanceGate& Gate() override { return m_gate; }
    StartClock& Clock() override { return m_clock; }
    frmMain* MakeForm() override;
    void Listen(OutsideEvents events) override;
    int RunLoop() override;

private:
    HINSTANCE m_instance;
    int m_showCommand;
    Win32InstanceGate m_gate;
    SteadyStartClock m_clock;
    std::unique_ptr<Win32Services> m_services;
    std::unique_ptr<MainWindow> m_window;  // goes before the services it works with
};

}  // namespace pendrel
