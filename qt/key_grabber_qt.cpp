#include "qt/key_grabber_qt.h"

#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>

#include "x11/display_x11.h"
#include "x11/key_grabber_x11.h"

namespace pendrel {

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
    // The screen the display name picks: Qt opened its connection with the same name.
    const xcb_screen_t* screen = DisplayScreen(connection, DisplayScreenNumber());
    if (screen == nullptr) {
        return;
    }
    m_grabber = std::make_unique<X11KeyGrabber>(connection, screen->root);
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
