#include "app/main_form.h"

#include <utility>

#include "app/app_path.h"
#include "app/globals.h"
#include "app/option_lists.h"
#include "hotkeys/work_area.h"

namespace pendrel {

frmMain::frmMain(MainView& view, Desktop& desktop, std::string executablePath)
    : m_view(view), m_desktop(desktop), m_executablePath(std::move(executablePath)) {}

void frmMain::Form_Load() {
    AppPaths paths = F_AppPaths(ExecutableDirectory(m_executablePath));
    g_sAppPath = std::move(paths.appPath);
    g_sIniPath = std::move(paths.iniPath);

    const Rect area = F_GetWorkArea(m_desktop, m_view);
    m_motion.lngAreaLeft = area.left;
    m_motion.lngAreaRight = area.right;
    m_motion.lngAreaTop = area.top;
    m_motion.lngAreaBottom = area.bottom;

    // The first movement goes right and down.
    m_motion.blnMoveRight = kTrue;
    m_motion.blnMoveDown = kTrue;

    for (ListId list : kAllLists) {
        for (std::string_view item : ListItems(list)) {
            m_view.AddItem(list, item);
        }
    }

    // Only the button: the Stop menu item stays enabled until the first Start or Stop.
    m_view.SetEnabled(ControlId::kCmdExeMous1, false);
    m_view.SetMenuVisible(MenuId::kPop, false);
}

void frmMain::mnuExeMouse_Click(int16_t index) {
    if (index == 0) {
        Start();
    } else if (index == 1) {
        Stop();
    }
}

void frmMain::Start() {
    m_motion.intMoveMode = m_view.ListIndex(ListId::kDirection);
    if (const auto step = SpeedStep(m_view.ListIndex(ListId::kSpeed))) {
        m_motion.intMoveStep = *step;
    }
    SetListsEnabled(false);
    m_view.SetTimerEnabled(true);
    m_view.SetEnabled(ControlId::kCmdExeMous0, false);
    m_view.SetEnabled(ControlId::kCmdExeMous1, true);
    m_view.SetMenuEnabled(MenuId::kExeStart, false);
    m_view.SetMenuEnabled(MenuId::kExeStop, true);
    m_view.SetMenuEnabled(MenuId::kSet, false);
}

void frmMain::Stop() {
    m_view.SetTimerEnabled(false);
    SetListsEnabled(true);
    m_view.SetEnabled(ControlId::kCmdExeMous0, true);
    m_view.SetEnabled(ControlId::kCmdExeMous1, false);
    m_view.SetMenuEnabled(MenuId::kExeStart, true);
    m_view.SetMenuEnabled(MenuId::kExeStop, false);
    m_view.SetMenuEnabled(MenuId::kSet, true);
}

void frmMain::SetListsEnabled(bool enabled) {
    for (ListId list : kAllLists) {
        m_view.SetEnabled(ListControl(list), enabled);
    }
}

void frmMain::Timer1_Timer() {
    // A failed read leaves the position at (0, 0), and the tick works from there.
    Point pointer{};
    m_desktop.GetCursorPos(pointer);
    const TickResult next = MotionTick(pointer, m_motion);
    m_motion.blnMoveRight = next.blnMoveRight;
    m_motion.blnMoveDown = next.blnMoveDown;
    m_desktop.SetCursorPos(next.position);
}

}  // namespace pendrel
