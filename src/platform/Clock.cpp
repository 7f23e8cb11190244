#include "Clock.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace platform {

namespace {

class SteadyClock : public Clock {
public:
    int64_t NowNs() override {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    void SleepUntilNs(int64_t deadlineNs) override {
        std::this_thread::sleep_until(std::chrono::steady_clock::time_point(std::chrono::nanoseconds(deadlineNs)));
    }
    void SleepUntilPreciseNs(int64_t deadlineNs) override {
        SleepUntilPrecise(std::chrono::steady_clock::time_point(std::chrono::nanoseconds(deadlineNs)));
    }
};

// Never destroyed: the INI cache reads the clock at every look-up, also
// from the destructors of other static objects when the program ends.
SteadyClock& Steady() {
    static SteadyClock* const clock = new SteadyClock();
    return *clock;
}
std::atomic<Clock*> g_clock{nullptr};

}  // namespace

void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

Clock& GetClock() {
    Clock* clock = g_clock.load();
    return clock ? *clock : Steady();
}

Clock* SetClock(Clock* clock) { return g_clock.exchange(clock); }

Clock& RealClock() { return Steady(); }

uint32_t TimeGetTime() { return static_cast<uint32_t>(static_cast<uint64_t>(GetClock().NowNs() / 1'000'000)); }

void SleepMs(uint32_t ms) {
    Clock& clock = GetClock();
    clock.SleepUntilNs(clock.NowNs() + static_cast<int64_t>(ms) * 1'000'000);
}

void SleepUntilNs(int64_t deadlineNs) { GetClock().SleepUntilNs(deadlineNs); }

void SleepUntilPreciseNs(int64_t deadlineNs) { GetClock().SleepUntilPreciseNs(deadlineNs); }

void SleepUntilPrecise(std::chrono::steady_clock::time_point deadline) {
    using std::chrono::steady_clock;
    const steady_clock::time_point wake = deadline - std::chrono::nanoseconds(PRECISE_SPIN_NS);
    if (steady_clock::now() < wake) std::this_thread::sleep_until(wake);
    // Bounded by the spin length: a sleep that woke late leaves less, or
    // nothing, to spin. No yield: on a busy machine it would hand the core
    // away for a whole time slice.
    while (steady_clock::now() < deadline) CpuRelax();
}

int64_t FakeClock::NowNs() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_now;
}

void FakeClock::SleepUntilNs(int64_t deadlineNs) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (deadlineNs > m_now) {
        m_slept += deadlineNs - m_now;
        m_now = deadlineNs;
    }
}

void FakeClock::Advance(int64_t ns) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (ns > 0) m_now += ns;
}

int64_t FakeClock::SleptNs() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_slept;
}

}  // namespace platform
