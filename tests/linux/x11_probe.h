#pragma once

// The test's own look at the X server, apart from Qt's connection: where the pointer is,
// and the root window properties a window manager would publish.

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/geometry.h"

namespace pendrel {

class X11Probe {
public:
    X11Probe() : m_connection(xcb_connect(nullptr, nullptr)) {
        if (!xcb_connection_has_error(m_connection)) {
            m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        }
    }
    ~X11Probe() { xcb_disconnect(m_connection); }
    X11Probe(const X11Probe&) = delete;
    X11Probe& operator=(const X11Probe&) = delete;

    bool Connected() const { return m_root != XCB_WINDOW_NONE; }

    Point Pointer() const {
        xcb_query_pointer_reply_t* reply =
            xcb_query_pointer_reply(m_connection, xcb_query_pointer(m_connection, m_root), nullptr);
        Point point{-1, -1};
        if (reply) {
            point = Point{reply->root_x, reply->root_y};
            std::free(reply);
        }
        return point;
    }

    void SetCardinals(const char* name, const std::vector<uint32_t>& values) {
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_root, Atom(name),
                            XCB_ATOM_CARDINAL, 32, static_cast<uint32_t>(values.size()),
                            values.data());
        Sync();
    }
    void Delete(const char* name) {
        xcb_delete_property(m_connection, m_root, Atom(name));
        Sync();
    }

private:
    xcb_atom_t Atom(const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            m_connection,
            xcb_intern_atom(m_connection, 0, static_cast<uint16_t>(std::strlen(name)), name),
            nullptr);
        const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        return atom;
    }
    // A round trip: what was sent has been done when it returns.
    void Sync() {
        std::free(
            xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }

    xcb_connection_t* m_connection;
    xcb_window_t m_root = XCB_WINDOW_NONE;
};

}  // namespace pendrel
