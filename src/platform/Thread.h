#pragma once
// A worker thread whose state can be read from outside: running or not, and the
// exit code its body returned.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "Events.h"

namespace platform {

// The exit code reported while the thread runs (as Windows reports it).
constexpr int STILL_ACTIVE = 259;

class Thread {
public:
    Thread();
    // Waits for the body to end.
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts the body on a new thread; false when it is still running from a
    // previous start or the thread cannot be created. The body runs with the
    // process's own scheduling (policy, priority, nice value), not with what
    // the starting thread was raised to, nor with the kernel's nice 0 that a
    // thread raised alone gives the threads it makes.
    bool Start(std::function<int()> body);
    bool IsRunning() const;
    // The body's result once it has ended; STILL_ACTIVE while it runs, 0 before
    // the first start.
    int GetExitCode() const;
    // Waits at most timeoutMs for the body to end; true when it has ended (the
    // thread is joined then).
    bool Join(uint32_t timeoutMs = INFINITE_WAIT);

    // Tries to raise the calling thread's priority (real-time round robin at a
    // middle priority when allowed, else a better nice value); true when the
    // priority was raised.
    static bool TryRaiseCurrentPriority();
    // The same for the calling thread alone: the threads and processes it
    // starts afterwards get the ordinary scheduling (a library's threads,
    // a browser's processes), not its own.
    static bool TryRaiseCurrentPriorityAlone();
    // The calling thread's scheduling as the system names it, for the log:
    // "SCHED_RR 40", "SCHED_FIFO 45" or "SCHED_OTHER nice -5".
    static std::string CurrentPriorityText();
    // The same for the process as it was started (by the launcher, nice or
    // chrt), before any of its threads was raised: what every thread Start
    // makes is given, whatever the thread that starts it holds.
    static std::string ProcessPriorityText();

private:
    std::thread m_thread;
    std::atomic<bool> m_running{false};
    std::atomic<int> m_exitCode{0};
    ManualResetEvent m_ended{true};
};

}  // namespace platform
