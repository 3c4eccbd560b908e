#pragma once

#include <cstdint>
#include <string_view>

#include "core/main_layout.h"
#include "core/option_lists.h"
#include "core/ports/message_box_host.h"
#include "core/tick_schedule.h"

namespace pendrel {

// What the main form needs from the window a front end draws for it.
class MainView : public MessageBoxHost {
public:
    virtual void AddItem(ListId list, std::string_view item) = 0;
    // The selected index, kNoSelection when nothing is selected.
    virtual int16_t ListIndex(ListId list) const = 0;
    // Selects an item of the list (kNoSelection: none) without raising its Click: the form
    // raises that itself, whatever the toolkit does.
    virtual void SetListIndex(ListId list, int16_t index) = 0;
    // The check mark of item `item` of the Settings menu group that mirrors `list`.
    virtual void SetMarkChecked(ListId list, int16_t item, bool checked) = 0;

    virtual void SetEnabled(ControlId control, bool enabled) = 0;
    virtual void SetMenuEnabled(MenuId menu, bool enabled) = 0;
    virtual void SetMenuVisible(MenuId menu, bool visible) = 0;

    // Timer1. Armed, it calls the form's Timer1_Timer once `delayMs` (1 or more) have passed,
    // and again every `delayMs` after that until it is armed again or disarmed, at the pace
    // PaceOfTimer() tells; arming an armed timer starts its delay afresh. From a tick the form
    // arms it for the time left to its next deadline, unless the timer, armed for a whole
    // period, fires on that deadline by itself. Enabled is armed.
    virtual void ArmTimer(int32_t delayMs) = 0;
    virtual void DisarmTimer() = 0;
    virtual bool TimerEnabled() const = 0;
    virtual TimerPace PaceOfTimer() const = 0;

    // Closes the window; the program ends with it.
    virtual void Unload() = 0;

    // Hides or shows the window; shown, it comes to the front.
    virtual void SetVisible(bool visible) = 0;
    // Minimizes the window to the taskbar.
    virtual void Minimize() = 0;
    // The notification-area icon: the window's icon with the program's title as its tip.
    // False when there is no notification area to show it in (no tray host running).
    virtual bool AddTrayIcon() = 0;
    // Deletes the icon; harmless when none was ever added.
    virtual void DeleteTrayIcon() = 0;
    // Opens the menu as a popup at the pointer, in front of every window, and returns when
    // it closes; a click anywhere else closes it.
    virtual void PopupMenu(MenuId menu) = 0;
    // Shows the About dialog modally and returns when it has been closed.
    virtual void ShowAbout() = 0;
    // Puts the window, or the modal dialog it has open, in front of every other window
    // with the keyboard focus.
    virtual void BringToFront() = 0;
};

}  // namespace pendrel
