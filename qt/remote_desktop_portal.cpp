#include "qt/remote_desktop_portal.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

#include "core/ports/atomic_file.h"
#include "qt/dbus_qt.h"

namespace pendrel {
namespace {

const QString kInterface = QStringLiteral("org.freedesktop.portal.RemoteDesktop");
const QString kScreenCastInterface = QStringLiteral("org.freedesktop.portal.ScreenCast");
const QString kSessionInterface = QStringLiteral("org.freedesktop.portal.Session");

constexpr uint kPointerDevice = 2;      // RemoteDesktop's device types: 1 keyboard, 2 pointer
constexpr uint kMonitorSource = 1;      // ScreenCast's source types: 1 monitor
constexpr uint kPersistUntilRevoked = 2;
// A restore token is a short identifier (a UUID from the portals seen); anything else in the
// file is not the portal's and is not handed to it.
constexpr size_t kTokenMaxBytes = 256;

// One stream of a Start's results: its PipeWire node and its properties.
struct Stream {
    uint node = 0;
    QVariantMap properties;
};

// The first stream of a Start's "streams" (a(ua{sv})); none where the value is not that.
std::optional<Stream> FirstStream(const QVariant& value) {
    if (!value.canConvert<QDBusArgument>()) {
        return std::nullopt;
    }
    const QDBusArgument argument = value.value<QDBusArgument>();
    if (argument.currentSignature() != QLatin1String("a(ua{sv})")) {
        return std::nullopt;
    }
    std::optional<Stream> first;
    argument.beginArray();
    while (!argument.atEnd()) {
        Stream stream;
        argument.beginStructure();
        argument >> stream.node >> stream.properties;
        argument.endStructure();
        if (!first) {
            first = std::move(stream);
        }
    }
    argument.endArray();
    return first;
}

// "session_handle" is an object path in RemoteDesktop's answer, a string in older portals'.
QString PathText(const QVariant& value) {
    if (value.metaType() == QMetaType::fromType<QDBusObjectPath>()) {
        return value.value<QDBusObjectPath>().path();
    }
    return value.toString();
}

bool PlainToken(const std::string& token) {
    if (token.empty() || token.size() > kTokenMaxBytes) {
        return false;
    }
    for (const char c : token) {
        if (c <= ' ' || c > '~') {
            return false;
        }
    }
    return true;
}

const char* ResponseText(uint response) {
    switch (response) {
        case kPortalUserRefused:
            return "the user said no";
        case kPortalCallFailed:
            return "the call failed";
        default:
            return "the desktop ended it";
    }
}

}  // namespace

uint RemoteDesktopPortalVersion(const QDBusConnection& bus, int timeoutMs) {
    return PortalInterfaceVersion(bus, kInterface, timeoutMs);
}

PortalRemoteDesktop::PortalRemoteDesktop(uint version, QString tokenFile, Area fallbackArea,
                                         ParentWindow parentWindow, std::function<void()> ended,
                                         QDBusConnection bus)
    : m_bus(std::move(bus)),
      m_request(m_bus),
      m_version(version),
      m_tokenFile(std::move(tokenFile)),
      m_fallbackArea(std::move(fallbackArea)),
      m_parentWindow(std::move(parentWindow)),
      m_ended(std::move(ended)) {
    // The portal going ends every session it made for us.
    auto* watcher = new QDBusServiceWatcher(kPortalService, m_bus,
                                            QDBusServiceWatcher::WatchForUnregistration, this);
    connect(watcher, &QDBusServiceWatcher::serviceUnregistered, this,
            [this] { Ended(QStringLiteral("the desktop portal left the session bus")); });
    CreateSession(true);
}

PortalRemoteDesktop::~PortalRemoteDesktop() {
    m_ended = nullptr;
    m_request.Cancel();
    CloseSession();
}

// The work area the form reads once, at load, usually before the user has answered: the
// fallback (where Xwayland has its primary screen) from the start, so that the positions
// the form computes keep one meaning when the stream comes.
std::optional<Rect> PortalRemoteDesktop::QueryWorkArea() {
    if (std::optional<Rect> area = m_fallbackArea ? m_fallbackArea() : std::nullopt) {
        m_workArea = area;
    } else if (m_motion == PortalMotion::kAbsolute) {
        m_workArea = m_stream;
    }
    return m_workArea;
}

void PortalRemoteDesktop::CreateSession(bool withStream) {
    m_withStream = withStream;
    // The portal refuses a session without a token of ours ("Missing token").
    m_request.Ask(kInterface, QStringLiteral("CreateSession"),
                  {QVariantMap{{QStringLiteral("session_handle_token"), PortalToken()}}},
                  [this](uint response, const QVariantMap& results) {
                      if (!Granted("CreateSession", response)) {
                          return;
                      }
                      m_sessionPath = PathText(results.value(QStringLiteral("session_handle")));
                      if (m_sessionPath.isEmpty()) {
                          Ended(QStringLiteral("CreateSession: no session"));
                          return;
                      }
                      m_bus.connect(kPortalService, m_sessionPath, kSessionInterface,
                                    QStringLiteral("Closed"), this, SLOT(OnClosed(QDBusMessage)));
                      SelectDevices();
                  });
}

void PortalRemoteDesktop::SelectDevices() {
    QVariantMap options{{QStringLiteral("types"), kPointerDevice}};
    // Version 1 knows neither; a portal may close a session over an option it does not know.
    if (m_version >= 2) {
        options.insert(QStringLiteral("persist_mode"), kPersistUntilRevoked);
        if (const std::optional<QString> token = StoredToken()) {
            options.insert(QStringLiteral("restore_token"), *token);
        }
    }
    m_request.Ask(kInterface, QStringLiteral("SelectDevices"),
                  {QVariant::fromValue(QDBusObjectPath(m_sessionPath)), options},
                  [this](uint response, const QVariantMap&) {
                      if (!Granted("SelectDevices", response)) {
                          return;
                      }
                      if (m_withStream) {
                          SelectSources();
                      } else {
                          Start();
                      }
                  });
}

void PortalRemoteDesktop::SelectSources() {
    // One monitor, the cursor left out of the pictures: nobody looks at them.
    m_request.Ask(kScreenCastInterface, QStringLiteral("SelectSources"),
                  {QVariant::fromValue(QDBusObjectPath(m_sessionPath)),
                   QVariantMap{{QStringLiteral("types"), kMonitorSource},
                               {QStringLiteral("multiple"), false}}},
                  [this](uint response, const QVariantMap&) {
                      if (Granted("SelectSources", response)) {
                          Start();
                      }
                  });
}

void PortalRemoteDesktop::Start() {
    const QString parent = m_parentWindow ? m_parentWindow() : QString();
    m_request.Ask(kInterface, QStringLiteral("Start"),
                  {QVariant::fromValue(QDBusObjectPath(m_sessionPath)), parent, QVariantMap()},
                  [this](uint response, const QVariantMap& results) {
                      // The screen cast, not the user, failed (no PipeWire): a session
                      // without one still moves the pointer.
                      if (m_withStream && response != kPortalSuccess &&
                          response != kPortalUserRefused && response != kPortalCallFailed) {
                          std::fprintf(stderr,
                                       "pendrel: the desktop portal's screen cast did not start "
                                       "(%s); asking for relative motion only\n",
                                       ResponseText(response));
                          CloseSession();
                          CreateSession(false);
                          return;
                      }
                      if (Granted("Start", response)) {
                          Started(results);
                      }
                  });
}

void PortalRemoteDesktop::Started(const QVariantMap& results) {
    if (!(results.value(QStringLiteral("devices")).toUInt() & kPointerDevice)) {
        // Restored, such a session would end the same way at every start without a question.
        ForgetToken();
        Ended(QStringLiteral("the pointer was not given"));
        return;
    }
    // A permission the portal keeps comes back as a new token, the old one being spent.
    const QString token = results.value(QStringLiteral("restore_token")).toString();
    if (!m_withStream) {
        KeepToken(token);
        m_motion = PortalMotion::kRelative;
        return;
    }
    const std::optional<Stream> stream = FirstStream(results.value(QStringLiteral("streams")));
    // Only the stream's size counts (its position is optional to the portal): positions go
    // to it from the work area's corner.
    m_stream = stream ? StreamArea(stream->properties, /*positionOptional=*/true) : std::nullopt;
    if (!m_stream) {
        // Absolute positions are on a stream of known size.
        ForgetToken();
        Ended(QStringLiteral("no monitor stream"));
        return;
    }
    KeepToken(token);
    m_streamNode = stream->node;
    m_motion = PortalMotion::kAbsolute;
}

bool PortalRemoteDesktop::Granted(const char* step, uint response) {
    if (response == kPortalSuccess) {
        return true;
    }
    Ended(QString::fromLatin1(step) + QStringLiteral(": ") +
          QString::fromLatin1(ResponseText(response)));
    return false;
}

void PortalRemoteDesktop::CloseSession() {
    if (m_sessionPath.isEmpty()) {
        return;
    }
    m_bus.disconnect(kPortalService, m_sessionPath, kSessionInterface, QStringLiteral("Closed"),
                     this, SLOT(OnClosed(QDBusMessage)));
    // Nobody waits for the answer; a session the portal closed already answers an error.
    m_bus.send(PortalCall(m_sessionPath, kSessionInterface, QStringLiteral("Close"), {}));
    m_sessionPath.clear();
}

void PortalRemoteDesktop::OnClosed(const QDBusMessage& message) {
    if (message.path() == m_sessionPath) {
        m_sessionPath.clear();  // closed already
        Ended(QStringLiteral("the desktop closed the session"));
    }
}

void PortalRemoteDesktop::Ended(const QString& failure) {
    if (m_motion == PortalMotion::kNone) {
        return;
    }
    m_motion = PortalMotion::kNone;
    m_failure = failure;
    m_request.Cancel();
    CloseSession();
    std::fprintf(stderr,
                 "pendrel: the desktop portal's remote desktop does not move the pointer (%s)\n",
                 failure.toLocal8Bit().constData());
    if (std::function<void()> ended = std::exchange(m_ended, nullptr)) {
        ended();
    }
}

std::optional<QString> PortalRemoteDesktop::StoredToken() const {
    if (m_tokenFile.isEmpty()) {
        return std::nullopt;
    }
    FileRead read = ReadSmallFile(m_tokenFile.toStdString(), kTokenMaxBytes + 1);
    if (read.status != FileReadStatus::kRead) {
        return std::nullopt;
    }
    while (!read.bytes.empty() && read.bytes.back() == '\n') {
        read.bytes.pop_back();
    }
    if (!PlainToken(read.bytes)) {
        return std::nullopt;
    }
    return QString::fromLatin1(read.bytes.data(), static_cast<qsizetype>(read.bytes.size()));
}

void PortalRemoteDesktop::ForgetToken() const {
    if (!m_tokenFile.isEmpty()) {
        QFile::remove(m_tokenFile);
    }
}

void PortalRemoteDesktop::KeepToken(const QString& token) const {
    const std::string bytes = token.toStdString();
    if (m_tokenFile.isEmpty() || !PlainToken(bytes)) {
        return;
    }
    const std::string folder = QFileInfo(m_tokenFile).absolutePath().toStdString();
    if (!MakeFolders(folder) ||
        !ReplaceFile(m_tokenFile.toStdString(), bytes + '\n', /*ownerOnly=*/true)) {
        std::fprintf(stderr,
                     "pendrel: could not keep the desktop's permission in %s; it will ask again\n",
                     m_tokenFile.toLocal8Bit().constData());
    }
}

bool PortalRemoteDesktop::SetCursorPos(Point pointer) {
    if (m_motion != PortalMotion::kAbsolute && m_motion != PortalMotion::kRelative) {
        return false;
    }
    const std::optional<Rect> area = m_workArea ? m_workArea : QueryWorkArea();
    if (!area) {
        return false;
    }
    const QVariant session = QVariant::fromValue(QDBusObjectPath(m_sessionPath));
    // The answers say nothing a tick could use; a session that went away says so in Closed.
    if (m_motion == PortalMotion::kRelative) {
        return m_steps.MoveTo(pointer, *area, [&](double dx, double dy) {
            return m_bus.send(PortalCall(kPortalPath, kInterface,
                                         QStringLiteral("NotifyPointerMotion"),
                                         {session, QVariantMap(), dx, dy}));
        });
    }
    // The monitor the user picked is the primary one as a rule, where the two agree; on
    // another, the motion runs from its corner, inside it.
    const int x = std::clamp(pointer.x - area->left, 0, m_stream->right - m_stream->left - 1);
    const int y = std::clamp(pointer.y - area->top, 0, m_stream->bottom - m_stream->top - 1);
    return m_bus.send(PortalCall(kPortalPath, kInterface,
                                 QStringLiteral("NotifyPointerMotionAbsolute"),
                                 {session, QVariantMap(), m_streamNode, static_cast<double>(x),
                                  static_cast<double>(y)}));
}

void PortalRemoteDesktop::Sighted(Point pointer) {
    if (m_motion == PortalMotion::kRelative) {
        m_steps.Sighted(pointer);
    }
}

}  // namespace pendrel
