#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <vector>

#include "core/geometry.h"

namespace pendrel {

// The pointer motion events the X server sends one client for one of its windows, turned
// off for a while and then put back exactly as they were: XInput 2 motion of every device
// the client listens to and the core motion masks. Crossings (enter, leave), presses and
// everything else stay as the client selected them. Every request goes on `connection`,
// the client that made the selection.
class X11MotionEvents {
public:
    X11MotionEvents(xcb_connection_t* connection, xcb_window_t window);
    X11MotionEvents(const X11MotionEvents&) = delete;
    X11MotionEvents& operator=(const X11MotionEvents&) = delete;

    xcb_window_t Window() const { return m_window; }

    // Reads what the client selects on the window and selects it again without motion.
    // Returns once the server has answered; false (and nothing changed) when the window or
    // its selection cannot be read or the new one is refused.
    bool Stop();
    // Selects again what Stop found; nothing when motion was not stopped.
    void Resume();
    bool Stopped() const { return m_stopped; }

    // Where a motion to `requested` leaves the pointer: the server keeps it on the screen
    // of the window's root. Known once Stop has succeeded; until then `requested`.
    Point Landing(Point requested) const;

private:
    bool Select(const std::vector<uint32_t>& deviceMasks, uint32_t coreMask, bool checked);

    xcb_connection_t* m_connection;
    xcb_window_t m_window;
    bool m_stopped = false;
    // As XInput 2 lists them: per device its id and mask length in one word, then the mask.
    std::vector<uint32_t> m_deviceMasks;
    uint32_t m_coreMask = 0;
    uint16_t m_rootWidth = 0;
    uint16_t m_rootHeight = 0;
};

}  // namespace pendrel
