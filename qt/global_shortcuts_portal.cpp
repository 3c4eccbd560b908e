#include "qt/global_shortcuts_portal.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QList>
#include <QTimer>
#include <QVariant>

#include <xkbcommon/xkbcommon.h>

#include <cstdio>

#include "core/main_layout.h"
#include "qt/dbus_qt.h"
#include "qt/portal_qt.h"
#include "qt/text_qt.h"
#include "x11/key_grabber_x11.h"

namespace pendrel {
namespace {

// One shortcut as the portal takes and tells them: its id and a dictionary of properties.
struct PortalShortcut {
    QString id;
    QVariantMap properties;
};

}  // namespace
}  // namespace pendrel

Q_DECLARE_METATYPE(pendrel::PortalShortcut)

namespace pendrel {
namespace {

QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut) {
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut) {
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

const QString kInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString kSessionInterface = QStringLiteral("org.freedesktop.portal.Session");
const QString kIds[] = {QStringLiteral("start"), QStringLiteral("stop")};

std::optional<int16_t> ModeOf(const QString& id) {
    for (int16_t mode = 0; mode < 2; ++mode) {
        if (id == kIds[mode]) {
            return mode;
        }
    }
    return std::nullopt;
}

// The shortcuts a Response or ShortcutsChanged tells; none when the value is not what the
// portal sends.
QList<PortalShortcut> ReadShortcuts(const QVariant& value) {
    if (value.metaType() != QMetaType::fromType<QDBusArgument>()) {
        return {};
    }
    const auto argument = value.value<QDBusArgument>();
    if (argument.currentSignature() != QLatin1String("a(sa{sv})")) {
        return {};
    }
    return qdbus_cast<QList<PortalShortcut>>(argument);
}

}  // namespace

std::optional<QString> PortalTrigger(const KeyChord& chord) {
    const std::optional<PlatformChord> x11 = TranslateChord(chord, kX11KeyCodes);
    if (!x11) {
        return std::nullopt;
    }
    char name[64];
    if (xkb_keysym_get_name(x11->key, name, sizeof name) <= 0) {
        return std::nullopt;
    }
    QString trigger;
    if (x11->modifiers & kX11KeyCodes.control) {
        trigger += QStringLiteral("CTRL+");
    }
    if (x11->modifiers & kX11KeyCodes.shift) {
        trigger += QStringLiteral("SHIFT+");
    }
    return trigger + QString::fromLatin1(name);
}

uint GlobalShortcutsPortalVersion(const QDBusConnection& bus, int timeoutMs) {
    return PortalInterfaceVersion(bus, kInterface, timeoutMs);
}

PortalKeyGrabber::PortalKeyGrabber(QDBusConnection bus)
    : m_bus(std::move(bus)), m_request(m_bus) {
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<QList<PortalShortcut>>();
}

PortalKeyGrabber::~PortalKeyGrabber() {
    CloseSession();
    if (m_listening) {
        m_bus.disconnect(kPortalService, kPortalPath, kInterface, QStringLiteral("Activated"), this,
                         SLOT(OnActivated(QDBusMessage)));
        m_bus.disconnect(kPortalService, kPortalPath, kInterface, QStringLiteral("ShortcutsChanged"), this,
                         SLOT(OnShortcutsChanged(QDBusMessage)));
    }
}

void PortalKeyGrabber::GrabKeys(std::optional<KeyChord> start, std::optional<KeyChord> stop,
                                HotKeyTarget& target) {
    m_dispatch.SetTarget(&target);
    m_live = true;
    m_closePending = false;
    const std::array<std::optional<KeyChord>, 2> choices{start, stop};
    // Whatever the portal made of these choices stays: the keys the user gave them, or the
    // user's no.
    if (m_state != State::kNone && choices == m_choices) {
        return;
    }
    CloseSession();
    m_choices = choices;
    for (size_t m = 0; m < 2; ++m) {
        m_preferred[m] = choices[m] ? PortalTrigger(*choices[m]) : std::nullopt;
    }
    if (!m_preferred[0] && !m_preferred[1]) {
        return;
    }
    if (!PortalRuns() || !Listen()) {
        return;
    }
    CreateSession();
}

void PortalKeyGrabber::ReleaseKeys() {
    m_live = false;
    if (m_state == State::kNone || m_closePending) {
        return;
    }
    m_closePending = true;
    QTimer::singleShot(0, this, [this] {
        if (m_closePending) {
            CloseSession();
        }
    });
}

std::optional<QString> PortalKeyGrabber::Trigger(int16_t mode) const {
    if ((mode != 0 && mode != 1) || m_state != State::kBound) {
        return std::nullopt;
    }
    return m_bound[static_cast<size_t>(mode)];
}

namespace {

// KDE's portal (5.27) keeps a session's shortcuts in KGlobalAccel under the session token:
// the same token at every run finds the keys the user gave them before.
const QString kSessionToken = QStringLiteral("pendrel");

}  // namespace

void PortalKeyGrabber::CreateSession() {
    const QString& sessionToken = kSessionToken;
    // The portal names the session from our name and the token; the Response repeats it.
    m_sessionPath = PortalSessionPath(m_bus, sessionToken);
    m_state = State::kCreating;
    m_request.Ask(kInterface, QStringLiteral("CreateSession"),
                  {QVariantMap{{QStringLiteral("session_handle_token"), sessionToken}}},
                  [this](uint response, const QVariantMap& results) {
                      OnResponse(response, results);
                  });
}

void PortalKeyGrabber::Bind() {
    QList<PortalShortcut> shortcuts;
    for (int16_t mode = 0; mode < 2; ++mode) {
        if (const auto& trigger = m_preferred[static_cast<size_t>(mode)]) {
            shortcuts.push_back({kIds[mode],
                                 {{QStringLiteral("description"), ToQString(KeyActionName(mode))},
                                  {QStringLiteral("preferred_trigger"), *trigger}}});
        }
    }
    m_state = State::kBinding;
    m_request.Ask(kInterface, QStringLiteral("BindShortcuts"),
                  {QVariant::fromValue(QDBusObjectPath(m_sessionPath)),
                   QVariant::fromValue(shortcuts), QString(), QVariantMap()},
                  [this](uint response, const QVariantMap& results) {
                      OnResponse(response, results);
                  });
}

// The portal closes a session whose client leaves the bus; closing it ourselves lets the
// keys go while the program runs on. Nobody waits for the answer.
void PortalKeyGrabber::CloseSession() {
    m_closePending = false;
    m_request.Cancel();
    if (m_state != State::kNone && m_state != State::kRefused && !m_sessionPath.isEmpty()) {
        m_bus.send(PortalCall(m_sessionPath, kSessionInterface, QStringLiteral("Close"), {}));
    }
    m_state = State::kNone;
    m_sessionPath.clear();
    m_bound = {};
    m_choices = {};
}

void PortalKeyGrabber::OnResponse(uint response, const QVariantMap& results) {
    if (response == kPortalCallFailed) {
        CloseSession();
        return;
    }
    if (m_state == State::kCreating) {
        if (response != kPortalSuccess) {
            Refused("a session", response);
            return;
        }
        // A string, not an object path, for historical reasons.
        const QString session = results.value(QStringLiteral("session_handle")).toString();
        if (!session.isEmpty()) {
            m_sessionPath = session;
        }
        Bind();
        return;
    }
    if (m_state != State::kBinding) {
        return;
    }
    if (response != kPortalSuccess) {
        Refused("the keys", response);
        return;
    }
    m_bound = {};
    for (const PortalShortcut& shortcut :
         ReadShortcuts(results.value(QStringLiteral("shortcuts")))) {
        // Only what was asked: a portal that answers more binds nothing more for us.
        if (const auto mode = ModeOf(shortcut.id);
            mode && m_preferred[static_cast<size_t>(*mode)]) {
            m_bound[static_cast<size_t>(*mode)] =
                shortcut.properties.value(QStringLiteral("trigger_description")).toString();
        }
    }
    m_state = State::kBound;
}

// No key is taken, and the same choices are not put to the user again.
void PortalKeyGrabber::Refused(const char* what, uint response) {
    std::fprintf(stderr, "pendrel: the desktop portal gave no global shortcuts (%s: %s)\n", what,
                 response == kPortalUserRefused ? "the user said no" : "refused");
    if (m_state == State::kBinding) {
        m_bus.send(PortalCall(m_sessionPath, kSessionInterface, QStringLiteral("Close"), {}));
    }
    m_state = State::kRefused;
    m_sessionPath.clear();
    m_bound = {};
}

// Activated(o session, s id, t timestamp, a{sv} options).
void PortalKeyGrabber::OnActivated(const QDBusMessage& message) {
    const QList<QVariant> arguments = message.arguments();
    if (!m_live || m_state != State::kBound || arguments.size() < 2 ||
        qdbus_cast<QDBusObjectPath>(arguments.at(0)).path() != m_sessionPath) {
        return;
    }
    if (const auto mode = ModeOf(arguments.at(1).toString());
        mode && m_bound[static_cast<size_t>(*mode)]) {
        m_dispatch.Press(*mode);
    }
}

// The user gave a shortcut other keys in the desktop's settings: they are the ones now.
void PortalKeyGrabber::OnShortcutsChanged(const QDBusMessage& message) {
    if (m_state != State::kBound || message.arguments().size() < 2 ||
        qdbus_cast<QDBusObjectPath>(message.arguments().at(0)).path() != m_sessionPath) {
        return;
    }
    for (const PortalShortcut& shortcut : ReadShortcuts(message.arguments().at(1))) {
        if (const auto mode = ModeOf(shortcut.id); mode && m_bound[static_cast<size_t>(*mode)]) {
            m_bound[static_cast<size_t>(*mode)] =
                shortcut.properties.value(QStringLiteral("trigger_description")).toString();
        }
    }
}

// Asked of the bus itself: a call to the portal's name would start it where it does not run.
bool PortalKeyGrabber::PortalRuns() {
    return NameHasOwner(m_bus, kPortalService, kCallTimeoutMs);
}

bool PortalKeyGrabber::Listen() {
    if (m_listening) {
        return true;
    }
    m_listening = m_bus.connect(kPortalService, kPortalPath, kInterface, QStringLiteral("Activated"), this,
                                SLOT(OnActivated(QDBusMessage))) &&
                  m_bus.connect(kPortalService, kPortalPath, kInterface, QStringLiteral("ShortcutsChanged"),
                                this, SLOT(OnShortcutsChanged(QDBusMessage)));
    return m_listening;
}

}  // namespace pendrel
