/*
 * Post stamps an event, appends it under the mutex and sets the ready event. TryTake pops the
 * oldest event and clears ready once the queue is empty. Wait checks stop, then ready, then the
 * deadline, and sleeps on both events.
 */
#include "MorvathEventQueue.h"

#include "Clock.h"

void MorvathEventQueue::Post(MorvathEvent event) {
    // Zero means the event is unstamped, so it gets the clock's current time; a caller's stamp is
    // kept.
    if (event.postedNs == 0) event.postedNs = platform::GetClock().NowNs();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_events.push_back(std::move(event));
    m_ready.Set();
}

std::optional<MorvathEvent> MorvathEventQueue::TryTake() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_events.empty()) return std::nullopt;
    MorvathEvent event = std::move(m_events.front());
    m_events.pop_front();
    // This reset is under the same lock as Post's Set, so ready is never left clear while an event
    // is queued.
    if (m_events.empty()) m_ready.Reset();
    return event;
}

size_t MorvathEventQueue::Size() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_events.size();
}

MorvathEventQueue::WaitResult MorvathEventQueue::Wait(platform::Event* stop, std::optional<std::int64_t> deadlineNs) {
    for (;;) {
        if (stop && stop->IsSet()) return WaitResult::Stop;
        if (m_ready.IsSet()) return WaitResult::Event;
        std::uint32_t timeoutMs = platform::INFINITE_WAIT;
        if (deadlineNs) {
            std::int64_t left = *deadlineNs - platform::GetClock().NowNs();
            if (left <= 0) return WaitResult::Deadline;
            // Rounds up so the wait never ends early: 1,500,000 ns left waits 2 ms.
            std::int64_t ms = (left + 999'999) / 1'000'000;
            timeoutMs = static_cast<std::uint32_t>(ms < 0x7FFFFFFF ? ms : 0x7FFFFFFF);
        }
        int index = platform::WaitForAny({stop, &m_ready}, timeoutMs);
        // The full time passed on the real clock: the deadline has come, even
        // when a test clock that stands still says otherwise.
        if (index == platform::WAIT_TIMEOUT_INDEX) {
            if (stop && stop->IsSet()) return WaitResult::Stop;
            return m_ready.IsSet() ? WaitResult::Event : WaitResult::Deadline;
        }
    }
}
