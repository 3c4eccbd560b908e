#include "qt/session_end_qt.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace pendrel {
namespace {

// Where the handler writes; -1 when no SessionEnd is listening.
volatile sig_atomic_t g_signalPipe = -1;

extern "C" void WriteSignalByte(int) {
    const int savedErrno = errno;
    const char byte = 1;
    // A full pipe already holds a byte that will end the program: nothing is lost.
    static_cast<void>(!write(g_signalPipe, &byte, 1));
    errno = savedErrno;
}

}  // namespace

SessionEnd::SessionEnd(std::function<void()> end) : m_end(std::move(end)) {
    if (pipe2(m_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        m_pipe[0] = m_pipe[1] = -1;
        return;  // without the pipe the signals keep their default: the program just ends
    }
    g_signalPipe = m_pipe[1];
    m_notifier = new QSocketNotifier(m_pipe[0], QSocketNotifier::Read, this);
    QObject::connect(m_notifier, &QSocketNotifier::activated, this, [this] { OnSignal(); });

    struct sigaction action {};
    action.sa_handler = &WriteSignalByte;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size(kSignals); ++i) {
        sigaction(kSignals[i], &action, &m_previous[i]);
    }
}

SessionEnd::~SessionEnd() {
    if (m_pipe[0] < 0) {
        return;
    }
    for (size_t i = 0; i < std::size(kSignals); ++i) {
        sigaction(kSignals[i], &m_previous[i], nullptr);
    }
    g_signalPipe = -1;
    delete m_notifier;
    close(m_pipe[0]);
    close(m_pipe[1]);
}

void SessionEnd::OnSignal() {
    char bytes[16];
    while (read(m_pipe[0], bytes, sizeof(bytes)) > 0) {
    }
    if (m_end) {
        m_end();
    }
}

}  // namespace pendrel
