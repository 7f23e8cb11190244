#pragma once
// The monotonic clock and sleeps, behind an interface so that tests can drive
// time: the real clock is steady_clock; FakeClock moves only when told to (and
// when someone sleeps on it), so timed code runs instantly and exactly in tests.
#include <chrono>
#include <cstdint>
#include <mutex>

namespace platform {

class Clock {
public:
    virtual ~Clock() = default;
    // Nanoseconds since an arbitrary fixed origin; never goes back.
    virtual int64_t NowNs() = 0;
    // Returns once NowNs() has reached the deadline (at once when it has).
    virtual void SleepUntilNs(int64_t deadlineNs) = 0;
    // The same for a wait the subject's timing depends on: the real clock
    // sleeps to shortly before the deadline and spins the rest (at most
    // PRECISE_SPIN_NS), so the scheduler's wake-up delay stays out of the
    // wait when it is shorter than the spin.
    virtual void SleepUntilPreciseNs(int64_t deadlineNs) { SleepUntilNs(deadlineNs); }
};

// The longest a precise sleep spins, in nanoseconds: what one wait costs in
// processor time at most, beyond the sleep itself.
constexpr int64_t PRECISE_SPIN_NS = 2'000'000;

// The process-wide clock (the real one until another is installed).
Clock& GetClock();
// Installs a clock (nullptr restores the real one); returns the previous one.
Clock* SetClock(Clock* clock);
// The real clock (steady_clock), whatever clock is installed.
Clock& RealClock();

// Milliseconds of the process clock, wrapping at 2^32 as the multimedia clock
// did; differences of two readings stay right across the wrap.
uint32_t TimeGetTime();
// Sleeps at least ms milliseconds.
void SleepMs(uint32_t ms);
// Sleeps to an absolute deadline of GetClock().NowNs(), so that a series of
// waits does not accumulate the lateness of each one.
void SleepUntilNs(int64_t deadlineNs);
// SleepUntilPreciseNs of the process clock.
void SleepUntilPreciseNs(int64_t deadlineNs);
// A precise sleep on real time (steady_clock), whatever clock is installed:
// for the waits a test must not shorten.
void SleepUntilPrecise(std::chrono::steady_clock::time_point deadline);
// One turn of a spinning wait: tells the processor so, without giving the
// core away.
void CpuRelax();

// A clock for tests: starts at `start`, moves by Advance and by every sleep
// (a sleep jumps to its deadline). Thread-safe.
class FakeClock : public Clock {
public:
    explicit FakeClock(int64_t startNs = 1'000'000'000) : m_now(startNs) {}
    int64_t NowNs() override;
    void SleepUntilNs(int64_t deadlineNs) override;
    void Advance(int64_t ns);
    void AdvanceMs(int64_t ms) { Advance(ms * 1'000'000); }
    // Total time spent sleeping on this clock.
    int64_t SleptNs();

private:
    std::mutex m_mutex;
    int64_t m_now;
    int64_t m_slept = 0;
};

}  // namespace platform
