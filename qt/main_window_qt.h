#pragma once

#include <QBasicTimer>
#include <QMainWindow>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "core/main_form.h"
#include "core/ports/main_view.h"

class QAction;
class QComboBox;
class QMenu;
class QMenuBar;
class QSystemTrayIcon;

namespace pendrel {

class ListBox;
class X11MotionEvents;

// The Qt main window: real widgets and menus for frmMain, which it forwards every event to.
// Keyboard use is that of a Windows dialog: Tab order, arrow keys in the lists, Alt+letter
// presses a button before the menu bar hears it, Alt or F10 then a letter opens a menu.
class QtMainWindow final : public QMainWindow, public MainView {
public:
    QtMainWindow(FormServices services, ProgramPaths paths);
    ~QtMainWindow() override;
    QtMainWindow(const QtMainWindow&) = delete;
    QtMainWindow& operator=(const QtMainWindow&) = delete;

    frmMain& Form() { return m_form; }
    // Told where the server says the real pointer is whenever it is seen over the window (its
    // crossings and, while the motion is stopped, its motion), in device pixels: a pointer
    // that cannot be read anywhere else is kept in step from here.
    void OnPointerSeen(std::function<void(Point)> seen) { m_pointerSeen = std::move(seen); }
    QWidget* Control(ControlId id) const { return m_controls[Slot(id)]; }
    QComboBox* List(ListId list) const;
    // The menu item of a command number, nullptr when there is none.
    QAction* MenuItem(uint16_t command) const;
    // The menu of a role, on the bar or off it.
    QMenu* Menu(MenuRole role) const;
    // The top-level menus in the table's order.
    const std::vector<QMenu*>& Menus() const { return m_menus; }
    QSystemTrayIcon* TrayIcon() const { return m_tray.get(); }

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
    bool TimerEnabled() const override { return m_timer.Active(); }
    // A precise Qt timer's next timeout is the last one plus its interval.
    TimerPace PaceOfTimer() const override { return TimerPace::kOnItsGrid; }
    int DotsPerInch() const override;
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

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The desktop as the form's tick reads and moves the pointer on it, keeping where the
    // tick left the pointer for the window to follow.
    class TickDesktop final : public Desktop {
    public:
        explicit TickDesktop(Desktop& desktop) : m_desktop(desktop) {}
        std::optional<Rect> QueryWorkArea() override { return m_desktop.QueryWorkArea(); }
        std::optional<Point> GetCursorPos() override;
        bool SetCursorPos(Point pointer) override;
        // Where the pointer was last read or sent, whichever came later; nothing when that
        // failed.
        std::optional<Point> LastKnown() const { return m_lastKnown; }
        bool LastWasMotion() const { return m_lastWasMotion; }

    private:
        Desktop& m_desktop;
        std::optional<Point> m_lastKnown;
        bool m_lastWasMotion = false;
    };

    // The form's timer, precise. Its tick goes to the form at once, not through a signal and
    // its connections: it comes twenty times a second.
    class Ticker final : public QObject {
    public:
        explicit Ticker(std::function<void()> tick) : m_tick(std::move(tick)) {}
        void Start(int32_t delayMs) { m_timer.start(delayMs, Qt::PreciseTimer, this); }
        void Stop() { m_timer.stop(); }
        bool Active() const { return m_timer.isActive(); }

    protected:
        void timerEvent(QTimerEvent* event) override;

    private:
        std::function<void()> m_tick;
        QBasicTimer m_timer;
    };

    // What the window shows for a pointer at one place: the widget under it, and in a list
    // or the menu bar the part of it that lights up. A move within one spot changes nothing
    // on screen.
    struct HoverSpot {
        const QWidget* widget = nullptr;
        uintptr_t part = 0;
        // A widget that follows every move of the pointer (mouse tracking) has no spot
        // smaller than a pixel: every move is handed to it.
        bool everyMove = false;
        bool operator==(const HoverSpot&) const = default;
    };
    // What Qt was last told about the pointer while the motion runs.
    struct Followed {
        QPointF global;
        HoverSpot spot;
    };

    static constexpr size_t Slot(ControlId id) { return static_cast<size_t>(id); }

    void CreateMenus();
    void CreateControls();
    QWidget* MnemonicButton(const QKeyEvent& key) const;
    void OpenMenuBarByKeyboard();
    bool IsOffControl(const QObject* watched) const;
    void StopMotionEvents();
    void ResumeMotionEvents();
    void FollowTick(bool atRest = false);
    HoverSpot SpotAt(QPoint local) const;
    const ListBox* ListUnder(const QWidget* widget) const;

    TickDesktop m_tickDesktop;
    frmMain m_form;
    std::array<QWidget*, kControlCount> m_controls{};  // owned by the window
    QMenuBar* m_menuBar = nullptr;                     // owned by the window
    std::vector<QMenu*> m_menus;                       // owned by the menu bar
    std::map<MenuRole, QMenu*> m_menusByRole;
    std::map<uint16_t, QAction*> m_items;  // by command number
    Ticker m_timer;
    std::unique_ptr<QSystemTrayIcon> m_tray;
    // While the motion runs: the server sends the window no motion events, and the window
    // follows the pointer from the tick instead.
    std::unique_ptr<X11MotionEvents> m_motionEvents;
    // Whether the server last said the pointer is in the window (its crossing events).
    bool m_pointerInside = false;
    // Set while the window follows the tick; cleared whenever it does not (the pointer
    // outside, a popup open, motion events from the server).
    std::optional<Followed> m_followed;
    // Where the last tick left the pointer, when the window followed it.
    std::optional<QPointF> m_lastTick;
    // The tick moved the pointer within one spot and Qt was not told: its tooltip wait
    // runs from an older move.
    bool m_qtBehind = false;
    // Since the pointer's last move something stopped Qt's wait for a tooltip.
    bool m_tipWaitCut = false;
    std::function<void(Point)> m_pointerSeen;
};

}  // namespace pendrel
