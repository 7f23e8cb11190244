#include "Events.h"

#include "Clock.h"

namespace platform {

namespace {
// One lock and one condition for every event of the process: waiting on
// several events at once then needs no bookkeeping, and events are few.
std::mutex g_mutex;
// Never destroyed: a process that ends through exit() while a thread still
// waits (a library that ends the program when the display goes) would block
// in the condition's destructor, which waits for its waiters, and never end.
std::condition_variable& Changed() {
    static std::condition_variable* const changed = new std::condition_variable;
    return *changed;
}

// Waits until ready() holds or the time runs out; called with the lock held.
template <typename Ready>
bool WaitLocked(std::unique_lock<std::mutex>& lock, uint32_t timeoutMs, Ready ready) {
    if (timeoutMs == INFINITE_WAIT) {
        Changed().wait(lock, ready);
        return true;
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    return Changed().wait_until(lock, deadline, ready);
}
}  // namespace

Event::Event(bool manualReset, bool initiallySet) : m_manual(manualReset), m_set(initiallySet) {}

void Event::Set() {
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        m_set = true;
    }
    Changed().notify_all();
}

void Event::Reset() {
    std::lock_guard<std::mutex> lock(g_mutex);
    m_set = false;
}

bool Event::IsSet() const {
    std::lock_guard<std::mutex> lock(g_mutex);
    return m_set;
}

bool Event::Wait(uint32_t timeoutMs) {
    std::unique_lock<std::mutex> lock(g_mutex);
    if (!WaitLocked(lock, timeoutMs, [this] { return m_set; })) return false;
    if (!m_manual) m_set = false;
    return true;
}

int WaitForAny(const std::vector<Event*>& events, uint32_t timeoutMs) {
    std::unique_lock<std::mutex> lock(g_mutex);
    int found = WAIT_TIMEOUT_INDEX;
    auto ready = [&] {
        for (size_t i = 0; i < events.size(); ++i) {
            if (events[i] && events[i]->m_set) {
                found = static_cast<int>(i);
                return true;
            }
        }
        return false;
    };
    if (!WaitLocked(lock, timeoutMs, ready)) return WAIT_TIMEOUT_INDEX;
    if (!events[found]->m_manual) events[found]->m_set = false;
    return found;
}

void DeadlineSignal::Set() {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_set = true;
    }
    m_changed.notify_all();
}

void DeadlineSignal::Reset() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_set = false;
}

bool DeadlineSignal::IsSet() { return m_set.load(); }

bool DeadlineSignal::WaitUntil(std::chrono::steady_clock::time_point deadline, bool precise) {
    using std::chrono::steady_clock;
    const steady_clock::time_point wake = precise ? deadline - std::chrono::nanoseconds(PRECISE_SPIN_NS) : deadline;
    std::unique_lock<std::mutex> lock(m_lock);
    m_changed.wait_until(lock, wake, [this] { return m_set.load(); });
    if (!m_set && precise && steady_clock::now() < deadline) {
        // Bounded by the spin length: a sleep that woke late leaves less, or
        // nothing, to spin.
        lock.unlock();
        while (!m_set.load() && steady_clock::now() < deadline) CpuRelax();
        lock.lock();
    }
    if (!m_set) return false;
    m_set = false;
    return true;
}

}  // namespace platform
