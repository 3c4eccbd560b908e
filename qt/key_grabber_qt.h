#pragma once

#include <memory>
#include <optional>

#include "core/ports/key_grabber.h"

namespace pendrel {

class X11KeyGrabber;

// The two keys on Qt's own X connection. Make it once the application object exists and let
// it go before the application does: it watches the application's native events from its
// constructor to its destructor, and lets any key go when it is destroyed. Without an X11
// connection (another platform plugin) it takes no key.
class QtX11KeyGrabber final : public KeyGrabber {
public:
    QtX11KeyGrabber();
    ~QtX11KeyGrabber() override;
    QtX11KeyGrabber(const QtX11KeyGrabber&) = delete;
    QtX11KeyGrabber& operator=(const QtX11KeyGrabber&) = delete;

    void GrabKeys(std::optional<KeyChord> start, std::optional<KeyChord> stop,
                  HotKeyTarget& target) override;
    void ReleaseKeys() override;

private:
    class EventFilter;

    std::unique_ptr<X11KeyGrabber> m_grabber;
    std::unique_ptr<EventFilter> m_filter;
};

}  // namespace pendrel
