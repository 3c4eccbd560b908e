#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/geometry.h"
#include "core/main_layout.h"
#include "core/option_lists.h"
#include "core/ports/message_box_host.h"
#include "core/tick_schedule.h"

namespace pendrel {

class clsFileExe;

// What the main form needs from the window a front end draws for it: the toolkit's own
// operations, each doing one thing. Which of them run, in which order and when is the form's
// to decide (main_form.h), so that both front ends behave alike by construction.
class MainView {
public:
    virtual ~MainView() = default;

    // The lists.
    virtual void AddItem(ListId list, std::string_view item) = 0;
    // The selected index, kNoSelection when nothing is selected. Filling a list selects
    // nothing.
    virtual int16_t ListIndex(ListId list) const = 0;
    // Selects an item of the list (kNoSelection: none) without raising its Click: the form
    // raises that itself, whatever the toolkit does.
    virtual void SetListIndex(ListId list, int16_t index) = 0;

    // The controls.
    virtual void SetEnabled(ControlId control, bool enabled) = 0;
    virtual bool Enabled(ControlId control) const = 0;
    // The control that has the keyboard focus or, while the window is not the active one, the
    // control that gets it back when it is; nothing when no control has it.
    virtual std::optional<ControlId> FocusedControl() const = 0;
    // Gives the control the keyboard focus; while the window is not the active one, the
    // control takes it when the window is activated.
    virtual void SetFocus(ControlId control) = 0;

    // The menus: a top-level menu by its role, an item by its command number.
    virtual void SetItemChecked(uint16_t command, bool checked) = 0;
    virtual void SetItemEnabled(uint16_t command, bool enabled) = 0;
    virtual void SetMenuEnabled(MenuRole menu, bool enabled) = 0;
    // Puts the menu on the menu bar or takes it off; off the bar it still opens as a popup,
    // and back on the bar it stands where the table puts it.
    virtual void SetMenuVisible(MenuRole menu, bool visible) = 0;
    // Opens the menu as a popup at the pointer, in front of every window, and returns when
    // it closes; a click anywhere else closes it.
    virtual void PopupMenu(MenuRole menu) = 0;

    // Timer1. Armed, it calls the form's Timer1_Timer once `delayMs` (1 or more) have passed,
    // and again every `delayMs` after that until it is armed again or disarmed, at the pace
    // PaceOfTimer() tells; arming an armed timer starts its delay afresh. From a tick the form
    // arms it for the time left to its next deadline, unless the timer, armed for a whole
    // period, fires on that deadline by itself. Enabled is armed.
    virtual void ArmTimer(int32_t delayMs) = 0;
    virtual void DisarmTimer() = 0;
    virtual bool TimerEnabled() const = 0;
    virtual TimerPace PaceOfTimer() const = 0;

    // The window. Its DPI, and the controls placed and the window sized around a client
    // area as the form gives them in pixels for that DPI.
    virtual int DotsPerInch() const = 0;
    virtual void PlaceControls(const MainWindowPixels& pixels) = 0;
    // The screen the window opens on, and the window with its frame, in the window
    // system's coordinates; the frame moves to a top-left corner, keeping its size.
    virtual Rect ScreenRect() const = 0;
    virtual Rect FrameRect() const = 0;
    virtual void MoveFrameTo(Point topLeft) = 0;
    // Shows the window for the first time, as the program was asked to start (on Windows a
    // shortcut may ask for it minimized).
    virtual void ShowAtStart() = 0;
    // Hides the window, or shows it in its normal state: a minimized window comes back from
    // the taskbar too.
    virtual void SetVisible(bool visible) = 0;
    // Minimizes the window to the taskbar.
    virtual void Minimize() = 0;
    // Puts the window in front of every other window with the keyboard focus.
    virtual void BringToFront() = 0;
    // Whether a modal dialog or message box of ours is open over the window, which then
    // takes no input; and that dialog (or the box it has open in turn) to the front, with
    // the keyboard focus.
    virtual bool ModalDialogOpen() const = 0;
    virtual void BringModalDialogToFront() = 0;
    // Closes the window; the program ends with it.
    virtual void Unload() = 0;

    // The notification-area icon: the window's icon with the program's title as its tip.
    // False when there is no notification area to show it in (no tray host running).
    virtual bool AddTrayIcon() = 0;
    // Deletes the icon; harmless when none was ever added.
    virtual void DeleteTrayIcon() = 0;

    // Shows the About dialog modally and returns when it has been closed; its links open
    // through `linkOpener` (none when it is null).
    virtual void ShowAbout(clsFileExe* linkOpener) = 0;
    // A modal message box over the window with the title, the text, an OK button and the
    // kind's icon; returns when it has been closed.
    virtual void ShowMessageBox(std::string_view title, std::string_view text,
                                MessageKind kind) = 0;
};

}  // namespace pendrel
