#include "qt/global_keys_kde.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QStringList>
#include <QVariant>

#include "core/main_layout.h"
#include "qt/dbus_qt.h"
#include "qt/text_qt.h"

namespace pendrel {
namespace {

const QString kService = QStringLiteral("org.kde.kglobalaccel");
const QString kPath = QStringLiteral("/kglobalaccel");
const QString kInterface = QStringLiteral("org.kde.KGlobalAccel");
const QString kComponentInterface = QStringLiteral("org.kde.kglobalaccel.Component");

const QString kComponent = QStringLiteral("pendrel");
const QString kActions[] = {QStringLiteral("start"), QStringLiteral("stop")};

// setShortcut's flags. SetPresent makes the action live (without it the key is stored and
// never fires); NoAutoloading makes KGlobalAccel take the keys given instead of answering the
// ones it remembers for an action it has seen before (in kglobalshortcutsrc, also from an
// earlier run of ours). IsDefault only changes what the settings offer as the default.
constexpr uint kSetPresent = 2;
constexpr uint kNoAutoloading = 4;

// KGlobalAccel's action id: component and action, each by its unique and its shown name.
QStringList ActionId(int16_t mode) {
    return {kComponent, kActions[mode], ToQString(kAppTitle),
            QString::fromStdString(KeyActionName(mode))};
}

}  // namespace

std::optional<int> KdeKeyCode(const KeyChord& chord) {
    const auto translated = TranslateChord(chord, kKdeKeyCodes);
    if (!translated) {
        return std::nullopt;
    }
    return static_cast<int>(translated->modifiers | translated->key);
}

KGlobalAccelKeyGrabber::KGlobalAccelKeyGrabber(QDBusConnection bus) : m_bus(std::move(bus)) {
    qDBusRegisterMetaType<QList<int>>();
}

KGlobalAccelKeyGrabber::~KGlobalAccelKeyGrabber() {
    ReleaseKeys();
    if (!m_componentPath.isEmpty()) {
        m_bus.disconnect(kService, m_componentPath, kComponentInterface,
                         QStringLiteral("globalShortcutPressed"), this,
                         SLOT(OnShortcutPressed(QString, QString, qlonglong)));
    }
}

void KGlobalAccelKeyGrabber::GrabKeys(std::optional<KeyChord> start, std::optional<KeyChord> stop,
                                      HotKeyTarget& target) {
    m_dispatch.SetTarget(&target);
    const std::array<std::optional<KeyChord>, 2> chords{start, stop};
    std::array<std::optional<int>, 2> wanted;
    for (int16_t mode = 0; mode < 2; ++mode) {
        if (const auto& chord = chords[static_cast<size_t>(mode)]) {
            wanted[static_cast<size_t>(mode)] = KdeKeyCode(*chord);
        }
    }
    // Keys that change are let go first, so that one action's old key is free when the other
    // action asks for it.
    for (int16_t mode = 0; mode < 2; ++mode) {
        const auto m = static_cast<size_t>(mode);
        if (m_asked[m] && m_asked[m] != wanted[m]) {
            LetGo(mode);
        }
    }
    if (!ServicePresent()) {
        m_held = {};
        m_asked = {};
        return;
    }
    std::array<bool, 2> asking{};
    for (int16_t mode = 0; mode < 2; ++mode) {
        const auto m = static_cast<size_t>(mode);
        asking[m] = wanted[m] && m_held[m] != wanted[m] && Register(mode);
    }
    // A key whose presses could not be heard is not taken from others.
    if ((asking[0] || asking[1]) && !Listen()) {
        return;
    }
    for (int16_t mode = 0; mode < 2; ++mode) {
        const auto m = static_cast<size_t>(mode);
        if (!asking[m]) {
            continue;
        }
        m_asked[m] = wanted[m];
        const auto answer = SetShortcut(mode, {*wanted[m]});
        if (!answer) {
            continue;  // no answer: it may hold the key, which the next release lets go
        }
        // The key another component holds comes back as an empty one (0), and the action is
        // left without a key.
        if (*answer == QList<int>{*wanted[m]}) {
            m_held[m] = wanted[m];
        } else {
            m_asked[m].reset();
        }
    }
}

void KGlobalAccelKeyGrabber::ReleaseKeys() {
    for (int16_t mode = 0; mode < 2; ++mode) {
        if (m_asked[static_cast<size_t>(mode)]) {
            LetGo(mode);
        }
    }
}

void KGlobalAccelKeyGrabber::LetGo(int16_t mode) {
    const auto m = static_cast<size_t>(mode);
    m_held[m].reset();
    // An action without a key frees it; setInactive would keep it from every other program.
    if (SetShortcut(mode, {})) {
        m_asked[m].reset();
    }
}

void KGlobalAccelKeyGrabber::OnShortcutPressed(const QString& component, const QString& action,
                                               qlonglong) {
    if (component != kComponent) {
        return;
    }
    for (int16_t mode = 0; mode < 2; ++mode) {
        if (action == kActions[mode] && m_held[static_cast<size_t>(mode)]) {
            m_dispatch.Press(mode);
            return;
        }
    }
}

// Asked of the bus itself: the name is activatable wherever KGlobalAccel is installed, also
// where the desktop is not KDE's.
bool KGlobalAccelKeyGrabber::ServicePresent() {
    return NameHasOwner(m_bus, kService, kCallTimeoutMs);
}

namespace {

QDBusMessage Call(QDBusConnection& bus, const QString& path, const QString& interface,
                  const QString& method, const QList<QVariant>& arguments) {
    return AskWithoutStarting(bus, kService, path, interface, method, arguments,
                              KGlobalAccelKeyGrabber::kCallTimeoutMs);
}

}  // namespace

bool KGlobalAccelKeyGrabber::Register(int16_t mode) {
    return Call(m_bus, kPath, kInterface, QStringLiteral("doRegister"),
                {QVariant::fromValue(ActionId(mode))})
               .type() == QDBusMessage::ReplyMessage;
}

std::optional<QList<int>> KGlobalAccelKeyGrabber::SetShortcut(int16_t mode,
                                                              const QList<int>& keys) {
    const QDBusMessage reply = Call(m_bus, kPath, kInterface, QStringLiteral("setShortcut"),
                                    {QVariant::fromValue(ActionId(mode)), QVariant::fromValue(keys),
                                     QVariant::fromValue(kSetPresent | kNoAutoloading)});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return std::nullopt;
    }
    return qdbus_cast<QList<int>>(reply.arguments().constFirst());
}

// The presses come as a signal of the component's own object, which exists once an action
// of it is registered.
bool KGlobalAccelKeyGrabber::Listen() {
    if (!m_componentPath.isEmpty()) {
        return true;
    }
    const QDBusMessage reply =
        Call(m_bus, kPath, kInterface, QStringLiteral("getComponent"), {kComponent});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return false;
    }
    const QString path = qdbus_cast<QDBusObjectPath>(reply.arguments().constFirst()).path();
    if (path.isEmpty() ||
        !m_bus.connect(kService, path, kComponentInterface, QStringLiteral("globalShortcutPressed"),
                       this, SLOT(OnShortcutPressed(QString, QString, qlonglong)))) {
        return false;
    }
    m_componentPath = path;
    return true;
}

}  // namespace pendrel
