// Samples the X pointer at a steady rate and prints "milliseconds x y" per sample, so that a
// benchmark can count the motion's ticks without adding load of its own: one small request
// to the server per sample, no process started per sample.
//
// Usage: pointer_watch INTERVAL_MS SECONDS
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: pointer_watch INTERVAL_MS SECONDS\n");
        return 2;
    }
    const auto interval = std::chrono::milliseconds(std::atoi(argv[1]));
    const auto length = std::chrono::duration<double>(std::atof(argv[2]));

    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "pointer_watch: cannot open the X display\n");
        return 1;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber; ++i) {
        xcb_screen_next(&screens);
    }
    const xcb_window_t root = screens.data->root;

    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    Clock::time_point next = start;
    while (Clock::now() - start < length) {
        const std::unique_ptr<xcb_query_pointer_reply_t, decltype(&std::free)> reply(
            xcb_query_pointer_reply(connection, xcb_query_pointer(connection, root), nullptr),
            &std::free);
        const double ms =
            std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (reply) {
            std::printf("%.3f %d %d\n", ms, reply->root_x, reply->root_y);
        }
        next += interval;
        std::this_thread::sleep_until(next);
    }
    xcb_disconnect(connection);
    return 0;
}
