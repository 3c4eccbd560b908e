#include "core/main_form.h"

#include <chrono>
#include <utility>

#include "core/globals.h"
#include "core/help_menu.h"
#include "core/option_lists.h"
#include "core/paths.h"
#include "core/settings_file.h"
#include "core/work_area.h"

namespace pendrel {

namespace {

int32_t DelayMs(std::chrono::milliseconds delay) {
    return static_cast<int32_t>(delay.count());
}

}  // namespace

frmMain::frmMain(MainView& view, FormServices services, ProgramPaths paths)
    : m_view(view),
      m_services(services),
      m_paths(std::move(paths)),
      m_schedule(std::chrono::milliseconds(kTimer1IntervalMs)) {}

// The window is placed before anything of it can be seen, so that a box start-up shows (the
// work area it could not read) already stands where the window will open; it is shown last,
// with its lists filled, the settings selected and the focus given, so that nobody sees it
// empty or the focus move.
void frmMain::Open() {
    LayOut();
    CentreOnScreen();
    Form_Load();
    m_view.SetFocus(kFirstFocus);
    m_view.ShowAtStart();
}

void frmMain::LayOut() {
    m_view.PlaceControls(MainPixelsAt(m_view.DotsPerInch()));
}

void frmMain::CentreOnScreen() {
    const Rect screen = m_view.ScreenRect();
    const Rect placed = CentredOn(m_view.FrameRect(), screen, screen);
    m_view.MoveFrameTo({placed.left, placed.top});
}

void frmMain::Form_Load() {
    g_sAppPath = m_paths.appPath;
    g_sIniPath = m_paths.iniPath;
    g_objFile = m_services.utilities.NewFile();
    g_objFileExe = m_services.utilities.NewFileExe();

    const Rect area = F_GetWorkArea(m_services.desktop, *this);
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
    m_view.SetMenuVisible(MenuRole::kTrayPopup, false);

    S_SetFormFromIni();
    // The keys are live from here on, also while the pointer stands still.
    S_SetHotKey();
}

// A tick that came after the keys were released or the choices saved would move the pointer
// of a program that has ended.
void frmMain::Shutdown() {
    if (m_ended) {
        return;
    }
    m_ended = true;
    m_view.DisarmTimer();
    Form_Unload();
}

void frmMain::Form_Unload() {
    g_objFile.reset();
    g_objFileExe.reset();
    m_view.DeleteTrayIcon();
    S_ClearHotKey();
    S_SetIniFromForm();
}

// Once the end has saved them, the choices are saved already.
void frmMain::SaveForSession() {
    if (!m_ended) {
        S_SetIniFromForm();
    }
}

void frmMain::DisplayLost() {
    if (m_ended) {
        return;
    }
    m_ended = true;
    S_SetIniFromForm();
}

// The table says which commands there are and how many items each group has: a number no
// item carries does nothing.
void frmMain::MenuPicked(uint16_t command) {
    if (const MenuItemLayout* item = MenuItemFor(command)) {
        ClickMenu(*item);
    }
}

void frmMain::ClickMenu(const MenuItemLayout& item) {
    const int16_t index = item.index;
    switch (item.group) {
        case MenuCommand::kFileTask:
            mnuFileTask_Click();
            break;
        case MenuCommand::kFileExit:
            mnuFileExit_Click();
            break;
        case MenuCommand::kSetA:
            mnuSetA_Click(index);
            break;
        case MenuCommand::kSetB:
            mnuSetB_Click(index);
            break;
        case MenuCommand::kSetC:
            mnuSetC_Click(index);
            break;
        case MenuCommand::kSetD:
            mnuSetD_Click(index);
            break;
        case MenuCommand::kExeMouse:
            mnuExeMouse_Click(index);
            break;
        case MenuCommand::kHelpHelp:
            mnuHelpHelp_Click(index);
            break;
        case MenuCommand::kPopMouse:
            mnuPopMouse_Click(index);
            break;
        case MenuCommand::kPopExit:
            mnuPopExit_Click();
            break;
        case MenuCommand::kSeparator:
            break;
    }
}

void frmMain::ListPicked(ListId list) {
    switch (list) {
        case ListId::kDirection:
            cboMove_Click(0);
            break;
        case ListId::kSpeed:
            cboMove_Click(1);
            break;
        case ListId::kStartKey:
            cboButton_Click(0);
            break;
        case ListId::kStopKey:
            cboButton_Click(1);
            break;
    }
}

void frmMain::ButtonClicked(ControlId button) {
    switch (button) {
        case ControlId::kCmdExeMous0:
            cmdExeMous_Click(0);
            break;
        case ControlId::kCmdExeMous1:
            cmdExeMous_Click(1);
            break;
        case ControlId::kCmdExit:
            cmdExit_Click();
            break;
        default:
            break;  // not a button
    }
}

void frmMain::mnuExeMouse_Click(int16_t index) {
    if (index != 0 && index != 1) {
        return;
    }
    const std::optional<ControlId> focused = m_view.FocusedControl();
    if (index == 0) {
        Start();
    } else {
        Stop();
    }
    RepairFocus(focused);
}

void frmMain::Start() {
    m_motion.intMoveMode = m_view.ListIndex(ListId::kDirection);
    if (const auto step = SpeedStep(m_view.ListIndex(ListId::kSpeed))) {
        m_motion.intMoveStep = *step;
    }
    SetListsEnabled(false);
    // A Start while running keeps the rhythm; the first tick comes one period after Start.
    if (!m_view.TimerEnabled()) {
        m_view.ArmTimer(DelayMs(m_schedule.Start(m_services.clock.Now())));
    }
    m_view.SetEnabled(ControlId::kCmdExeMous0, false);
    m_view.SetEnabled(ControlId::kCmdExeMous1, true);
    m_view.SetItemEnabled(CommandNumber(MenuCommand::kExeMouse, 0), false);
    m_view.SetItemEnabled(CommandNumber(MenuCommand::kExeMouse, 1), true);
    m_view.SetMenuEnabled(MenuRole::kSettings, false);
    // A key chosen while stopped takes effect here.
    S_SetHotKey();
}

void frmMain::Stop() {
    m_view.DisarmTimer();
    m_schedule.Stop();
    SetListsEnabled(true);
    m_view.SetEnabled(ControlId::kCmdExeMous0, true);
    m_view.SetEnabled(ControlId::kCmdExeMous1, false);
    m_view.SetItemEnabled(CommandNumber(MenuCommand::kExeMouse, 0), true);
    m_view.SetItemEnabled(CommandNumber(MenuCommand::kExeMouse, 1), false);
    m_view.SetMenuEnabled(MenuRole::kSettings, true);
}

// Run control may disable the control that has the focus, whichever way it was started or
// stopped (a button, a menu, the tray popup, a system-wide key). Left there the focus would
// be on a control that takes no keys, or on none at all: it goes to the control that acts
// now instead. A control run control left enabled keeps it.
void frmMain::RepairFocus(std::optional<ControlId> before) {
    const std::optional<ControlId> now = m_view.FocusedControl();
    if (now && m_view.Enabled(*now) && (!before || m_view.Enabled(*before))) {
        return;
    }
    if (const auto target = FallbackFocus([this](ControlId id) { return m_view.Enabled(id); })) {
        m_view.SetFocus(*target);
    }
}

void frmMain::SetListsEnabled(bool enabled) {
    for (ListId list : kAllLists) {
        m_view.SetEnabled(ListControl(list), enabled);
    }
}

// A list without a key's index takes no key for it.
void frmMain::S_SetHotKey() {
    S_ClearHotKey();
    m_services.keys.GrabKeys(StartHotKey(m_view.ListIndex(ListId::kStartKey)),
                             StopHotKey(m_view.ListIndex(ListId::kStopKey)), *this);
}

void frmMain::S_ClearHotKey() {
    m_services.keys.ReleaseKeys();
}

void frmMain::MarkClick(ListId list, int16_t index) {
    if (index < 0 || static_cast<size_t>(index) >= ListItems(list).size()) {
        return;  // no such item in the group
    }
    ClearMarks(list);
    m_view.SetItemChecked(CommandNumber(MarkGroup(list), index), true);
    SetListIndex(list, index);
}

void frmMain::cboMove_Click(int16_t index) {
    SetMarks(index == 0 ? ListId::kDirection : ListId::kSpeed);
}

void frmMain::cboButton_Click(int16_t index) {
    SetMarks(index == 0 ? ListId::kStartKey : ListId::kStopKey);
}

// The marks hold no state of their own: they follow the list.
void frmMain::SetMarks(ListId list) {
    ClearMarks(list);
    const int16_t selected = m_view.ListIndex(list);
    if (selected != kNoSelection) {
        m_view.SetItemChecked(CommandNumber(MarkGroup(list), selected), true);
    }
}

void frmMain::ClearMarks(ListId list) {
    for (size_t item = 0; item < ListItems(list).size(); ++item) {
        m_view.SetItemChecked(CommandNumber(MarkGroup(list), static_cast<int>(item)), false);
    }
}

// Selecting an item by program raises the list's Click, as a user's pick does.
void frmMain::SetListIndex(ListId list, int16_t index) {
    m_view.SetListIndex(list, index);
    ListPicked(list);
}

// A value that is no index of its list leaves that list as it is; the other keys are
// still read.
void frmMain::S_SetFormFromIni() {
    for (const SettingKey& setting : SettingKeys()) {
        const std::string value =
            F_ReadIni(m_services.profile, kIniSection, setting.key, setting.fallback, g_sIniPath);
        if (const auto index = IniValueToIndex(value, setting.list)) {
            SetListIndex(setting.list, *index);
        }
    }
}

// A failed write is not reported: the next start uses the old file or the defaults.
void frmMain::S_SetIniFromForm() {
    const IniWriteBatch save(m_services.profile, g_sIniPath);
    for (const SettingKey& setting : SettingKeys()) {
        F_WriteIni(m_services.profile, kIniSection, setting.key,
                   IndexToIniValue(m_view.ListIndex(setting.list)), g_sIniPath);
    }
}

// The motion goes on while the window is in the tray. Where there is no tray, a hidden
// window could only be ended by killing the program: it is minimized instead.
void frmMain::mnuFileTask_Click() {
    if (m_view.AddTrayIcon()) {
        m_view.SetVisible(false);
    } else {
        m_view.Minimize();
    }
}

void frmMain::TrayIcon_Callback(TrayPress press) {
    switch (press) {
        case TrayPress::kLeft:
            BringBack();
            break;
        case TrayPress::kRight:
            m_view.PopupMenu(MenuRole::kTrayPopup);
            break;
    }
}

// The user who started the program again is looking for it, wherever it is: it comes back as
// from the tray. Nothing else changes: the motion, the keys and the settings stay as they are.
void frmMain::ComeForward() {
    BringBack();
}

// Back from wherever the window is (hidden in the tray, minimized, behind other windows) to
// the front of the desktop. While a dialog of ours is open over it the window takes no input:
// the dialog is what comes to the front.
void frmMain::BringBack() {
    m_view.SetVisible(true);
    if (m_view.ModalDialogOpen()) {
        m_view.BringModalDialogToFront();
    } else {
        m_view.BringToFront();
    }
}

void frmMain::MsgBox(std::string_view text, MessageKind kind) {
    m_view.ShowMessageBox(kAppTitle, text, kind);
}

// The tests go in this order: the item, then whether the file is there, then the shell's
// answer. Each document is looked for on its own, folder by folder; a folder of the
// document's name counts as missing and the search goes on.
void frmMain::mnuHelpHelp_Click(int16_t index) {
    if (index == kHelpAboutItem) {
        m_view.ShowAbout(g_objFileExe.get());
        return;
    }
    const auto document = HelpDocumentFor(index);
    if (!document || !g_objFile || !g_objFileExe) {
        return;
    }
    for (const std::string& folder : m_paths.documentFolders) {
        const std::string path = JoinPath(folder, document->fileName);
        if (g_objFile->F_ExistFile(path) != -1) {
            continue;
        }
        const std::string refusal = g_objFileExe->F_ExecuteFileRelation(path);
        if (!refusal.empty()) {
            MsgBox(refusal, MessageKind::kInformation);
        }
        return;
    }
    MsgBox(document->missingText, MessageKind::kPlain);
}

void frmMain::Timer1_Timer() {
    // Armed as soon as the clock is read, so that the delay runs from the moment it was
    // measured at; a timer that fires on the next deadline by itself is left as it is.
    if (m_schedule.Running()) {
        if (const auto delay = m_schedule.Tick(m_services.clock.Now(), m_view.PaceOfTimer())) {
            m_view.ArmTimer(DelayMs(*delay));
        }
    }
    // A failed read works from (0, 0); a refused write is tried again by the next tick,
    // which reads the pointer afresh.
    const Point pointer = m_services.desktop.GetCursorPos().value_or(Point{});
    const TickResult next = MotionTick(pointer, m_motion);
    m_motion.blnMoveRight = next.blnMoveRight;
    m_motion.blnMoveDown = next.blnMoveDown;
    m_services.desktop.SetCursorPos(next.position);
}

}  // namespace pendrel
