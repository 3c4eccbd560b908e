#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <Qt>

#include <array>
#include <cstdint>
#include <optional>

#include "core/hotkeys.h"
#include "core/key_dispatch.h"
#include "core/ports/key_grabber.h"

namespace pendrel {

// Qt's numbers for what a chord holds, which KGlobalAccel keeps a key in: a key code or'ed
// with the modifier bits (Qt 5's int encoding; Qt 6's QKeyCombination::toCombined() is the
// same number). Qt::Key_F1 to Qt::Key_F35 run in order.
inline constexpr PlatformKeyCodes kKdeKeyCodes{
    static_cast<uint32_t>(Qt::ShiftModifier), static_cast<uint32_t>(Qt::ControlModifier),
    static_cast<uint32_t>(Qt::Key_Escape), static_cast<uint32_t>(Qt::Key_F1), 35};

// A chord as KGlobalAccel's setShortcut takes it; nothing for a key Qt has no code for.
std::optional<int> KdeKeyCode(const KeyChord& chord);

// The two keys as global shortcuts of KDE Plasma, through KGlobalAccel on the session bus
// (on a Wayland session the daemon lives inside KWin, which sees every key).
// The program is one component, "pendrel", with two actions, "start" and "stop", that carry
// the keys the form picks: a key the user gave another program's action stays with it and
// ours does nothing. Without KGlobalAccel on the bus no key is taken and nothing is said; the
// daemon is never started for us.
//
// Lives on the thread that owns `bus` (the GUI thread): its calls wait for KGlobalAccel's
// answer, each at most kCallTimeoutMs, and the presses come in as the event loop reads them.
// Lets its keys go when destroyed.
class KGlobalAccelKeyGrabber final : public QObject, public KeyGrabber {
    Q_OBJECT

public:
    static constexpr int kCallTimeoutMs = 1000;

    explicit KGlobalAccelKeyGrabber(QDBusConnection bus = QDBusConnection::sessionBus());
    ~KGlobalAccelKeyGrabber() override;
    KGlobalAccelKeyGrabber(const KGlobalAccelKeyGrabber&) = delete;
    KGlobalAccelKeyGrabber& operator=(const KGlobalAccelKeyGrabber&) = delete;

    // Gives each action its key, the key given and not one KGlobalAccel remembers from an
    // earlier run. A key another component holds is not taken (KGlobalAccel answers an empty
    // key for it); the other key is. A key that is ours already stays as it is.
    void GrabKeys(std::optional<KeyChord> start, std::optional<KeyChord> stop,
                  HotKeyTarget& target) override;
    // Leaves both actions without a key, so that another program can take the keys at once
    // (an inactive action would still hold its key against every other program). The actions
    // stay registered, keyless.
    void ReleaseKeys() override;

private slots:
    void OnShortcutPressed(const QString& component, const QString& action, qlonglong timestamp);

private:
    // Asks KGlobalAccel to give the mode's action these keys (none lets it go); the keys it
    // answers, or nothing when it did not answer.
    std::optional<QList<int>> SetShortcut(int16_t mode, const QList<int>& keys);
    bool Register(int16_t mode);
    bool Listen();
    void LetGo(int16_t mode);
    bool ServicePresent();

    QDBusConnection m_bus;
    KeyDispatch m_dispatch;
    // The key each action was asked to carry and may carry now; cleared when let go.
    std::array<std::optional<int>, 2> m_asked;
    // The key each action carries for us.
    std::array<std::optional<int>, 2> m_held;
    QString m_componentPath;  // where the presses come from, once listened to
};

}  // namespace pendrel
