#pragma once

#include <QObject>

#include <csignal>
#include <functional>

class QSocketNotifier;

namespace pendrel {

// Ends the program the normal way when it is told to stop from outside: SIGTERM (the
// session's end, `kill`), SIGINT (Ctrl+C in a terminal) and SIGHUP (its terminal gone). A
// signal handler may do almost nothing, so it only writes a byte to a pipe; the event loop
// reads it and runs `end` as if the user had closed the window.
class SessionEnd final : public QObject {
public:
    explicit SessionEnd(std::function<void()> end);
    ~SessionEnd() override;
    SessionEnd(const SessionEnd&) = delete;
    SessionEnd& operator=(const SessionEnd&) = delete;

    static constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

private:
    void OnSignal();

    std::function<void()> m_end;
    int m_pipe[2] = {-1, -1};
    QSocketNotifier* m_notifier = nullptr;  // owned as a child
    struct sigaction m_previous[std::size(kSignals)]{};
};

}  // namespace pendrel
