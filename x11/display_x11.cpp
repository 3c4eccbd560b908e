#include "x11/display_x11.h"

#include <cstdlib>

namespace pendrel {

int DisplayScreenNumber() {
    char* host = nullptr;
    int display = 0;
    int screen = 0;
    const bool parsed = xcb_parse_display(nullptr, &host, &display, &screen) != 0;
    std::free(host);
    return parsed ? screen : 0;
}

const xcb_screen_t* DisplayScreen(xcb_connection_t* connection, int number) {
    if (connection == nullptr || xcb_connection_has_error(connection) || number < 0) {
        return nullptr;
    }
    xcb_screen_iterator_t roots = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (; roots.rem > 0; xcb_screen_next(&roots), --number) {
        if (number == 0) {
            return roots.data;
        }
    }
    return nullptr;
}

}  // namespace pendrel
