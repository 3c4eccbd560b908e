#pragma once

#include <windows.h>

#include <shellapi.h>

#include <array>
#include <string>

#include "app/main_form.h"
#include "app/main_view.h"
#include "hotkeys/window_hook_win.h"
#include "platform/handles_win.h"
#include "settings/ini.h"

namespace pendrel {

// The Win32 main window: real controls and menus for frmMain, which it forwards every
// event to. Keyboard use is that of a dialog: Tab order, arrow keys, access keys.
class MainWindow final : public MainView {
public:
    static constexpr int kControlIdBase = 1000;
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

    // Lets the window take its dialog keys; false when the message is still to be
    // translated and dispatched.
    bool PreTranslateMessage(MSG& message);

    HWND Handle() const { return m_hwnd; }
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
    void SetTimerEnabled(bool enabled) override;
    bool TimerEnabled() const override { return m_timerEnabled; }
    void Unload() override;
    void MsgBox(std::string_view text, MessageKind kind) override;
    void SetVisible(bool visible) override;
    void AddTrayIcon() override;
    void DeleteTrayIcon() override;
    void PopupMenu(MenuId menu) override;
    void ShowAbout() override;

private:
    static constexpr size_t Slot(ControlId id) { return static_cast<size_t>(id); }

    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);

    bool OnCreate();
    void OnCommand(WORD id, WORD code, HWND control);
    void OnActivate(WPARAM wParam);
    void OnDpiChanged(UINT dpi, const RECT& suggested);
    LRESULT OnCtlColorStatic(HDC dc, HWND control);
    void OnDestroy();
    void UnloadForm();
    void DoEvents();

    void CreateControls();
    void CreateMenus();
    void CreateTooltips();
    void Layout();
    void SizeWindow(int left, int top);
    void EnsureFocus();
    HWND FallbackFocus() const;
    int TopLevelPosition(HMENU submenu) const;

    HINSTANCE m_instance;
    Win32KeyGrabber m_keys;  // before the form, which registers through it
    frmMain m_form;
    HWND m_hwnd = nullptr;
    UINT m_dpi = USER_DEFAULT_SCREEN_DPI;
    std::array<HWND, 11> m_controls{};
    HWND m_tooltip = nullptr;
    UniqueFont m_font;
    HMENU m_menuBar = nullptr;  // owned by the window
    HMENU m_setMenu = nullptr;
    HMENU m_popMenu = nullptr;
    UniqueMenu m_detachedPopMenu;  // owned here while it is off the menu bar
    bool m_timerEnabled = false;
    HWND m_lastFocus = nullptr;
    NOTIFYICONDATAW m_nidTray{};  // all zeros until the first tray command
    UINT m_taskbarCreated = 0;
    bool m_unloaded = false;
};

}  // namespace pendrel
