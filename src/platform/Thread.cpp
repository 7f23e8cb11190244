#include "Thread.h"

#include <algorithm>
#include <cerrno>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

namespace {

// The scheduling the process was started with (by the launcher, by nice, by
// chrt), as its first thread had it before anything was raised.
struct Scheduling {
    int policy = SCHED_OTHER;  // -1: not known
    sched_param param{};
    int nice = 0;
    bool known = false;  // the nice value
};

pid_t CurrentTid() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

// Asked of the kernel for the calling thread (pid 0): the C library's own
// answer keeps what it read first, not a policy set since with
// sched_setscheduler. The kernel reports its reset on fork with the policy.
Scheduling ReadCurrent() {
    Scheduling own;
    const int policy = ::sched_getscheduler(0);
    if (policy < 0 || ::sched_getparam(0, &own.param) != 0) {
        own.policy = -1;
        return own;
    }
    own.policy = policy & ~SCHED_RESET_ON_FORK;
    errno = 0;
    own.nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(CurrentTid()));
    own.known = errno == 0;
    return own;
}

// As the system names it, for the log: "SCHED_RR 40", "SCHED_FIFO 45" or
// "SCHED_OTHER nice -5".
std::string TextOf(const Scheduling& scheduling) {
    if (scheduling.policy < 0) return "unknown";
    if (scheduling.policy == SCHED_RR) return "SCHED_RR " + std::to_string(scheduling.param.sched_priority);
    if (scheduling.policy == SCHED_FIFO) return "SCHED_FIFO " + std::to_string(scheduling.param.sched_priority);
    if (!scheduling.known) return "SCHED_OTHER";
    return "SCHED_OTHER nice " + std::to_string(scheduling.nice);
}

// Read as the program is loaded, on its first thread, before any thread is
// raised or started.
const Scheduling g_processOwn = ReadCurrent();

// Puts the process's own scheduling on the calling thread. A thread started
// by a raised one gets from the kernel either the raise (inherited) or, past
// a reset on fork, the ordinary policy at nice 0, not the process's nice: a
// run started at a lower priority would have its own threads above it.
void TakeProcessScheduling() {
    if (g_processOwn.policy < 0 || !g_processOwn.known) return;
    const Scheduling now = ReadCurrent();
    if (now.known && now.policy == g_processOwn.policy &&
        now.param.sched_priority == g_processOwn.param.sched_priority && now.nice == g_processOwn.nice)
        return;
    (void)::sched_setscheduler(0, g_processOwn.policy, &g_processOwn.param);
    (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(CurrentTid()), g_processOwn.nice);
}

}  // namespace

Thread::Thread() = default;

Thread::~Thread() {
    if (m_thread.joinable()) m_thread.join();
}

bool Thread::Start(std::function<int()> body) {
    if (m_running.load()) return false;
    if (m_thread.joinable()) m_thread.join();
    m_ended.Reset();
    m_running = true;
    m_exitCode = STILL_ACTIVE;
    try {
        m_thread = std::thread([this, body = std::move(body)]() {
            TakeProcessScheduling();
            int code = body ? body() : 0;
            m_exitCode = code;
            m_running = false;
            m_ended.Set();
        });
    } catch (...) {
        m_running = false;
        m_exitCode = 0;
        m_ended.Set();
        return false;
    }
    return true;
}

bool Thread::IsRunning() const { return m_running.load(); }

int Thread::GetExitCode() const { return m_exitCode.load(); }

bool Thread::Join(uint32_t timeoutMs) {
    if (!m_ended.Wait(timeoutMs)) return false;
    if (m_thread.joinable()) {
        if (m_thread.get_id() == std::this_thread::get_id()) return true;
        m_thread.join();
    }
    return true;
}

namespace {

// Above every ordinary thread, yet below the kernel's own real-time work and
// the sound server, so that a busy experiment thread cannot stall them.
sched_param RaisedParam() {
    sched_param param{};
    param.sched_priority = std::min(40, sched_get_priority_max(SCHED_RR));
    return param;
}

// Without real-time rights, a better nice value for this thread alone.
bool TryBetterNice() {
    const pid_t tid = CurrentTid();
    errno = 0;
    int current = ::getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
    if (errno != 0) return false;
    for (int nice = -20; nice < current; ++nice) {
        if (::setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice) == 0) return true;
    }
    return false;
}

}  // namespace

bool Thread::TryRaiseCurrentPriority() {
    const sched_param param = RaisedParam();
    if (param.sched_priority > 0 && pthread_setschedparam(pthread_self(), SCHED_RR, &param) == 0) return true;
    return TryBetterNice();
}

bool Thread::TryRaiseCurrentPriorityAlone() {
    // The policy of the calling thread (pid 0), with the kernel's reset on
    // fork: every thread or process it makes from now on starts ordinary,
    // with a nice value of 0 at the least.
    const sched_param param = RaisedParam();
    if (param.sched_priority > 0 && ::sched_setscheduler(0, SCHED_RR | SCHED_RESET_ON_FORK, &param) == 0) return true;
    const sched_param ordinary{};
    if (::sched_setscheduler(0, SCHED_OTHER | SCHED_RESET_ON_FORK, &ordinary) != 0) return false;
    return TryBetterNice();
}

std::string Thread::CurrentPriorityText() { return TextOf(ReadCurrent()); }

std::string Thread::ProcessPriorityText() { return TextOf(g_processOwn); }

}  // namespace platform
