#include "Thread.h"

#include <algorithm>
#include <cerrno>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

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
    pid_t tid = static_cast<pid_t>(::syscall(SYS_gettid));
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

std::string Thread::CurrentPriorityText() {
    // Asked of the kernel for the calling thread (pid 0): the C library's
    // own answer keeps what it read first, not a policy set since with
    // sched_setscheduler.
    sched_param param{};
    int policy = ::sched_getscheduler(0);
    if (policy < 0 || ::sched_getparam(0, &param) != 0) return "unknown";
    // The kernel reports its reset on fork with the policy.
    policy &= ~SCHED_RESET_ON_FORK;
    if (policy == SCHED_RR) return "SCHED_RR " + std::to_string(param.sched_priority);
    if (policy == SCHED_FIFO) return "SCHED_FIFO " + std::to_string(param.sched_priority);
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)));
    if (errno != 0) return "SCHED_OTHER";
    return "SCHED_OTHER nice " + std::to_string(nice);
}

}  // namespace platform
