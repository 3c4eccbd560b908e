// The least a tick run from a Qt event loop costs, for bench/tick_floor.py --qt-loop: the
// reference mover's work (one pointer query and one XTest motion a tick, on a connection of
// its own, the program's X11Desktop) run from a precise 50 ms QTimer of a QApplication that
// shows no window, as the program's tick runs from its event loop. What it costs over the
// reference is Qt's event loop; what the program costs over it is the program's own.
//
// Usage: qt_loop_mover STEP MODE   (MODE as the direction list: 0 both, 1 vertical,
//                                   2 horizontal); it moves until it is killed.
#include <QApplication>
#include <QTimer>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "core/motion.h"
#include "x11/desktop_x11.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: qt_loop_mover STEP MODE\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication application(argc, argv);
    pendrel::X11Desktop desktop(std::nullopt);
    const std::optional<pendrel::Rect> area = desktop.QueryWorkArea();
    if (!area) {
        std::fprintf(stderr, "qt_loop_mover: cannot open the X display\n");
        return 1;
    }

    pendrel::MotionState motion;
    motion.blnMoveRight = pendrel::kTrue;
    motion.blnMoveDown = pendrel::kTrue;
    motion.lngAreaLeft = area->left;
    motion.lngAreaTop = area->top;
    motion.lngAreaRight = area->right;
    motion.lngAreaBottom = area->bottom;
    motion.intMoveStep = static_cast<int16_t>(std::atoi(argv[1]));
    motion.intMoveMode = static_cast<int16_t>(std::atoi(argv[2]));

    // As the program's timer: precise, and left to keep its own grid.
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, [&desktop, &motion] {
        const pendrel::Point pointer = desktop.GetCursorPos().value_or(pendrel::Point{});
        const pendrel::TickResult next = pendrel::MotionTick(pointer, motion);
        motion.blnMoveRight = next.blnMoveRight;
        motion.blnMoveDown = next.blnMoveDown;
        desktop.SetCursorPos(next.position);
    });
    timer.start(50);
    return QApplication::exec();
}
