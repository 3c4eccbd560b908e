#include "kwin_session.h"

#include <wayland-client.h>

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include "fake-input-client-protocol.h"

namespace pendrel::test {
namespace {

constexpr char kKWinBinary[] = "/usr/bin/kwin_wayland";
constexpr int kStartTimeoutMs = 60000;

bool WriteFile(const QString& path, const QByteArray& text) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

// The end of what a program wrote into its log.
QString Tail(const QString& log) {
    QFile file(log);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromLocal8Bit(file.readAll().right(2000));
}

}  // namespace

bool ProcessUntil(const std::function<bool()>& done, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

PrivateBus::PrivateBus(const QString& folder, const QString& serviceFolder) {
    QDir().mkpath(folder);
    QByteArray config =
        "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
        " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
        "<busconfig><type>session</type><listen>unix:dir=" +
        QFile::encodeName(folder) +
        "</listen><auth>EXTERNAL</auth>"
        "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
        "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy>";
    if (!serviceFolder.isEmpty()) {
        config += "<servicedir>" + QFile::encodeName(serviceFolder) + "</servicedir>";
    }
    config += "</busconfig>\n";
    const QString configPath = QDir(folder).filePath(QStringLiteral("bus.conf"));
    if (!WriteFile(configPath, config)) {
        return;
    }
    m_daemon.start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--config-file=") + configPath, QStringLiteral("--nofork"),
                    QStringLiteral("--print-address=1")});
    // The daemon prints its address once it listens.
    QDeadlineTimer deadline(10000);
    while (!m_daemon.canReadLine() && !deadline.hasExpired() &&
           m_daemon.state() != QProcess::NotRunning) {
        m_daemon.waitForReadyRead(200);
    }
    m_address = QString::fromLatin1(m_daemon.readLine()).trimmed();
}

PrivateBus::~PrivateBus() {
    m_daemon.terminate();
    m_daemon.waitForFinished(5000);
}

QDBusConnection PrivateBus::Connect(const QString& name) const {
    return QDBusConnection::connectToBus(m_address, name);
}

bool PrivateBus::HasOwner(const QString& name) const {
    QDBusConnection bus = Connect(QStringLiteral("pendrel-test-ask"));
    QDBusMessage ask = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    ask << name;
    const QDBusMessage reply = bus.call(ask, QDBus::Block, 5000);
    return reply.type() == QDBusMessage::ReplyMessage && reply.arguments().value(0).toBool();
}

