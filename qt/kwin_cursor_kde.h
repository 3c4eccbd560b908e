#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QList>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

#include "core/geometry.h"

class QDBusServiceWatcher;

namespace pendrel {

// A position as the reader's script reports it: two whole numbers, x and y, as integers or as
// floating point numbers without a fraction, in the range of a pixel coordinate. Nothing for
// anything else.
std::optional<Point> ReportedPosition(const QList<QVariant>& arguments);

// The script that stays loaded in KWin: it reports the pointer at once and at every change,
// calling `method` on `path` and `interface` of `service` with x and y.
QString CursorScript(const QString& service, const QString& path, const QString& interface,
                     const QString& method);

// The pointer as KWin sees it, on a Wayland session where no protocol tells a client where
// the pointer is. One KWin script, loaded for as long as the reader lives, follows the pointer
// and calls this program back over the session bus at each change, on an object the reader
// exports on `bus` under the connection's own unique name. Calls from any other connection
// than the owner of org.kde.KWin are answered and ignored.
//
// Position() is what the last report said, in KWin's global coordinates (those its fake input
// takes for an absolute motion); it never waits, so a tick can read it. The script file is
// written into $XDG_RUNTIME_DIR, which must be the user's own; the reader unloads the script
// and removes the file when destroyed.
//
// One reader per session: the script has one name, and a new reader replaces a script of that
// name an earlier run left loaded (it was killed before it could unload it).
//
// Lives on the thread that owns `bus` (the GUI thread): the reports come in as its event loop
// reads them. Construction waits for KWin's answers, each at most kCallTimeoutMs.
class KWinCursorReader final {
public:
    static constexpr int kCallTimeoutMs = 1000;
    static constexpr char kPath[] = "/org/pendrel/KWinCursor";
    static constexpr char kInterface[] = "org.pendrel.KWinCursor";
    static constexpr char kMethod[] = "Moved";

    explicit KWinCursorReader(QDBusConnection bus = QDBusConnection::sessionBus());
    ~KWinCursorReader();
    KWinCursorReader(const KWinCursorReader&) = delete;
    KWinCursorReader& operator=(const KWinCursorReader&) = delete;

    // The pointer where the script last saw it; nothing before its first report, and nothing
    // when the script is not loaded or KWin has left the bus.
    std::optional<Point> Position() const;
    // Whether the script is loaded in a KWin that is still on the bus.
    bool Live() const;
    // The name the script is loaded under in KWin; empty when it is not.
    QString ScriptName() const { return m_live ? m_scriptName : QString(); }

private:
    class Receiver;

    bool Load();
    void Unload();
    QDBusMessage CallScripting(const QString& path, const QString& interface, const QString& method,
                               const QList<QVariant>& arguments);

    QDBusConnection m_bus;
    QString m_kwinOwner;  // the unique name whose calls count
    QString m_scriptName;
    QString m_scriptFile;
    bool m_registered = false;
    bool m_live = false;
    std::optional<Point> m_position;
    std::unique_ptr<Receiver> m_receiver;
    std::unique_ptr<QDBusServiceWatcher> m_watcher;
};

}  // namespace pendrel
