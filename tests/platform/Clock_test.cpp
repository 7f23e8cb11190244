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
