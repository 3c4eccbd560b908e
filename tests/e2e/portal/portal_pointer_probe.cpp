// The program's mover through the desktop portal's remote desktop, alone, against whatever
// portal the session bus has: for the end-to-end test with the real portal, where the program
// itself would take mutter's own interface (Debian 12's portal is version 1).
//
//   portal_pointer_probe TOKEN_FILE
//
// Prints "version N" (the portal's RemoteDesktop version), then, once the user has answered,
// "absolute" or "relative" and one "moved X Y" line per position sent (20 positions, 25 px
// apart on both axes, one every 50 ms), then "done", and ends a second later; or "ended WHY"
// where the portal gave nothing or ended it. Gives up after 60 s.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QTimer>

#include <cstdio>

#include "qt/remote_desktop_portal.h"

using namespace pendrel;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("usage: portal_pointer_probe TOKEN_FILE\n", stderr);
        return 2;
    }
    const uint version =
        RemoteDesktopPortalVersion(QDBusConnection::sessionBus(), PortalRequest::kCallTimeoutMs);
    std::printf("version %u\n", version);
    std::fflush(stdout);
    if (version == 0) {
        return 1;
    }
    PortalRemoteDesktop* mover = nullptr;
    PortalRemoteDesktop portal(
        version, QString::fromLocal8Bit(argv[1]),
        [] { return std::optional<Rect>(Rect{0, 0, 1024, 768}); }, [] { return QString(); },
        [&] {
            std::printf("ended %s\n", mover->Failure().toUtf8().constData());
            std::fflush(stdout);
            QCoreApplication::exit(1);
        });
    mover = &portal;
    int sent = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const PortalMotion motion = portal.Motion();
        if (motion != PortalMotion::kAbsolute && motion != PortalMotion::kRelative) {
            return;
        }
        if (sent == 0) {
            std::puts(motion == PortalMotion::kAbsolute ? "absolute" : "relative");
        }
        const Point position{100 + sent * 25, 100 + sent * 25};
        if (portal.SetCursorPos(position)) {
            std::printf("moved %d %d\n", position.x, position.y);
        }
        std::fflush(stdout);
        if (++sent == 20) {
            tick.stop();
            std::puts("done");
            std::fflush(stdout);
            // The portal hands each motion on to the compositor as it comes; leaving at once
            // would close the session behind the last one (seen: mutter never got it).
            QTimer::singleShot(1000, [] { QCoreApplication::exit(0); });
        }
    });
    tick.start(50);
    QTimer::singleShot(60000, &app, [] { QCoreApplication::exit(3); });
    return QCoreApplication::exec();
}
