/*
 * Measures time since Start in nanoseconds, from a clock that tests can replace. Each elapsed
 * query reads the clock again, stores that reading in m_lastCount and converts the ticks through
 * m_frequency.
 */
#include "SystemChrono.h"

#include <atomic>
#include <climits>

#include "Clock.h"

namespace {
// A null pointer here means the platform clock. The pointer is atomic, so a test may swap it while
// another thread reads the time.
std::atomic<SystemChrono::ClockFunction> g_clock{nullptr};

int64_t Now() {
    if (SystemChrono::ClockFunction clock = g_clock.load()) return clock();
    return platform::GetClock().NowNs();
}

// Whole units, cut toward zero, held within an int.
int Saturate(double value) {
    if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(value);
}
}  // namespace

// The frequency is 1e9 because Now returns nanoseconds: 1.5e9 ticks give 1.5 s.
SystemChrono::SystemChrono() : m_frequency(1000000000) { Start(); }

void SystemChrono::Start() {
    m_startCount = Now();
    m_lastCount = m_startCount;
}

int64_t SystemChrono::GetElapsedTicks() {
    m_lastCount = Now();
    return m_lastCount - m_startCount;
}

double SystemChrono::GetElapsedSeconds() { return static_cast<double>(GetElapsedTicks()) / m_frequency; }

double SystemChrono::GetElapsedMs() { return static_cast<double>(GetElapsedTicks()) * 1000.0 / m_frequency; }

// Example: 3e12 ns is 3e9 ms, above INT_MAX, so Saturate returns INT_MAX.
int SystemChrono::GetElapsedMsInt() { return Saturate(GetElapsedMs()); }

double SystemChrono::GetElapsedUs() { return static_cast<double>(GetElapsedTicks()) * 1000000.0 / m_frequency; }

int SystemChrono::GetElapsedUsInt() { return Saturate(GetElapsedUs()); }

bool SystemChrono::IsElapsed(unsigned ms) { return GetElapsedMs() >= static_cast<double>(ms); }

void SystemChrono::SetClockForTests(ClockFunction now) { g_clock = now; }
