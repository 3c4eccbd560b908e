#pragma once

#include <xcb/xcb.h>

namespace pendrel {

// The screen number $DISPLAY names ("host:display.screen"), 0 when it names none.
int DisplayScreenNumber();

// Screen `number` of the connection's display, nullptr when the display has no such screen
// or the connection failed. Without Xinerama each screen has a root window and a pointer
// of its own: the motion and the keys must use the one the program was started on.
const xcb_screen_t* DisplayScreen(xcb_connection_t* connection, int number);

}  // namespace pendrel
