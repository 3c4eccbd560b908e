#pragma once

#include <QDBusConnection>
#include <QDir>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

struct wl_display;
struct wl_registry;
struct org_kde_kwin_fake_input;

namespace pendrel::test {

// Runs the event loop until `done` or the deadline; true when done.
bool ProcessUntil(const std::function<bool()>& done, int timeoutMs = 10000);

// A private session bus: a dbus-daemon of our own that starts nothing on demand but the
// services whose files lie in `serviceFolder` (none when empty).
class PrivateBus {
public:
    explicit PrivateBus(const QString& folder, const QString& serviceFolder = {});
    ~PrivateBus();
    bool Started() const { return !m_address.isEmpty(); }
    const QString& Address() const { return m_address; }
    // A connection of its own to the bus, under a name of the test's choosing.
    QDBusConnection Connect(const QString& name) const;
    bool HasOwner(const QString& name) const;

private:
    QProcess m_daemon;
    QString m_address;
};

// KWin 5.27 as a headless Wayland compositor with a private runtime folder, home and session
// bus, as a desktop session has it. The packaged binary carries a file capability the
// sandbox refuses, so a copy runs (it must keep the name kwin_wayland). The test program is
// listed as allowed to use KWin's fake input, which types keys and moves the pointer as a
// device would.
class KWinSession {
public:
    KWinSession();
    ~KWinSession();

    // Empty when KWin runs with its KGlobalAccel; else why it does not.
    const QString& Failure() const { return m_failure; }
    const PrivateBus& Bus() const { return *m_bus; }
    QString RuntimeFolder() const { return m_root.filePath(QStringLiteral("runtime")); }
    QString SocketPath() const { return m_root.filePath(QStringLiteral("runtime/pendrel-kwin")); }

private:
    QTemporaryDir m_root;
    std::unique_ptr<PrivateBus> m_bus;
    QProcess m_kwin;
    QString m_failure;
};

// A client of KWin's fake input: keys by their Linux input codes, the pointer to a place.
class FakeInput {
public:
    explicit FakeInput(const QString& socketPath);
    ~FakeInput();
    FakeInput(const FakeInput&) = delete;
    FakeInput& operator=(const FakeInput&) = delete;

    // False when KWin did not offer the interface to this program.
    bool Ready() const { return m_input != nullptr; }
    // Presses the keys in order and lets them go in reverse; returns once KWin has handled it.
    void Type(const std::vector<uint32_t>& keys);
    void MoveTo(double x, double y);

    static void OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface,
                         uint32_t version);

private:
    wl_display* m_display = nullptr;
    wl_registry* m_registry = nullptr;
    org_kde_kwin_fake_input* m_input = nullptr;
};

// Linux input codes of the keys the tests type.
inline constexpr uint32_t kKeyEscape = 1;
inline constexpr uint32_t kKeyLeftControl = 29;
inline constexpr uint32_t kKeyLeftShift = 42;
constexpr uint32_t KeyF(int number) {
    return number <= 10 ? 58u + static_cast<uint32_t>(number) : 87u + (number - 11u);
}

}  // namespace pendrel::test
