#pragma once

#include <cstdint>
#include <string>

#include "app/main_view.h"
#include "app/motion.h"
#include "platform/desktop.h"

namespace pendrel {

// The main window's behaviour, apart from any toolkit: start-up, run control, the motion
// tick and the exit commands. Every way of starting or stopping ends in mnuExeMouse_Click.
class frmMain {
public:
    frmMain(MainView& view, Desktop& desktop, std::string executablePath);
    frmMain(const frmMain&) = delete;
    frmMain& operator=(const frmMain&) = delete;

    void Form_Load();

    // Run control: 0 starts, 1 stops, anything else does nothing.
    void mnuExeMouse_Click(int16_t index);
    void cmdExeMous_Click(int16_t index) { mnuExeMouse_Click(index); }
    void S_HotKey(int16_t intMode) { mnuExeMouse_Click(intMode); }

    void mnuFileExit_Click() { m_view.Unload(); }
    void cmdExit_Click() { mnuFileExit_Click(); }
    void mnuPopExit_Click() { mnuFileExit_Click(); }

    void Timer1_Timer();

    const MotionState& Motion() const { return m_motion; }

private:
    void Start();
    void Stop();
    void SetListsEnabled(bool enabled);

    MainView& m_view;
    Desktop& m_desktop;
    std::string m_executablePath;
    MotionState m_motion;
};

}  // namespace pendrel
