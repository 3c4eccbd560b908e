#include "hotkeys/key_grabber_qt.h"

#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <cstdlib>

#include "hotkeys/key_grabber_x11.h"

namespace pendrel {
namespace {

// The root window of the screen the display name picks; Qt opened its connection with the
// same name.
xcb_window_t RootWindow(xcb_connection_t* connection) {
    int screen = 0;
    char* host = nullptr;
    int display = 0;
    if (xcb_parse_display(nullptr, &host, &display, &screen) == 0) {
        screen = 0;
    }
    std::free(host);
    xcb_screen_iterator_t roots = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screen && roots.rem > 1; ++i) {
        xcb_screen_next(&roots);
    }
    return roots.rem > 0 ? roots.data->root : xcb_window_t{XCB_WINDOW_NONE};
}

}  // namespace

// Sees every event Qt reads from the X server before Qt does.
class QtX11KeyGrabber::EventFilter final : public QAbstractNativeEventFilter {
public:
    explicit EventFilter(X11KeyGrabber& grabber) : m_grabber(grabber) {}

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t" || message == nullptr) {
            return false;
        }
        return m_grabber.HandleEvent(*static_cast<const xcb_generic_event_t*>(message));
    }

private:
    X11KeyGrabber& m_grabber;
};

QtX11KeyGrabber::QtX11KeyGrabber() {
    auto* application = qGuiApp;
    if (application == nullptr) {
        return;
    }
    auto* x11 = application->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->connection() == nullptr) {
        return;
    }
    xcb_connection_t* connection = x11->connection();
    const xcb_window_t root = RootWindow(connection);
    if (root == XCB_WINDOW_NONE) {
        return;
    }
    m_grabber = std::make_unique<X11KeyGrabber>(connection, root);
    m_filter = std::make_unique<EventFilter>(*m_grabber);
    application->installNativeEventFilter(m_filter.get());
}

QtX11KeyGrabber::~QtX11KeyGrabber() {
    if (m_filter) {
        if (auto* application = QCoreApplication::instance()) {
            application->removeNativeEventFilter(m_filter.get());
        }
    }
    // The grabber lets the keys go on Qt's connection, which lives as long as the application.
}

void QtX11KeyGrabber::GrabKeys(std::optional<KeyChord> start, std::optional<KeyChord> stop,
                               HotKeyTarget& target) {
    if (m_grabber) {
        m_grabber->GrabKeys(start, stop, target);
    }
}

void QtX11KeyGrabber::ReleaseKeys() {
    if (m_grabber) {
        m_grabber->ReleaseKeys();
    }
}

}  // namespace pendrel
