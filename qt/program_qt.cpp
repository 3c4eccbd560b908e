#include "qt/program_qt.h"

#include <QByteArray>
#include <QDBusConnection>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QSessionManager>
#include <QTimer>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <thread>
#include <utility>

#include "core/app_path.h"
#include "core/main_layout.h"
#include "qt/dbus_qt.h"
#include "qt/desktop_qt.h"
#include "qt/font_check_qt.h"
#include "qt/global_keys_kde.h"
#include "qt/global_shortcuts_portal.h"
#include "qt/text_qt.h"
#include "x11/display_x11.h"

namespace pendrel {
namespace {

std::string_view Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string_view(value) : std::string_view();
}

// Qt ends the process when it cannot open the display, and aborts on a screen number the
// display does not have; find out first.
bool XServerReachable() {
    if (Environment("DISPLAY").empty()) {
        return false;
    }
    int screen = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screen);
    const bool reachable = DisplayScreen(connection, screen) != nullptr;
    xcb_disconnect(connection);
    return reachable;
}

// What the display's end does, while the loop runs: Qt takes that way out with exit(1),
// which runs no event handler of ours.
const std::function<void()>* g_displayLost = nullptr;

void OnExit() {
    if (g_displayLost != nullptr && *g_displayLost) {
        (*g_displayLost)();
    }
}

// Once at start, where the compositor cannot see the motion: the user would otherwise see
// the pointer stand still, or the screen lock, with the program saying it moves.
void WarnWhenMotionUnseen(QWidget& window, PointerBackend backend, UnseenCause cause) {
    const std::optional<std::string_view> notice = MotionUnseenNotice(backend, cause);
    if (!notice) {
        return;
    }
    switch (cause) {
        case UnseenCause::kGnomeRefused:
            std::fputs("pendrel: GNOME's remote desktop took nothing from this program; the "
                       "motion stays inside Xwayland\n",
                       stderr);
            break;
        case UnseenCause::kPortalRefused:
            std::fputs("pendrel: the desktop's remote control was not allowed, or no longer is; "
                       "the motion stays inside Xwayland\n",
                       stderr);
            break;
        case UnseenCause::kNothingOffered:
            std::fputs("pendrel: this Wayland compositor lets no program move its pointer "
                       "(served: KWin, wlroots compositors such as sway, GNOME's mutter, the "
                       "desktop portal's remote desktop, X11); the motion stays inside "
                       "Xwayland\n",
                       stderr);
            break;
    }
    const QString title = ToQString(kAppTitle);
    const QString text = ToQString(*notice);
    // Over the window once it is on the screen, as the font warning.
    QTimer::singleShot(0, &window,
                       [&window, title, text] { QMessageBox::warning(&window, title, text); });
}

}  // namespace

std::vector<std::string_view> ProgramArguments(int argc, char** argv) {
    std::vector<std::string_view> arguments;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "-session" && i + 1 < argc) {
            ++i;
            continue;
        }
        arguments.push_back(argument);
    }
    return arguments;
}