KWinSession::KWinSession() {
    if (!QFileInfo::exists(QLatin1String(kKWinBinary))) {
        m_failure = QStringLiteral("%1 is not installed (Debian: kwin-wayland)")
                        .arg(QLatin1String(kKWinBinary));
        return;
    }
    if (!m_root.isValid()) {
        m_failure = QStringLiteral("no temporary folder");
        return;
    }
    const QString runtime = RuntimeFolder();
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString bin = m_root.filePath(QStringLiteral("bin"));
    QDir().mkpath(bin);
    const QString kwin = bin + QStringLiteral("/kwin_wayland");
    if (!QFile::copy(QLatin1String(kKWinBinary), kwin)) {
        m_failure = QStringLiteral("cannot copy %1").arg(QLatin1String(kKWinBinary));
        return;
    }
    // KWin offers its fake input to a program whose desktop entry asks for it.
    const QString dataHome = m_root.filePath(QStringLiteral("share"));
    QDir().mkpath(dataHome + QStringLiteral("/applications"));
    WriteFile(dataHome + QStringLiteral("/applications/pendrel-kwin-test.desktop"),
              "[Desktop Entry]\nType=Application\nName=Pendrel KWin test\nExec=" +
                  QFile::encodeName(QCoreApplication::applicationFilePath()) +
                  "\nNoDisplay=true\nX-KDE-Wayland-Interfaces=org_kde_kwin_fake_input\n");

    m_bus = std::make_unique<PrivateBus>(m_root.filePath(QStringLiteral("bus")));
    if (!m_bus->Started()) {
        m_failure = QStringLiteral("dbus-daemon did not start");
        return;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XAUTHORITY"}) {
        environment.remove(QLatin1String(name));
    }
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    environment.insert(QStringLiteral("HOME"), m_root.filePath(QStringLiteral("home")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                       m_root.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), m_root.filePath(QStringLiteral("cache")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus->Address());

    // KWin finds the desktop entries through KDE's service cache.
    const QString log = m_root.filePath(QStringLiteral("kwin.log"));
    QProcess sycoca;
    sycoca.setProcessEnvironment(environment);
    sycoca.setStandardOutputFile(log, QIODevice::Append);
    sycoca.setStandardErrorFile(log, QIODevice::Append);
    sycoca.start(QStringLiteral("kbuildsycoca5"), {QStringLiteral("--noincremental")});
    if (!sycoca.waitForFinished(60000) || sycoca.exitCode() != 0) {
        m_failure = QStringLiteral("kbuildsycoca5 failed: %1").arg(Tail(log));
        return;
    }

    m_kwin.setProcessEnvironment(environment);
    m_kwin.setStandardOutputFile(log, QIODevice::Append);
    m_kwin.setStandardErrorFile(log, QIODevice::Append);
    m_kwin.start(kwin, {QStringLiteral("--virtual"), QStringLiteral("--socket"),
                        QStringLiteral("pendrel-kwin"), QStringLiteral("--width"),
                        QStringLiteral("1024"), QStringLiteral("--height"), QStringLiteral("768")});
    if (!m_kwin.waitForStarted(10000)) {
        m_failure = QStringLiteral("kwin_wayland did not start: %1").arg(m_kwin.errorString());
        return;
    }
    // Ready once its socket is there and its scripting and KGlobalAccel are on the bus.
    QDeadlineTimer deadline(kStartTimeoutMs);
    const auto ready = [&] {
        return QFileInfo::exists(SocketPath()) && m_bus->HasOwner(QStringLiteral("org.kde.KWin")) &&
               m_bus->HasOwner(QStringLiteral("org.kde.kglobalaccel"));
    };
    while (!ready()) {
        if (m_kwin.state() == QProcess::NotRunning) {
            m_failure =
                QStringLiteral("kwin_wayland ended (%1): %2").arg(m_kwin.exitCode()).arg(Tail(log));
            return;
        }
        if (deadline.hasExpired()) {
            m_failure = QStringLiteral("kwin_wayland not ready after %1 ms").arg(kStartTimeoutMs);
            return;
        }
        m_kwin.waitForFinished(100);  // returns at once when KWin ends
    }
}

KWinSession::~KWinSession() {
    if (m_kwin.state() != QProcess::NotRunning) {
        m_kwin.terminate();
        if (!m_kwin.waitForFinished(10000)) {
            m_kwin.kill();
            m_kwin.waitForFinished(5000);
        }
    }
}

namespace {

const wl_registry_listener kRegistryListener{FakeInput::OnGlobal,
                                             [](void*, wl_registry*, uint32_t) {}};

}  // namespace

void FakeInput::OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface,
                         uint32_t version) {
    auto* self = static_cast<FakeInput*>(data);
    if (QByteArray(interface) == org_kde_kwin_fake_input_interface.name && version >= 4) {
        self->m_input = static_cast<org_kde_kwin_fake_input*>(
            wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4));
    }
}

FakeInput::FakeInput(const QString& socketPath) {
    m_display = wl_display_connect(QFile::encodeName(socketPath).constData());
    if (m_display == nullptr) {
        return;
    }
    m_registry = wl_display_get_registry(m_display);
    wl_registry_add_listener(m_registry, &kRegistryListener, this);
    wl_display_roundtrip(m_display);
    if (m_input != nullptr) {
        org_kde_kwin_fake_input_authenticate(m_input, "Pendrel tests",
                                             "types keys and moves the pointer");
        wl_display_roundtrip(m_display);
    }
}

FakeInput::~FakeInput() {
    if (m_input != nullptr) {
        org_kde_kwin_fake_input_destroy(m_input);
    }
    if (m_registry != nullptr) {
        wl_registry_destroy(m_registry);
    }
    if (m_display != nullptr) {
        wl_display_disconnect(m_display);
    }
}

void FakeInput::Type(const std::vector<uint32_t>& keys) {
    constexpr uint32_t kPressed = 1;
    constexpr uint32_t kReleased = 0;
    for (const uint32_t key : keys) {
        org_kde_kwin_fake_input_keyboard_key(m_input, key, kPressed);
    }
    for (auto key = keys.rbegin(); key != keys.rend(); ++key) {
        org_kde_kwin_fake_input_keyboard_key(m_input, *key, kReleased);
    }
    wl_display_roundtrip(m_display);
}

void FakeInput::MoveTo(double x, double y) {
    org_kde_kwin_fake_input_pointer_motion_absolute(m_input, wl_fixed_from_double(x),
                                                    wl_fixed_from_double(y));
    wl_display_roundtrip(m_display);
}

}  // namespace pendrel::test
