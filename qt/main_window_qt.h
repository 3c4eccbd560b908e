#pragma once

#include <QMainWindow>
#include <QTimer>

#include <array>
#include <map>
#include <memory>
#include <vector>

#include "core/main_form.h"
#include "core/ports/main_view.h"

class QAction;
class QComboBox;
class QMenu;
class QSystemTrayIcon;

namespace pendrel {

// The Qt main window: real widgets and menus for frmMain, which it forwards every event to.
// Keyboard use is that of a Windows dialog: Tab order, arrow keys in the lists, Alt+letter
// presses a button before the menu bar hears it, Alt or F10 then a letter opens a menu.
class QtMainWindow final : public QMainWindow, public MainView {
public:
    QtMainWindow(Desktop& desktop, ProfileFunctions& profile, KeyGrabber& keys,
                 UtilityFactory& utilities, ProgramPaths paths);
    ~QtMainWindow() override;
    QtMainWindow(const QtMainWindow&) = delete;
    QtMainWindow& operator=(const QtMainWindow&) = delete;

    // Runs start-up, then shows the window centred on the primary screen.
    void Load();
    // The shutdown sequence, once, whichever comes first: the window's close, or the end of
    // the program or the session without it.
    void UnloadForm();
    // The X connection broke and the process is on its way out: the choices are saved, once,
    // and nothing that needs the display is tried.
    void DisplayLost();

    frmMain& Form() { return m_form; }
    QWidget* Control(ControlId id) const { return m_controls[Slot(id)]; }
    QComboBox* List(ListId list) const;
    // The menu item of a command number, nullptr when there is none.
    QAction* MenuItem(uint16_t command) const;
    // The top-level menus in bar order, the tray popup last.
    const std::vector<QMenu*>& Menus() const { return m_menus; }
    QSystemTrayIcon* TrayIcon() const { return m_tray.get(); }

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
    bool TimerEnabled() const override { return m_timer.isActive(); }
    // A precise QTimer's next timeout is the last one plus its interval.
    TimerPace PaceOfTimer() const override { return TimerPace::kOnItsGrid; }
    void Unload() override;
    void MsgBox(std::string_view text, MessageKind kind) override;
    void SetVisible(bool visible) override;
    bool AddTrayIcon() override;
    void Minimize() override;
    void DeleteTrayIcon() override;
    void PopupMenu(MenuId menu) override;
    void ShowAbout() override;
    void BringToFront() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static constexpr size_t Slot(ControlId id) { return static_cast<size_t>(id); }

    void CreateMenus();
    void CreateControls();
    void Layout();
    QWidget* MnemonicButton(const QKeyEvent& key) const;
    void OpenMenuBarByKeyboard();
    void EnsureFocus();
    bool IsOffControl(const QObject* watched) const;

    frmMain m_form;
    std::array<QWidget*, 11> m_controls{};  // owned by the window
    std::vector<QMenu*> m_menus;            // owned by the menu bar
    QMenu* m_setMenu = nullptr;
    std::map<uint16_t, QAction*> m_items;  // by command number
    QTimer m_timer;
    std::unique_ptr<QSystemTrayIcon> m_tray;
    bool m_focusCheckPending = false;
    bool m_unloaded = false;
};

}  // namespace pendrel