void StdioConsole::Print(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

void StdioConsole::Complain(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
}

SessionFound SessionFound::Find() {
    SessionFound found;
    found.wayland = WaylandSession::Connect();
    SessionOffer& offer = found.offer;
    offer.wayland = found.wayland != nullptr || !Environment("WAYLAND_DISPLAY").empty();
    offer.x11 = true;  // the program runs only where it found its X display
    offer.kdeFakeInput = found.wayland && found.wayland->OffersKdeFakeInput();
    offer.wlrVirtualPointer = found.wayland && found.wayland->OffersWlrVirtualPointer();
    if (offer.wayland) {
        const QDBusConnection bus = QDBusConnection::sessionBus();
        // Asked of the bus, never started: each name is activatable where its package is
        // installed, also on desktops it does not serve.
        offer.kdeGlobalShortcuts = NameHasOwner(bus, QStringLiteral("org.kde.kglobalaccel"),
                                                KGlobalAccelKeyGrabber::kCallTimeoutMs);
        // Only on Wayland: on X11 the root window's grabs see every key without a dialog.
        offer.globalShortcutsPortal =
            GlobalShortcutsPortalVersion(bus, PortalKeyGrabber::kCallTimeoutMs) >= 1;
        offer.gnomeRemoteDesktop =
            NameHasOwner(bus, QStringLiteral("org.gnome.Mutter.RemoteDesktop"),
                         GnomeRemoteDesktop::kCallTimeoutMs);
        offer.remoteDesktopPortal = RemoteDesktopPortalVersion(bus, PortalRequest::kCallTimeoutMs);
    }
    return found;
}

// The Wayland mover, with each new position KWin's script reports as a sighting of the real
// pointer (the KeptPointer tells the program's own motions from the user's hand).
class SessionPointer::ReportedMover final : public Desktop {
public:
    ReportedMover(Desktop& mover, const KWinCursorReader* reader)
        : m_mover(mover), m_reader(reader) {}

    std::optional<Rect> QueryWorkArea() override { return m_mover.QueryWorkArea(); }
    std::optional<Point> GetCursorPos() override {
        const std::optional<Point> reported = m_reader ? m_reader->Position() : std::nullopt;
        if (!reported || reported == m_lastReported) {
            return std::nullopt;
        }
        m_lastReported = reported;
        return reported;
    }
    bool SetCursorPos(Point pointer) override { return m_mover.SetCursorPos(pointer); }

private:
    Desktop& m_mover;
    const KWinCursorReader* m_reader;
    std::optional<Point> m_lastReported;
};

SessionPointer::SessionPointer(SessionFound session, QString tokenFile)
    : m_backend(ChoosePointerBackend(session.offer)), m_x11(PrimaryScreenPixels()) {
    if (m_backend == PointerBackend::kRemoteDesktopPortal) {
        m_portal = std::make_unique<PortalRemoteDesktop>(
            session.offer.remoteDesktopPortal, std::move(tokenFile), PrimaryScreenPixels,
            [this] {
                // Modal to the window where it is on the screen.
                return m_window && m_window->isVisible()
                           ? QStringLiteral("x11:%1").arg(m_window->winId(), 0, 16)
                           : QString();
            },
            [this] { PortalEnded(); });
        m_mover = std::make_unique<ReportedMover>(*m_portal, nullptr);
        m_kept = std::make_unique<KeptPointer>(*m_mover);
        return;
    }
    if (m_backend == PointerBackend::kGnomeRemoteDesktop) {
        m_gnome = std::make_unique<GnomeRemoteDesktop>();
        if (m_gnome->Motion() == GnomeMotion::kNone) {
            std::fprintf(stderr, "pendrel: GNOME's remote desktop did not take the pointer (%s)\n",
                         m_gnome->Failure().toLocal8Bit().constData());
            m_gnome.reset();
            m_cause = UnseenCause::kGnomeRefused;
            // What is left of the offer without it.
            session.offer.gnomeRemoteDesktop = false;
            m_backend = ChoosePointerBackend(session.offer);
            return;
        }
        if (m_gnome->Motion() == GnomeMotion::kRelative) {
            std::fprintf(stderr,
                         "pendrel: GNOME's screen cast did not start (%s); the pointer moves by "
                         "relative steps\n",
                         m_gnome->Failure().toLocal8Bit().constData());
        }
        m_mover = std::make_unique<ReportedMover>(*m_gnome, nullptr);
        m_kept = std::make_unique<KeptPointer>(*m_mover);
        return;
    }
    if (m_backend != PointerBackend::kKdeFakeInput &&
        m_backend != PointerBackend::kWlrVirtualPointer) {
        return;
    }
    m_wayland = std::move(session.wayland);
    // Where Xwayland has its primary screen, which it lays out as the compositor does.
    m_waylandPointer =
        std::make_unique<WaylandPointer>(*m_wayland, m_backend, []() -> std::optional<Point> {
            if (const std::optional<Rect> screen = PrimaryScreenPixels()) {
                return Point{screen->left, screen->top};
            }
            return std::nullopt;
        });
    if (m_backend == PointerBackend::kKdeFakeInput) {
        m_reader = std::make_unique<KWinCursorReader>();
    }
    m_mover = std::make_unique<ReportedMover>(*m_waylandPointer, m_reader.get());
    m_kept = std::make_unique<KeptPointer>(*m_mover);
    m_waylandEvents =
        std::make_unique<QSocketNotifier>(m_wayland->Descriptor(), QSocketNotifier::Read);
    QObject::connect(m_waylandEvents.get(), &QSocketNotifier::activated, [this] {
        m_wayland->ReadEvents();
        if (m_wayland->Lost()) {
            m_waylandEvents->setEnabled(false);
        }
    });
}

SessionPointer::~SessionPointer() = default;

void SessionPointer::Sighted(Point pointer) {
    if (m_kept) {
        m_kept->Sighted(pointer);
    }
    if (m_gnome) {
        m_gnome->Sighted(pointer);
    }
    if (m_portal) {
        m_portal->Sighted(pointer);
    }
}

void SessionPointer::SetWindow(QWidget* window) {
    m_window = window;
}

// The motion goes on where the program can at least show it; the portal is not asked again
// behind the user's back.
void SessionPointer::PortalEnded() {
    m_backend = PointerBackend::kXwaylandOnly;
    m_cause = UnseenCause::kPortalRefused;
    if (m_unseen) {
        m_unseen();
    }
}

namespace {

std::unique_ptr<KeyGrabber> MakeKeyGrabber(KeyBackend backend) {
    switch (backend) {
        case KeyBackend::kPortalShortcuts:
            return std::make_unique<PortalKeyGrabber>();
        case KeyBackend::kKdeGlobalShortcuts:
            return std::make_unique<KGlobalAccelKeyGrabber>();
        case KeyBackend::kX11Grab:
            break;
    }
    return std::make_unique<QtX11KeyGrabber>();
}

}  // namespace

namespace {

// Beside the settings, never in them: a permission is no choice of the user's to edit, and
// a settings file handed on must not hand it on.
QString PortalTokenFile(const std::string& settingsFile) {
    if (settingsFile.empty()) {
        return {};
    }
    return QFileInfo(QString::fromStdString(settingsFile))
        .dir()
        .filePath(QStringLiteral("remote-desktop-token"));
}

}  // namespace

QtServices::QtServices(SessionFound session, const std::string& settingsFile)
    : keyBackend(ChooseKeyBackend(session.offer)),
      pointer(std::move(session), PortalTokenFile(settingsFile)),
      keys(MakeKeyGrabber(keyBackend)) {}

std::unique_ptr<QtFrontEnd> QtFrontEnd::Open(int& argc, char** argv) {
    // The pointer and the keys are X calls: always the xcb platform, also under a Wayland
    // session (XWayland). Only for ourselves: the programs the Help menu and the utilities
    // start get the environment as the user had it.
    const bool platformWasSet = qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    qputenv("QT_QPA_PLATFORM", "xcb");
    if (!XServerReachable()) {
        std::fputs(
            "pendrel: cannot open the X display (DISPLAY is unset or unreachable, or "
            "names a screen it does not have)\n",
            stderr);
        return nullptr;
    }
    std::unique_ptr<QtFrontEnd> frontEnd(new QtFrontEnd(argc, argv));
    if (platformWasSet) {
        qputenv("QT_QPA_PLATFORM", platform);
    } else {
        qunsetenv("QT_QPA_PLATFORM");
    }
    return frontEnd;
}

QtFrontEnd::QtFrontEnd(int& argc, char** argv)
    : m_app(argc, argv),
      m_gate(SessionInstanceGate()),
      m_clock([](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); }) {
    // The window may be in the tray while a message box closes: the program ends with the
    // main window's close only.
    QApplication::setQuitOnLastWindowClosed(false);
}

