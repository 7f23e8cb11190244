/*
 * Checks the elapsed-time counter against a fake clock that returns g_now in nanoseconds. It
 * covers conversions from the start mark, the IsElapsed threshold, and saturation of the integer
 * results. It also checks that the counter follows an installed process clock and that the real
 * monotonic clock never goes back.
 */
#include "SystemChrono.h"

#include <gtest/gtest.h>

#include <climits>

#include "Clock.h"

namespace {

int64_t g_now = 0;
int64_t FakeNow() { return g_now; }

class SystemChronoTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_now = 5'000'000'000;
        // The fake must be installed before each chrono is built, since construction reads the
        // start mark; TearDown puts the real clock back for later tests.
        SystemChrono::SetClockForTests(&FakeNow);
    }
    void TearDown() override { SystemChrono::SetClockForTests(nullptr); }
};

TEST_F(SystemChronoTest, ElapsedTimesFromStart) {
    SystemChrono chrono;
    EXPECT_EQ(chrono.GetElapsedMsInt(), 0);
    // One tick is one nanosecond, so the elapsed ticks equal each case's offset.
    EXPECT_EQ(chrono.GetFrequency(), 1'000'000'000);
    struct Case {
        int64_t afterNs;
        int msInt;
        double ms;
        int usInt;
    };
    const Case cases[] = {
        {0, 0, 0.0, 0},
        {999, 0, 0.000999, 0},
        {1'900'000, 1, 1.9, 1900},
        {2'000'000'000, 2000, 2000.0, 2'000'000},
        {-1'500'000, -1, -1.5, -1500},  // truncated toward zero
    };
    for (const Case& c : cases) {
        g_now = 5'000'000'000 + c.afterNs;
        EXPECT_EQ(chrono.GetElapsedMsInt(), c.msInt) << c.afterNs;
        EXPECT_DOUBLE_EQ(chrono.GetElapsedMs(), c.ms) << c.afterNs;
        EXPECT_EQ(chrono.GetElapsedUsInt(), c.usInt) << c.afterNs;
        EXPECT_EQ(chrono.GetElapsedTicks(), c.afterNs);
    }
    g_now = 5'000'000'000 + 3'000'000'000;
    EXPECT_DOUBLE_EQ(chrono.GetElapsedSeconds(), 3.0);
    chrono.Start();
    EXPECT_EQ(chrono.GetElapsedMsInt(), 0);
}

TEST_F(SystemChronoTest, IsElapsedAtTheFirstQueryPastTheMark) {
    SystemChrono chrono;
    EXPECT_TRUE(chrono.IsElapsed(0));
    g_now += 499'999'999;
    // IsElapsed(500) needs at least 500,000,000 ns, so one nanosecond short is false and the exact
    // mark is true.
    EXPECT_FALSE(chrono.IsElapsed(500));
    g_now += 1;
    EXPECT_TRUE(chrono.IsElapsed(500));
}

TEST_F(SystemChronoTest, IntegerResultsSaturateInsteadOfOverflowing) {
    SystemChrono chrono;
    g_now += int64_t(30) * 24 * 3600 * 1'000'000'000;  // 30 days
    // 30 days is about 2.6e9 ms, past INT_MAX, so both integer results clamp while the double
    // keeps the value.
    EXPECT_EQ(chrono.GetElapsedMsInt(), INT_MAX);
    EXPECT_EQ(chrono.GetElapsedUsInt(), INT_MAX);
    EXPECT_GT(chrono.GetElapsedMs(), 2.5e9);
    chrono.Start();
    // 40 minutes is 2.4e9 us, above INT_MAX (about 2.147e9), yet 2,400,000 ms still fits.
    g_now += int64_t(40) * 60 * 1'000'000'000;  // 40 minutes: beyond an int of microseconds
    EXPECT_EQ(chrono.GetElapsedUsInt(), INT_MAX);
    EXPECT_EQ(chrono.GetElapsedMsInt(), 2'400'000);
}

TEST(SystemChronoProcessClock, FollowsTheInstalledClock) {
    platform::FakeClock fake;
    platform::SetClock(&fake);
    SystemChrono chrono;
    platform::SleepMs(250);
    // The exact 250 shows that SleepMs advances the installed fake clock rather than waiting.
    EXPECT_EQ(chrono.GetElapsedMsInt(), 250);
    platform::SetClock(nullptr);
}

TEST(SystemChronoReal, MonotonicClockMovesForward) {
    SystemChrono chrono;
    int64_t previous = chrono.GetElapsedTicks();
    EXPECT_GE(previous, 0);
    for (int i = 0; i < 1000; ++i) {
        int64_t now = chrono.GetElapsedTicks();
        EXPECT_GE(now, previous);
        previous = now;
    }
}

}  // namespace
