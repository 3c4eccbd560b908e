#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/app_path.h"
#include "core/ini.h"
#include "core/motion.h"
#include "core/ports/desktop.h"
#include "core/ports/file_exe.h"
#include "core/ports/key_grabber.h"
#include "core/ports/main_view.h"
#include "core/ports/message_box_host.h"
#include "core/tick_schedule.h"

namespace pendrel {

// The services the main form works with besides its window.
struct FormServices {
    Desktop& desktop;
    ProfileFunctions& profile;
    KeyGrabber& keys;
    UtilityFactory& utilities;
    // What the motion's rhythm is measured with.
    TickClock& clock = SteadyTickClock();
};

// A button press on the notification-area icon.
enum class TrayPress { kLeft, kRight };

// The main window's behaviour, apart from any toolkit: opening and ending, the option lists
// and their menu marks, run control and the focus it moves, the motion tick, the tray, the
// menus and the exit commands. Every way of starting or stopping ends in mnuExeMouse_Click.
class frmMain final : public HotKeyTarget, public MessageBoxHost {
public:
    frmMain(MainView& view, FormServices services, ProgramPaths paths);
    frmMain(const frmMain&) = delete;
    frmMain& operator=(const frmMain&) = delete;

    // Opens the window: laid out for its DPI, centred on the screen, Form_Load, the first
    // focus, shown.
    void Open();
    // Lays the window out for the DPI it is on: at opening, and again when that changes.
    void LayOut();
    // The start-up sequence.
    void Form_Load();

    // The end, once, however it comes (the window closed, the session or the application
    // ending): the timer stops first, then the shutdown sequence. Anything later does
    // nothing.
    void Shutdown();
    // The shutdown sequence.
    void Form_Unload();
    // The desktop session asks for the choices before it ends, and may still be cancelled:
    // they are saved, and everything else goes on.
    void SaveForSession();
    // The window's display has gone and the process is on its way out: the choices are
    // saved, once, and the window is not touched (nothing of it can be reached any more).
    void DisplayLost();

    // Events as the front ends report them, each sent on to its handler below.
    // A menu item was picked: its command number (main_layout.h).
    void MenuPicked(uint16_t command);
    // The user picked an item of a list.
    void ListPicked(ListId list);
    void ButtonClicked(ControlId button);

    // Run control: 0 starts, 1 stops, anything else does nothing.
    void mnuExeMouse_Click(int16_t index);
    void cmdExeMous_Click(int16_t index) { mnuExeMouse_Click(index); }
    void mnuPopMouse_Click(int16_t index) { mnuExeMouse_Click(index); }
    void S_HotKey(int16_t intMode) override { mnuExeMouse_Click(intMode); }

    // The Settings menu groups and the lists they mirror: a pick on either side selects
    // the list item and moves the group's check mark to it.
    void mnuSetA_Click(int16_t index) { MarkClick(ListId::kDirection, index); }
    void mnuSetB_Click(int16_t index) { MarkClick(ListId::kSpeed, index); }
    void mnuSetC_Click(int16_t index) { MarkClick(ListId::kStartKey, index); }
    void mnuSetD_Click(int16_t index) { MarkClick(ListId::kStopKey, index); }
    void cboMove_Click(int16_t index);
    void cboButton_Click(int16_t index);

    // Settings file: all four lists at start-up, saved again at shutdown.
    void S_SetFormFromIni();
    void S_SetIniFromForm();

    // Tray: the File menu's command, and a press on the icon.
    void mnuFileTask_Click();
    void TrayIcon_Callback(TrayPress press);
    // A second start of the program asks the running one to come forward.
    void ComeForward();

    // The main window's message boxes, under the program's title.
    void MsgBox(std::string_view text, MessageKind kind) override;

    // Help: a document beside the program (0 to 2), or the About dialog (3).
    void mnuHelpHelp_Click(int16_t index);

    void mnuFileExit_Click() { m_view.Unload(); }
    void cmdExit_Click() { mnuFileExit_Click(); }
    void mnuPopExit_Click() { mnuFileExit_Click(); }

    void Timer1_Timer();

    const MotionState& Motion() const { return m_motion; }
    // Between a Start and the next Stop.
    bool Moving() const { return m_schedule.Running(); }

private:
    void CentreOnScreen();
    void Start();
    void Stop();
    void RepairFocus(std::optional<ControlId> before);
    void BringBack();
    void ClickMenu(const MenuItemLayout& item);
    void SetListsEnabled(bool enabled);
    void S_SetHotKey();
    void S_ClearHotKey();
    void MarkClick(ListId list, int16_t index);
    void SetMarks(ListId list);
    void ClearMarks(ListId list);
    void SetListIndex(ListId list, int16_t index);

    MainView& m_view;
    FormServices m_services;
    ProgramPaths m_paths;
    MotionState m_motion;
    TickSchedule m_schedule;
    bool m_ended = false;
};

}  // namespace pendrel
