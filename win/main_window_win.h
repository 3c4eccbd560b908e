#pragma once

#include <windows.h>

#include <shellapi.h>

#include <array>
#include <map>
#include <optional>
#include <string>

#include "core/ini.h"
#include "core/main_form.h"
#include "core/ports/main_view.h"
#include "core/ports/program_front_end.h"
#include "win/handles_win.h"
#include "win/window_hook_win.h"
#include "win/window_win.h"

namespace pendrel {

// The Win32 main window: real controls and menus for frmMain, which it forwards every
// event to. Keyboard use is that of a dialog: Tab order, arrow keys, access keys.
class MainWindow final : public Win32Window, public MainView {
public:
    static constexpr int kControlIdBase = 1000;
    // Also how a second start of the program finds the running one.
    static constexpr wchar_t kClassName[] = L"PendrelMainWindow";
    // What the tray icon sends, with a mouse message number in lParam.
    static constexpr UINT kTrayCallbackMessage = WM_APP + 1;
    static constexpr UINT kTrayIconId = 1;

    MainWindow(HINSTANCE instance, FormServices services, ProgramPaths paths);
    ~MainWindow() override;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // The window with its controls and menus, hidden and empty: the form has not run yet.
    // Its opening shows it as `showCommand` asks.
    bool CreateHidden(int showCommand);

    bool PreTranslateMessage(MSG& message) override;
    // A second start's request and the session's end are passed on as `events` say.
    void Listen(OutsideEvents events) { m_outside = std::move(events); }

    HWND Control(ControlId id) const { return m_controls[Slot(id)]; }
    HWND Tooltip() const { return m_tooltip; }
    // The menu of a role, on the bar or off it.
    HMENU Menu(MenuRole role) const;
    frmMain& Form() { return m_form; }

    // MainView
    void AddItem(ListId list, std::string_view item) override;
    int16_t ListIndex(ListId list) const override;
    void SetListIndex(ListId list, int16_t index) override;
    void SetEnabled(ControlId control, bool enabled) override;
    bool Enabled(ControlId control) const override;
    std::optional<ControlId> FocusedControl() const override;
    void SetFocus(ControlId control) override;
    void SetItemChecked(uint16_t command, bool checked) override;
    void SetItemEnabled(uint16_t command, bool enabled) override;
    void SetMenuEnabled(MenuRole menu, bool enabled) override;
    void SetMenuVisible(MenuRole menu, bool visible) override;
    void PopupMenu(MenuRole menu) override;
    void ArmTimer(int32_t delayMs) override;
    void DisarmTimer() override;
    bool TimerEnabled() const override { return m_timerEnabled; }
    // A window timer counts its delay again from each time it fires.
    TimerPace PaceOfTimer() const override { return TimerPace::kFromEachFiring; }
    int DotsPerInch() const override { return static_cast<int>(Dpi()); }
    void PlaceControls(const MainWindowPixels& pixels) override;
    Rect ScreenRect() const override;
    Rect FrameRect() const override;
    void MoveFrameTo(Point topLeft) override;
    void ShowAtStart() override;
    void SetVisible(bool visible) override;
    void Minimize() override;
    void BringToFront() override;
    bool ModalDialogOpen() const override;
    void BringModalDialogToFront() override;
    void Unload() override;
    bool AddTrayIcon() override;
    void DeleteTrayIcon() override;
    void ShowAbout(clsFileExe* linkOpener) override;
    void ShowMessageBox(std::string_view title, std::string_view text, MessageKind kind) override;

private:
    static constexpr size_t Slot(ControlId id) { return static_cast<size_t>(id); }

    // Win32Window
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void Layout() override;
    HWND FallbackFocus() const override;

    bool OnCreate();
    void OnCommand(WORD id, WORD code, HWND control);
    void OnTimer(UINT_PTR id);
    void OnTrayIcon(WPARAM id, LPARAM mouseMessage);
    void OnTaskbarCreated();
    LRESULT OnCtlColorStatic(HDC dc, HWND control);
    void OnDestroy();
    void DoEvents();

    void CreateControls();
    void CreateMenus();
    void CreateTooltips();
    int TopLevelPosition(HMENU submenu) const;

    frmMain m_form;
    OutsideEvents m_outside;
    std::array<HWND, kControlCount> m_controls{};
    HWND m_tooltip = nullptr;
    UniqueFont m_font;
    HMENU m_menuBar = nullptr;                // owned by the window
    std::map<MenuRole, HMENU> m_menus;        // every menu of the table, by role
    std::map<MenuRole, UniqueMenu> m_offBar;  // owned here while off the menu bar
    int m_showCommand = SW_SHOWNORMAL;
    bool m_timerEnabled = false;
    NOTIFYICONDATAW m_nidTray{};  // all zeros until the first tray command
    UINT m_taskbarCreated = 0;
    UINT m_comeForward = 0;
    UINT m_command = 0;
};

}  // namespace pendrel
