#pragma once
// The priority of the threads and processes that work for a raised thread
// without being raised with it: a web engine's threads and its page
// processes, on the way from the subject's act to the next page. Real-time
// scheduling is kept from them (a page's script that loops would hold a
// core for good); a better nice value lets them take their share of a busy
// machine before ordinary programs without shutting anything out.
#include <optional>
#include <string>
#include <sys/types.h>

namespace platform {

class HelperPriority {
public:
    // The nice value asked for: one that a lab's other programs at nice 0
    // still get a tenth of a shared core beside.
    static constexpr int kWanted = -10;
    // Where a thread is put to run only on what others leave (a web
    // engine's background pools).
    static constexpr int kBackground = 10;

    // processNice: the nice value the process was started with; lowestAllowed:
    // the lowest nice value the account may set (-20 with CAP_SYS_NICE, else
    // 20 minus the RLIMIT_NICE limit). None when no better value than the
    // process's own is allowed: the helpers then stay as they are.
    static HelperPriority Choose(int processNice, int lowestAllowed);
    // As the kernel allows the running process.
    static HelperPriority ForThisProcess();

    // The nice value the helpers are given, if any.
    std::optional<int> Nice() const { return m_nice; }
    // A thread of this policy and nice value is raised: an ordinary thread
    // above the helpers' value and below a background thread's, or at the
    // process's own nice value. Below the background's: nice 0 (what a
    // raised thread's reset on fork gives) and 5 (where the web engine
    // starts a page process). A thread put elsewhere on purpose (a
    // background pool at nice 10, a batch or idle thread, a real-time one)
    // keeps its place.
    bool Raises(int policy, int threadNice) const;

    // Raises every such thread of the process pid (/proc/pid/task); the
    // number raised, or -1 when the process's threads cannot be read.
    int RaiseThreadsOf(pid_t pid) const;

    // At the process's end: every thread of pid runs at nice or better, a
    // batch or idle one made ordinary too. Whichever thread ends last
    // unmaps the process's memory at its own priority, and a web engine's
    // thread put aside (batch, nice 19) took seconds beside a busy
    // machine. What the account may not give is left as it is. The number
    // of threads changed, or -1 when the process's threads cannot be read.
    static int HurryThreadsOf(pid_t pid, int nice);

    // For the log: "SCHED_OTHER nice -10", or the process's own when none.
    std::string Text() const;

private:
    int m_processNice = 0;
    std::optional<int> m_nice;
};

}  // namespace platform
