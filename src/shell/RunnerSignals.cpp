#include "RunnerSignals.h"

#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "RunnerEnd.h"

namespace {

// The pipe's writing end, as the handler finds it: an atomic int is read
// without a lock, which is all a signal handler may do.
std::atomic<int> g_pipe{-1};
static_assert(std::atomic<int>::is_always_lock_free);
// Its reading end.
int g_pipeRead = -1;

extern "C" void OnRunnerSignal(int number) {
    const int saved = errno;
    const int fd = g_pipe.load(std::memory_order_relaxed);
    if (fd >= 0) {
        const unsigned char byte = static_cast<unsigned char>(number);
        // Never blocks: a full pipe already holds a signal to act on.
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    // The GUI thread that reads the pipe may be stuck: the run's end is
    // bounded apart from it.
    runnerend::SignalCame();
    errno = saved;
}

// One pipe for the life of the process, never closed: a handler still
// running on another thread when the handlers are put back must not write
// into a descriptor that meanwhile names another file.
bool OpenPipe() {
    static const bool opened = [] {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return false;
        g_pipeRead = fds[0];
        g_pipe.store(fds[1]);
        return true;
    }();
    return opened;
}

}  // namespace

RunnerSignals::RunnerSignals(QObject* parent) : QObject(parent) {
    if (!OpenPipe()) return;
    // What an earlier object of the process left unread is not this one's.
    unsigned char stale[64];
    while (::read(g_pipeRead, stale, sizeof stale) > 0) {
    }
    m_notifier = new QSocketNotifier(g_pipeRead, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &RunnerSignals::OnReadable);

    struct sigaction action {};
    action.sa_handler = OnRunnerSignal;
    sigemptyset(&action.sa_mask);
    // A system call the signal interrupts goes on: the run's file writes,
    // waits and reads see nothing of it.
    action.sa_flags = SA_RESTART;
    m_installed = true;
    for (int i = 0; i < COUNT; ++i) {
        struct sigaction current {};
        if (::sigaction(SIGNALS[i], nullptr, &current) != 0) {
            m_installed = false;
            continue;
        }
        // Whoever started the runner asked for this signal to be ignored.
        if (current.sa_handler == SIG_IGN) continue;
        if (::sigaction(SIGNALS[i], &action, &m_previous[i]) == 0)
            m_replaced[i] = true;
        else
            m_installed = false;
    }
}

RunnerSignals::~RunnerSignals() {
    for (int i = 0; i < COUNT; ++i)
        if (m_replaced[i]) ::sigaction(SIGNALS[i], &m_previous[i], nullptr);
    delete m_notifier;
}

std::string RunnerSignals::Name(int number) {
    switch (number) {
        case SIGTERM:
            return "SIGTERM";
        case SIGINT:
            return "SIGINT";
        case SIGHUP:
            return "SIGHUP";
        default:
            return "signal " + std::to_string(number);
    }
}

void RunnerSignals::OnReadable() {
    unsigned char bytes[16];
    for (;;) {
        const ssize_t got = ::read(g_pipeRead, bytes, sizeof bytes);
        if (got <= 0) break;
        for (ssize_t i = 0; i < got; ++i) emit received(bytes[i]);
    }
}
