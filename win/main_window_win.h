#pragma once

#include <windows.h>

#include <shellapi.h>

#include <array>
#include <string>

#include "core/ini.h"
#include "core/main_form.h"
#include "core/ports/main_view.h"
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

    MainWindow(HINSTANCE instance, Desktop& desktop, ProfileFunctions& profile,
               UtilityFactory& utilities, std::string executablePath);
    ~MainWindow() override;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // Creates the window, runs start-up, then shows it centred on the screen.
    bool Create(int showCommand);

    bool PreTranslateMessage(MSG& message) override;

    HWND Control(ControlId id) const { return m_controls[Slot(id)]; }
    HWND Tooltip() const { return m_tooltip; }
    HMENU TrayMenu() const { return m_popMenu; }
    frmMain& Form() { return m_form; }

    // MainView
    void AddItem(ListId list, std::string_view item) override;
    int16_t ListIndex(ListId list) const override;
    void SetListIndex(ListId list, int16_t index) override;
    void SetMarkChecked(ListId list, int16_t item, bool checked) override;
    void SetEnabled(ControlId control, bool enabled) override;
    void SetMenuEnabled(MenuId menu, bool enabled) override;
    void SetMenuVisible(MenuId menu, bool visible) override;
    void ArmTimer(int32_t delayMs) override;
    void DisarmTimer() override;
    bool TimerEnabled() const override { return m_timerEnabled; }
    // A window timer counts its delay again from each time it fires.
    TimerPace PaceOfTimer() const override { return TimerPace::kFromEachFiring; }
    void Unload() override;
    void MsgBox(std::string_view text, MessageKind kind) override;
    void SetVisible(bool visible) override;
    bool AddTrayIcon() override;
    void Minimize() override;
    void DeleteTrayIcon() override;
    void PopupMenu(MenuId menu) override;
    void ShowAbout() override;
    void BringToFront() override;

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
    void UnloadForm();
    void DoEvents();

    void CreateControls();
    void CreateMenus();
    void CreateTooltips();
    void EnsureFocus();
    int TopLevelPosition(HMENU submenu) const;

    Win32KeyGrabber m_keys;  // before the form, which registers through it
    frmMain m_form;
    std::array<HWND, 11> m_controls{};
    HWND m_tooltip = nullptr;
    UniqueFont m_font;
    HMENU m_menuBar = nullptr;  // owned by the window
    HMENU m_setMenu = nullptr;
    HMENU m_popMenu = nullptr;
    UniqueMenu m_detachedPopMenu;  // owned here while it is off the menu bar
    bool m_timerEnabled = false;
    NOTIFYICONDATAW m_nidTray{};  // all zeros until the first tray command
    UINT m_taskbarCreated = 0;
    UINT m_comeForward = 0;
    bool m_unloaded = false;
};

}  // namespace pendrel
