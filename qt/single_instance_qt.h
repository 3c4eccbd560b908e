#pragma once

#include <QLocalServer>
#include <QString>

#include <functional>
#include <memory>

#include "core/single_instance.h"

namespace pendrel {

// One copy per desktop session on Linux. The choice is a lock on a file (flock, held for the
// process's life and let go by the kernel however the process ends), so two starts at the
// same moment cannot both win; a local socket beside it, open to this user only, carries a
// start's request: one of a few fixed lines, answered with a fixed reply.
class QtInstanceGate final : public InstanceGate {
public:
    // The lock file and the socket in `folder`, named after `name`.
    QtInstanceGate(QString folder, QString name);
    ~QtInstanceGate() override;
    QtInstanceGate(const QtInstanceGate&) = delete;
    QtInstanceGate& operator=(const QtInstanceGate&) = delete;

    GateClaim Claim() override;
    bool Ask(GateRequest request) override;

    // Once the session is this copy's: called for each request from another start.
    void OnRequest(std::function<void(GateRequest)> handler) { m_handler = std::move(handler); }

    QString LockPath() const { return m_folder + QStringLiteral("/") + m_name + ".lock"; }
    QString SocketPath() const { return m_folder + QStringLiteral("/") + m_name + ".socket"; }
    // Whether requests are taken (false when the socket could not be set up).
    bool Listening() const { return m_server.isListening(); }

private:
    void TakeConnections();

    QString m_folder;
    QString m_name;
    int m_lock = -1;
    QLocalServer m_server;
    std::function<void(GateRequest)> m_handler;
};

// The gate of this user's X display: in the user's runtime folder, named after the program,
// the user and the display.
std::unique_ptr<QtInstanceGate> SessionInstanceGate();

}  // namespace pendrel
