#pragma once

#include <xcb/xcb.h>

#include <memory>
#include <optional>

#include "core/ports/desktop.h"
#include "x11/display_x11.h"

namespace pendrel {

// The X desktop, in device pixels: the pointer is read with a query and moved with an XTest
// motion, which the server treats as the mouse moving (idle timers and screen savers see it;
// a warp they do not).
class X11Desktop final : public Desktop {
public:
    // On a connection of its own to $DISPLAY, on the screen it names. A tick is one round
    // trip and one request: on the toolkit's connection the reply would first go through its
    // event reader thread, which made a tick cost half as much again.
    // `primaryScreen`: the primary monitor in device pixels, which holds the work area.
    explicit X11Desktop(std::optional<Rect> primaryScreen);
    // On a connection that someone else keeps open, on its screen `screenNumber`.
    X11Desktop(xcb_connection_t* connection, std::optional<Rect> primaryScreen,
               int screenNumber = DisplayScreenNumber());

    // The primary monitor less what the window manager keeps for its panels
    // (_NET_WORKAREA); the whole monitor when no window manager publishes one.
    std::optional<Rect> QueryWorkArea() override;
    std::optional<Point> GetCursorPos() override;
    bool SetCursorPos(Point pointer) override;

private:
    struct Disconnect {
        void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
    };

    X11Desktop(xcb_connection_t* connection, std::optional<Rect> primaryScreen, int screenNumber,
               bool owned);

    std::unique_ptr<xcb_connection_t, Disconnect> m_own;
    xcb_connection_t* m_connection;
    const xcb_screen_t* m_screen = nullptr;
    xcb_window_t m_root = XCB_WINDOW_NONE;
    std::optional<Rect> m_primaryScreen;
};

// The work area the window manager publishes for the current desktop, nothing when it
// publishes none.
std::optional<Rect> ReadNetWorkArea(xcb_connection_t* connection, xcb_window_t root);

// The part of both rectangles, nothing when they do not meet.
std::optional<Rect> Intersect(const Rect& a, const Rect& b);

}  // namespace pendrel
