/*
 * Chooses a better nice value for helper threads and applies it through /proc. ForThisProcess
 * reads the process's own nice value and works out the lowest value the account may set, from
 * CAP_SYS_NICE or RLIMIT_NICE. Choose keeps kWanted, bounded by that lowest value, only when it
 * beats the process's own. RaiseThreadsOf and HurryThreadsOf both walk a process's threads through
 * EachThreadOf.
 */
#include "HelperPriority.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

namespace platform {

namespace {

// The bit of CAP_SYS_NICE in the hexadecimal CapEff mask.
constexpr unsigned kCapSysNice = 23;

bool HasCapSysNice() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("CapEff:", 0) != 0) continue;
        const unsigned long long caps = std::strtoull(line.c_str() + 7, nullptr, 16);
        return (caps >> kCapSysNice) & 1U;
    }
    return false;
}

}  // namespace

HelperPriority HelperPriority::Choose(int processNice, int lowestAllowed) {
    HelperPriority priority;
    priority.m_processNice = processNice;
    // For example, (0, -20) gives best -10, which is below 0, so -10 is chosen; (0, 0) gives best
    // 0, so none; with (-15, -20), -10 is no better than -15, so none.
    const int best = std::max(kWanted, lowestAllowed);
    if (best < processNice) priority.m_nice = best;
    return priority;
}

HelperPriority HelperPriority::ForThisProcess() {
    errno = 0;
    const int own = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::getpid()));
    // getpriority may rightly return -1, so only errno tells a failure, and a failure counts as
    // nice 0.
    const int processNice = errno == 0 ? own : 0;
    int lowest = processNice;
    if (HasCapSysNice()) {
        lowest = -20;
    } else {
        rlimit limit{};
        if (::getrlimit(RLIMIT_NICE, &limit) == 0) {
            // The limit counts down from 20: 20 allows nice 0, 40 nice -20.
            const long long ceiling = limit.rlim_cur == RLIM_INFINITY ? 40 : static_cast<long long>(limit.rlim_cur);
            // For example, a limit of 30 allows -10, so with the process at nice 0 the lowest
            // becomes -10.
            lowest = std::min<long long>(processNice, 20 - std::min<long long>(ceiling, 40));
        }
    }
    return Choose(processNice, lowest);
}

bool HelperPriority::Raises(int policy, int threadNice) const {
    if (!m_nice || policy != SCHED_OTHER || threadNice <= *m_nice) return false;
    // With helpers at -10 and the process at 0, a thread at 5 or 0 is raised, while one at 10, 19
    // or -12 is not.
    return threadNice < kBackground || threadNice == m_processNice;
}

namespace {

// Calls change for every thread of pid (/proc/pid/task) with its id and
// policy; the number it says it changed, or -1 when the threads cannot be
// read. A thread may end between the reads: each call then fails and the
// thread is passed over.
int EachThreadOf(pid_t pid, const std::function<bool(pid_t, int)>& change) {
    const std::string folder = "/proc/" + std::to_string(pid) + "/task";
    DIR* tasks = ::opendir(folder.c_str());
    if (!tasks) return -1;
    int changed = 0;
    while (dirent* entry = ::readdir(tasks)) {
        char* end = nullptr;
        const long tid = std::strtol(entry->d_name, &end, 10);
        // Skips ".", ".." and any name that is not wholly a positive number.
        if (end == entry->d_name || *end != '\0' || tid <= 0) continue;
        const auto id = static_cast<pid_t>(tid);
        const int policy = ::sched_getscheduler(id);
        // The reset-on-fork flag is masked off so the policy compares equal to SCHED_OTHER and the
        // other policies.
        if (policy >= 0 && change(id, policy & ~SCHED_RESET_ON_FORK)) ++changed;
    }
    ::closedir(tasks);
    return changed;
}

}  // namespace

int HelperPriority::RaiseThreadsOf(pid_t pid) const {
    return EachThreadOf(pid, [this](pid_t tid, int policy) {
        errno = 0;
        const int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
        return errno == 0 && Raises(policy, nice) && ::setpriority(PRIO_PROCESS, static_cast<id_t>(tid), *m_nice) == 0;
    });
}

int HelperPriority::HurryThreadsOf(pid_t pid, int nice) {
    return EachThreadOf(pid, [nice](pid_t tid, int policy) {
        bool did = false;
        if (policy == SCHED_BATCH || policy == SCHED_IDLE) {
            const sched_param ordinary{};
            // SCHED_OTHER takes a static priority of 0, hence the zeroed parameters.
            did = ::sched_setscheduler(tid, SCHED_OTHER, &ordinary) == 0;
        }
        errno = 0;
        const int now = ::getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
        if (errno == 0 && now > nice && ::setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice) == 0) did = true;
        return did;
    });
}

std::string HelperPriority::Text() const {
    return "SCHED_OTHER nice " + std::to_string(m_nice.value_or(m_processNice));
}

}  // namespace platform
