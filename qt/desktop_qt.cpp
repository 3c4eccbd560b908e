#include "qt/desktop_qt.h"

#include <QGuiApplication>
#include <QScreen>

namespace pendrel {

xcb_connection_t* QtXcbConnection() {
    const auto* x11 =
        qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// Qt scales a screen's size by the device pixel ratio but keeps its origin in device
// pixels.
std::optional<Rect> PrimaryScreenPixels() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        return std::nullopt;
    }
    const QRect geometry = screen->geometry();
    const qreal ratio = screen->devicePixelRatio();
    const int left = geometry.x();
    const int top = geometry.y();
    return Rect{left, top, left + qRound(geometry.width() * ratio),
                top + qRound(geometry.height() * ratio)};
}

}  // namespace pendrel
