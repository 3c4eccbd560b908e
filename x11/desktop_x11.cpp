#include "x11/desktop_x11.h"

#include <xcb/xtest.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "x11/xcb_reply.h"

namespace pendrel {
namespace {

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
    const auto length = static_cast<uint16_t>(std::char_traits<char>::length(name));
    const XcbReply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, length, name), nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// A root window property of 32-bit cardinals.
std::vector<uint32_t> Cardinals(xcb_connection_t* connection, xcb_window_t root, const char* name) {
    const xcb_atom_t atom = Atom(connection, name);
    if (atom == XCB_ATOM_NONE) {
        return {};
    }
    const XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, root, atom, XCB_ATOM_CARDINAL, 0, 1024),
        nullptr));
    if (!reply || reply->format != 32 || reply->type != XCB_ATOM_CARDINAL) {
        return {};
    }
    const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    return {values, values + xcb_get_property_value_length(reply.get()) / 4};
}

bool FitsInt16(int32_t value) {
    return value >= std::numeric_limits<int16_t>::min() &&
           value <= std::numeric_limits<int16_t>::max();
}

}  // namespace

X11Desktop::X11Desktop(std::optional<Rect> primaryScreen)
    : X11Desktop(nullptr, primaryScreen, 0, true) {}

X11Desktop::X11Desktop(xcb_connection_t* connection, std::optional<Rect> primaryScreen,
                       int screenNumber)
    : X11Desktop(connection, primaryScreen, screenNumber, false) {}

X11Desktop::X11Desktop(xcb_connection_t* connection, std::optional<Rect> primaryScreen,
                       int screenNumber, bool owned)
    : m_connection(connection), m_primaryScreen(primaryScreen) {
    if (owned) {
        // xcb_connect tells which screen the display name picks.
        m_connection = xcb_connect(nullptr, &screenNumber);
        // Ours to close, also when it failed: xcb hands out an error object that must be freed.
        m_own.reset(m_connection);
    }
    m_screen = DisplayScreen(m_connection, screenNumber);
    if (m_screen != nullptr) {
        m_root = m_screen->root;
    }
}

std::optional<Rect> X11Desktop::QueryWorkArea() {
    if (m_root == XCB_WINDOW_NONE) {
        return std::nullopt;
    }
    std::optional<Rect> area = Rect{0, 0, m_screen->width_in_pixels, m_screen->height_in_pixels};
    if (m_primaryScreen) {
        area = Intersect(*area, *m_primaryScreen);
    }
    if (area) {
        if (const auto published = ReadNetWorkArea(m_connection, m_root)) {
            area = Intersect(*area, *published);
        }
    }
    return area;
}

std::optional<Point> X11Desktop::GetCursorPos() {
    if (m_root == XCB_WINDOW_NONE) {
        return std::nullopt;
    }
    const XcbReply<xcb_query_pointer_reply_t> reply(
        xcb_query_pointer_reply(m_connection, xcb_query_pointer(m_connection, m_root), nullptr));
    // On another X screen the position is not on this root window.
    if (!reply || !reply->same_screen) {
        return std::nullopt;
    }
    return Point{reply->root_x, reply->root_y};
}

// The server clamps a motion to the screen's edges itself; a position X cannot even carry
// is refused. The motion is sent without waiting for the server's answer: a second round
// trip every tick would double what a tick costs, and a motion on our own root window with
// a position in range has nothing the server could refuse; a lost connection is reported.
bool X11Desktop::SetCursorPos(Point pointer) {
    if (m_root == XCB_WINDOW_NONE || !FitsInt16(pointer.x) || !FitsInt16(pointer.y)) {
        return false;
    }
    xcb_test_fake_input(m_connection, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, m_root,
                        static_cast<int16_t>(pointer.x), static_cast<int16_t>(pointer.y), 0);
    return xcb_flush(m_connection) > 0 && !xcb_connection_has_error(m_connection);
}

std::optional<Rect> ReadNetWorkArea(xcb_connection_t* connection, xcb_window_t root) {
    const std::vector<uint32_t> areas = Cardinals(connection, root, "_NET_WORKAREA");
    const std::vector<uint32_t> current = Cardinals(connection, root, "_NET_CURRENT_DESKTOP");
    size_t desktop = current.empty() ? 0 : current.front();
    if (areas.size() < 4) {
        return std::nullopt;
    }
    if (desktop >= areas.size() / 4) {
        desktop = 0;
    }
    const uint32_t* a = &areas[desktop * 4];
    const auto x = static_cast<int32_t>(a[0]);
    const auto y = static_cast<int32_t>(a[1]);
    return Rect{x, y, x + static_cast<int32_t>(a[2]), y + static_cast<int32_t>(a[3])};
}

std::optional<Rect> Intersect(const Rect& a, const Rect& b) {
    const Rect both{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                    std::min(a.bottom, b.bottom)};
    if (both.left >= both.right || both.top >= both.bottom) {
        return std::nullopt;
    }
    return both;
}

}  // namespace pendrel
