#pragma once
// A stopwatch over the process clock (platform::GetClock, steady_clock unless a
// test installs another) giving elapsed time since Start.
// Integer results saturate at INT_MAX instead of overflowing.
#include <cstdint>

class SystemChrono {
public:
    SystemChrono();
    virtual ~SystemChrono() = default;

    void Start();
    // Ticks (nanoseconds) since Start.
    int64_t GetElapsedTicks();
    double GetElapsedSeconds();
    double GetElapsedMs();
    int GetElapsedMsInt();
    double GetElapsedUs();
    int GetElapsedUsInt();
    bool IsElapsed(unsigned ms);
    // Ticks per second.
    int64_t GetFrequency() const { return m_frequency; }

    // Replaces the clock (nanoseconds) for tests; nullptr restores the real one.
    using ClockFunction = int64_t (*)();
    static void SetClockForTests(ClockFunction now);

private:
    int64_t m_startCount = 0;
    int64_t m_lastCount = 0;
    int64_t m_frequency = 0;
};
