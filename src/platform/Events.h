#pragma once
// Process-local events in the manner of the Windows ones: a manual-reset event
// stays set until reset; an automatic-reset event releases one waiter and
// resets itself. WaitForAny waits on several events at once (stop events and
// data events).
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

namespace platform {

constexpr uint32_t INFINITE_WAIT = 0xFFFFFFFFu;
// WaitForAny's result when the time ran out.
constexpr int WAIT_TIMEOUT_INDEX = -1;

class Event {
public:
    virtual ~Event() = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Set();
    void Reset();
    bool IsSet() const;
    // True when the event was (or became) set within timeoutMs (INFINITE_WAIT
    // waits for ever); an automatic-reset event is reset by a successful wait.
    bool Wait(uint32_t timeoutMs = INFINITE_WAIT);

protected:
    explicit Event(bool manualReset, bool initiallySet);

private:
    friend int WaitForAny(const std::vector<Event*>& events, uint32_t timeoutMs);
    bool m_manual;
    bool m_set;
};

class ManualResetEvent : public Event {
public:
    explicit ManualResetEvent(bool initiallySet = false) : Event(true, initiallySet) {}
};

class AutoResetEvent : public Event {
public:
    explicit AutoResetEvent(bool initiallySet = false) : Event(false, initiallySet) {}
};

// Waits until one of the events is set; returns the index of the first set one
// in the list (resetting it when automatic), or WAIT_TIMEOUT_INDEX.
int WaitForAny(const std::vector<Event*>& events, uint32_t timeoutMs = INFINITE_WAIT);

// An automatic-reset signal waited for up to an instant rather than for a
// count of milliseconds: the end of a response window is an instant, and a
// wait rounded to whole milliseconds ends it up to one late.
class DeadlineSignal {
public:
    void Set();
    void Reset();
    bool IsSet();
    // True when the signal was (or became) set by the deadline, and is then
    // reset. A precise wait sleeps to shortly before the deadline and spins
    // the rest while it looks at the signal (at most PRECISE_SPIN_NS), as a
    // precise sleep does: a scheduler that wakes the thread late by less
    // than that does not move the end of the wait.
    bool WaitUntil(std::chrono::steady_clock::time_point deadline, bool precise = false);

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    // Written under the lock; read without it while spinning.
    std::atomic<bool> m_set{false};
};

}  // namespace platform
