#include "Clock.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(Clock, RealClockSleepsToTheDeadline) {
    platform::Clock& clock = platform::GetClock();
    const int64_t start = clock.NowNs();
    platform::SleepUntilNs(start + 20'000'000);
    EXPECT_GE(clock.NowNs(), start + 20'000'000);
    const uint32_t before = platform::TimeGetTime();
    platform::SleepMs(5);
    EXPECT_GE(static_cast<uint32_t>(platform::TimeGetTime() - before), 5u);
}

// The precise sleep (the experiment's WAIT and pauses) never ends early,
// whether the deadline is far enough for a sleep, inside the spin, or past.
TEST(Clock, PreciseSleepNeverEndsBeforeItsDeadline) {
    platform::Clock& clock = platform::GetClock();
    for (int64_t ahead :
         {int64_t(-1'000'000), int64_t(0), int64_t(300'000), platform::PRECISE_SPIN_NS, int64_t(7'000'000)}) {
        SCOPED_TRACE(ahead);
        const int64_t deadline = clock.NowNs() + ahead;
        platform::SleepUntilPreciseNs(deadline);
        EXPECT_GE(clock.NowNs(), deadline);
        const auto steadyDeadline = std::chrono::steady_clock::now() + std::chrono::nanoseconds(ahead);
        platform::SleepUntilPrecise(steadyDeadline);
        EXPECT_GE(std::chrono::steady_clock::now(), steadyDeadline);
    }
    // On a fake clock it is the clock's own sleep: it jumps to the deadline.
    platform::FakeClock fake(0);
    platform::SetClock(&fake);
    platform::SleepUntilPreciseNs(40'000'000);
    EXPECT_EQ(fake.NowNs(), 40'000'000);
    EXPECT_EQ(fake.SleptNs(), 40'000'000);
    platform::SetClock(nullptr);
}

TEST(Clock, FakeClockDrivesSleepsAndTicks) {
    platform::FakeClock fake(0);
    platform::Clock* previous = platform::SetClock(&fake);
    EXPECT_EQ(previous, nullptr);
    platform::SleepMs(250);
    EXPECT_EQ(fake.NowNs(), 250'000'000);
    platform::SleepUntilNs(100);  // in the past: no sleep
    EXPECT_EQ(fake.SleptNs(), 250'000'000);
    fake.AdvanceMs(1);
    EXPECT_EQ(platform::TimeGetTime(), 251u);
    // The multimedia clock wraps at 2^32 ms; differences stay right.
    fake.Advance((int64_t(1) << 32) * 1'000'000 - 251'000'000 - 5'000'000);
    const uint32_t beforeWrap = platform::TimeGetTime();
    fake.AdvanceMs(10);
    EXPECT_EQ(static_cast<uint32_t>(platform::TimeGetTime() - beforeWrap), 10u);
    EXPECT_LT(platform::TimeGetTime(), beforeWrap);
    EXPECT_EQ(platform::SetClock(nullptr), &fake);
}

}  // namespace
