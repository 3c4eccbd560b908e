#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>

namespace pendrel {

// The desktop portal (xdg-desktop-portal) on the session bus: its name, its one object, and
// the way it answers. A method that may need the user (a dialog) answers at once with the
// path of a Request object, then tells the outcome as that Request's Response signal.
extern const QString kPortalService;
extern const QString kPortalPath;

// A Response's code: 0 success, 1 the user said no, 2 an end of another kind. kPortalCallFailed
// is this program's own: the call itself failed (no such method, no answer in time).
constexpr uint kPortalSuccess = 0;
constexpr uint kPortalUserRefused = 1;
constexpr uint kPortalCallFailed = 0xffffffffu;

// A call to the portal that never starts it: the portal is activatable where installed, also
// on desktops it serves badly; this program uses it only where it already runs.
QDBusMessage PortalCall(const QString& path, const QString& interface, const QString& method,
                        const QList<QVariant>& arguments);

// The version of the portal's `interface` on `bus`; 0 where no portal runs or none of its
// backends implements the interface (the portal then does not export it). The bus is asked
// whether the portal runs first: it is never started for us. Each call waits at most
// `timeoutMs`.
uint PortalInterfaceVersion(const QDBusConnection& bus, const QString& interface, int timeoutMs);

// A request's or session's last path element: unique to this process's connection and hard
// to guess, as the portal asks, so that no other client's request is taken for ours.
QString PortalToken();

// The path of a session the portal makes for this connection from `token` (it names it after
// the caller's unique name and the token), also before the Response tells it.
QString PortalSessionPath(const QDBusConnection& bus, const QString& token);

// One request to the portal at a time, and its Response. The Response is listened to before
// the call goes out (it may come before the call's own answer) on a path unique to this
// connection and hard to guess, as the portal asks, so that no other client's request is
// taken for ours; a portal older than the predictable paths answers another one, which is
// then listened to instead. Nobody blocks: the user may take long over a dialog.
//
// Lives on the thread that owns `bus`.
class PortalRequest final : public QObject {
    Q_OBJECT

public:
    // The Response's code and results; kPortalCallFailed with no results where the call
    // failed (said on stderr).
    using Answer = std::function<void(uint response, const QVariantMap& results)>;

    static constexpr int kCallTimeoutMs = 1000;

    explicit PortalRequest(QDBusConnection bus, QObject* parent = nullptr);
    ~PortalRequest() override;
    PortalRequest(const PortalRequest&) = delete;
    PortalRequest& operator=(const PortalRequest&) = delete;

    // Calls `method` of the portal's `interface` with `arguments`, the last of which is the
    // options dictionary: this puts the request's handle_token into it. Gives up a request
    // still waited for. `answer` is called once, from the event loop, unless given up first.
    void Ask(const QString& interface, const QString& method, QList<QVariant> arguments,
             Answer answer);
    // Gives up the request waited for, closing its dialog if one is open; no answer comes.
    void Cancel();
    bool Waiting() const { return !m_requestPath.isEmpty(); }

private slots:
    void OnResponse(const QDBusMessage& message);

private:
    void Listen(const QString& path);
    void StopWaiting();

    QDBusConnection m_bus;
    QString m_requestPath;  // the request whose Response is awaited
    Answer m_answer;
};

}  // namespace pendrel
