#include "app/main_form.h"

#include <utility>

#include "app/app_path.h"
#include "app/globals.h"
#include "app/option_lists.h"
#include "help/help_menu.h"
#include "hotkeys/work_area.h"
#include "platform/paths.h"
#include "settings/settings_file.h"

namespace pendrel {

namespace {

// Mouse messages as the tray icon reports them.
constexpr int32_t kWmLButtonDown = 0x0201;
constexpr int32_t kWmRButtonDown = 0x0204;

}  // namespace

frmMain::frmMain(MainView& view, FormServices services, std::string executablePath)
    : m_view(view), m_services(services), m_executablePath(std::move(executablePath)) {}

void frmMain::Form_Load() {
    AppPaths paths = F_AppPaths(ExecutableDirectory(m_executablePath));
    g_sAppPath = std::move(paths.appPath);
    g_sIniPath = std::move(paths.iniPath);
    g_objFile = m_services.utilities.NewFile();
    g_objFileExe = m_services.utilities.NewFileExe();

    const Rect area = F_GetWorkArea(m_services.desktop, m_view);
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

    S_SetFormFromIni();
    // The keys are live from here on, also while the pointer stands still.
    S_SetHotKey();
}

void frmMain::Form_Unload() {
    g_objFile.reset();
    g_objFileExe.reset();
    m_view.DeleteTrayIcon();
    S_ClearHotKey();
    S_SetIniFromForm();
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
    // A key chosen while stopped takes effect here.
    S_SetHotKey();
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

void frmMain::S_SetHotKey() {
    S_ClearHotKey();
    HotKeyServices& keys = m_services.hotKeys;
    g_intHotKeyStart = keys.AddAtom(kHotKeyStartAtomName);
    g_intHotKeyStop = keys.AddAtom(kHotKeyStopAtomName);
    if (const auto key = StartHotKey(m_view.ListIndex(ListId::kStartKey))) {
        keys.Register(WidenHotKeyId(g_intHotKeyStart), key->modifiers, key->virtualKey);
    }
    if (const auto key = StopHotKey(m_view.ListIndex(ListId::kStopKey))) {
        keys.Register(WidenHotKeyId(g_intHotKeyStop), key->modifiers, key->virtualKey);
    }
    keys.HookWindow(*this);
}

// Before the first registration the atoms are 0: releasing them then fails harmlessly.
void frmMain::S_ClearHotKey() {
    HotKeyServices& keys = m_services.hotKeys;
    keys.Unregister(WidenHotKeyId(g_intHotKeyStart));
    keys.Unregister(WidenHotKeyId(g_intHotKeyStop));
    keys.DeleteAtom(g_intHotKeyStart);
    keys.DeleteAtom(g_intHotKeyStop);
    keys.UnhookWindow();
}

void frmMain::MarkClick(ListId list, int16_t index) {
    if (index < 0 || static_cast<size_t>(index) >= ListItems(list).size()) {
        return;  // no such item in the group
    }
    ClearMarks(list);
    m_view.SetMarkChecked(list, index, true);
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
        m_view.SetMarkChecked(list, selected, true);
    }
}

void frmMain::ClearMarks(ListId list) {
    for (size_t item = 0; item < ListItems(list).size(); ++item) {
        m_view.SetMarkChecked(list, static_cast<int16_t>(item), false);
    }
}

// Selecting an item by program raises the list's Click, as a user's pick does.
void frmMain::SetListIndex(ListId list, int16_t index) {
    m_view.SetListIndex(list, index);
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
    for (const SettingKey& setting : SettingKeys()) {
        F_WriteIni(m_services.profile, kIniSection, setting.key,
                   IndexToIniValue(m_view.ListIndex(setting.list)), g_sIniPath);
    }
}

// The motion goes on while the window is in the tray.
void frmMain::mnuFileTask_Click() {
    m_view.AddTrayIcon();
    m_view.SetVisible(false);
}

void frmMain::TrayIcon_Callback(int32_t code) {
    if (code == kWmLButtonDown) {
        m_view.SetVisible(true);
    } else if (code == kWmRButtonDown) {
        // Without the foreground the popup would not close when the user clicks elsewhere.
        m_view.SetForeground();
        m_view.DoEvents();
        m_view.PopupMenu(MenuId::kPop);
    }
}

// The tests go in this order: the item, then whether the file is there, then the shell's
// answer. A folder of the document's name counts as missing.
void frmMain::mnuHelpHelp_Click(int16_t index) {
    if (index == kHelpAboutItem) {
        m_view.ShowAbout();
        return;
    }
    const auto document = HelpDocumentFor(index);
    if (!document) {
        return;
    }
    const std::string path = g_sAppPath + std::string(document->fileName);
    if (g_objFile->F_ExistFile(path) != -1) {
        m_view.MsgBox(document->missingText, kMbOk);
        return;
    }
    const std::string refusal = g_objFileExe->F_ExecuteFileRelation(path);
    if (!refusal.empty()) {
        m_view.MsgBox(refusal, kMbOkInformation);
    }
}

void frmMain::Timer1_Timer() {
    // A failed read leaves the position at (0, 0), and the tick works from there.
    Point pointer{};
    m_services.desktop.GetCursorPos(pointer);
    const TickResult next = MotionTick(pointer, m_motion);
    m_motion.blnMoveRight = next.blnMoveRight;
    m_motion.blnMoveDown = next.blnMoveDown;
    m_services.desktop.SetCursorPos(next.position);
}

}  // namespace pendrel