QtFrontEnd::~QtFrontEnd() {
    g_displayLost = nullptr;
}

frmMain* QtFrontEnd::MakeForm() {
    ProgramPaths paths = LinuxProgramPaths(QCoreApplication::applicationFilePath().toStdString(),
                                           Environment("XDG_CONFIG_HOME"), Environment("HOME"));
    m_services = std::make_unique<QtServices>(SessionFound::Find(), paths.iniPath);
    m_window = std::make_unique<QtMainWindow>(m_services->Form(), std::move(paths));
    m_window->OnPointerSeen([this](Point pointer) { m_services->pointer.Sighted(pointer); });
    WarnWithoutJapaneseFont(*m_window);
    SessionPointer& pointer = m_services->pointer;
    WarnWhenMotionUnseen(*m_window, pointer.Backend(), pointer.Cause());
    pointer.SetWindow(m_window.get());
    pointer.OnUnseen([this, &pointer] {
        WarnWhenMotionUnseen(*m_window, pointer.Backend(), pointer.Cause());
    });
    return &m_window->Form();
}

void QtFrontEnd::Listen(OutsideEvents events) {
    m_outside = std::move(events);
    m_gate->OnRequest([this](GateRequest request) { m_outside.request(request); });
    // Told to stop from outside: SIGTERM, SIGINT, SIGHUP.
    m_sessionEnd = std::make_unique<SessionEnd>([this] { m_outside.toldToStop(); });
    QObject::connect(&m_app, &QGuiApplication::commitDataRequest, m_window.get(),
                     [this](QSessionManager&) { m_outside.sessionAsksForData(); });
    QObject::connect(&m_app, &QCoreApplication::aboutToQuit, m_window.get(),
                     [this] { m_outside.sessionEnds(); });
    static const bool registered = std::atexit(OnExit) == 0;
    g_displayLost = registered ? &m_outside.displayLost : nullptr;
}

int QtFrontEnd::RunLoop() {
    const int code = QApplication::exec();
    g_displayLost = nullptr;
    return code;
}

}  // namespace pendrel
