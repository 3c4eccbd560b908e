#pragma once

#include <cstdint>
#include <string_view>

#include "app/main_layout.h"
#include "app/option_lists.h"
#include "platform/desktop.h"

namespace pendrel {

// What the main form needs from the window a front end draws for it.
class MainView : public MessageBoxHost {
public:
    virtual void AddItem(ListId list, std::string_view item) = 0;
    // The selected index, kNoSelection when nothing is selected.
    virtual int16_t ListIndex(ListId list) const = 0;

    virtual void SetEnabled(ControlId control, bool enabled) = 0;
    virtual void SetMenuEnabled(MenuId menu, bool enabled) = 0;
    virtual void SetMenuVisible(MenuId menu, bool visible) = 0;

    // Timer1: while enabled it calls the form's Timer1_Timer every 50 ms.
    virtual void SetTimerEnabled(bool enabled) = 0;
    virtual bool TimerEnabled() const = 0;

    // Closes the window; the program ends with it.
    virtual void Unload() = 0;
};

}  // namespace pendrel
