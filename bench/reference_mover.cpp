// The least a pointer mover on X costs a tick, for bench/tick_floor.py to hold the program
// against: a kernel timer every 50 ms, and per tick one pointer query and one XTest motion on
// the root window, flushed. The step and the bounce are the program's own (MotionTick), the
// bounds the whole screen, as the program has them with no window manager.
//
// Usage: reference_mover STEP MODE   (MODE as the direction list: 0 both, 1 vertical,
//                                     2 horizontal); it moves until it is killed.
#include <sys/timerfd.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "core/motion.h"

namespace {

constexpr long kPeriodNs = 50'000'000;

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: reference_mover STEP MODE\n");
        return 2;
    }
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "reference_mover: cannot open the X display\n");
        return 1;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_window_t root = screen->root;

    pendrel::MotionState motion;
    motion.blnMoveRight = pendrel::kTrue;
    motion.blnMoveDown = pendrel::kTrue;
    motion.lngAreaRight = screen->width_in_pixels;
    motion.lngAreaBottom = screen->height_in_pixels;
    motion.intMoveStep = static_cast<int16_t>(std::atoi(argv[1]));
    motion.intMoveMode = static_cast<int16_t>(std::atoi(argv[2]));

    const int timer = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC);
    const itimerspec every{{0, kPeriodNs}, {0, kPeriodNs}};
    if (timer < 0 || timerfd_settime(timer, 0, &every, nullptr) != 0) {
        std::perror("reference_mover: timerfd");
        return 1;
    }
    uint64_t expirations = 0;
    // Expirations missed while the machine was busy are one tick, as in the program.
    while (read(timer, &expirations, sizeof expirations) == sizeof expirations) {
        const std::unique_ptr<xcb_query_pointer_reply_t, FreeDeleter> reply(
            xcb_query_pointer_reply(connection, xcb_query_pointer(connection, root), nullptr));
        if (!reply) {
            break;  // the server went away
        }
        const pendrel::TickResult next =
            pendrel::MotionTick(pendrel::Point{reply->root_x, reply->root_y}, motion);
        motion.blnMoveRight = next.blnMoveRight;
        motion.blnMoveDown = next.blnMoveDown;
        xcb_test_fake_input(connection, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root,
                            static_cast<int16_t>(next.position.x),
                            static_cast<int16_t>(next.position.y), 0);
        xcb_flush(connection);
    }
    xcb_disconnect(connection);
    return 0;
}
