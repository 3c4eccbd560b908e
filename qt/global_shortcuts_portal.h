#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <array>
#include <cstdint>
#include <optional>

#include "core/hotkeys.h"
#include "core/key_dispatch.h"
#include "core/ports/key_grabber.h"
#include "qt/portal_qt.h"

namespace pendrel {

// A chord as the portal's preferred trigger: the modifiers by the shortcuts' own words, then
// the key by its xkbcommon keysym name ("CTRL+SHIFT+F1", "Escape"). Nothing for a key X has
// no keysym for.
std::optional<QString> PortalTrigger(const KeyChord& chord);

// The version of the desktop portal's GlobalShortcuts interface on `bus`; 0 where no portal
// runs or none of its backends binds shortcuts. The bus is asked whether the portal runs
// before the portal is asked anything: the portal is never started for us. Each call waits
// at most `timeoutMs`.
uint GlobalShortcutsPortalVersion(const QDBusConnection& bus, int timeoutMs);

// The two keys through the desktop portal's GlobalShortcuts: one session of the portal holds
// two shortcuts, "start" and "stop", with the chosen keys as the triggers it is asked to
// prefer. The desktop decides what is bound (it may ask the user, who may pick other keys or
// none) and tells the presses as Activated signals.
//
// The user's word stands: what the portal answers as bound is taken as it is, and the same
// choices are never bound again while the session lives. A portal binds a session's
// shortcuts once, so other choices close the session and bind in a new one. Where the user
// refuses, no key is taken and the choices are not asked again; one line on stderr says so.
// Without the portal on the bus no key is taken and nothing is said.
//
// Every call to the portal is asynchronous (the user may take long over a dialog); only
// whether the portal runs is asked of the bus, waiting at most kCallTimeoutMs. Lives on the
// thread that owns `bus`. Closes its session when destroyed.
class PortalKeyGrabber final : public QObject, public KeyGrabber {
    Q_OBJECT

public:
    static constexpr int kCallTimeoutMs = 1000;

    explicit PortalKeyGrabber(QDBusConnection bus = QDBusConnection::sessionBus());
    ~PortalKeyGrabber() override;
    PortalKeyGrabber(const PortalKeyGrabber&) = delete;
    PortalKeyGrabber& operator=(const PortalKeyGrabber&) = delete;

    void GrabKeys(std::optional<KeyChord> start, std::optional<KeyChord> stop,
                  HotKeyTarget& target) override;
    // The presses stop reaching the target at once. The session, and with it the keys, goes
    // once control is back in the event loop, unless a GrabKeys with the same choices came
    // first: the form releases and grabs again at every Start, which must not cost the user
    // a dialog each time.
    void ReleaseKeys() override;

    // What the portal says triggers the mode's shortcut now (its own text for the user, which
    // may be empty); nothing while the shortcut is not bound.
    std::optional<QString> Trigger(int16_t mode) const;

private slots:
    void OnActivated(const QDBusMessage& message);
    void OnShortcutsChanged(const QDBusMessage& message);

private:
    enum class State { kNone, kCreating, kBinding, kBound, kRefused };

    void CreateSession();
    void Bind();
    void CloseSession();
    void OnResponse(uint response, const QVariantMap& results);
    void Refused(const char* what, uint response);
    bool PortalRuns();
    bool Listen();

    QDBusConnection m_bus;
    PortalRequest m_request;
    KeyDispatch m_dispatch;
    State m_state = State::kNone;
    // The choices the session is for, and the triggers asked for them.
    std::array<std::optional<KeyChord>, 2> m_choices;
    std::array<std::optional<QString>, 2> m_preferred;
    // What the portal answered as bound, by mode.
    std::array<std::optional<QString>, 2> m_bound;
    bool m_live = false;          // presses reach the target
    bool m_closePending = false;  // released, the session goes at the next turn of the loop
    bool m_listening = false;
    QString m_sessionPath;
};

}  // namespace pendrel
