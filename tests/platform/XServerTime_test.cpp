// When the subject acted, from the X server's stamp of the act.
#include "XServerTime.h"

#include <gtest/gtest.h>

namespace {

constexpr std::int64_t MS = 1'000'000;
constexpr std::int64_t WRAP = std::int64_t{1} << 32;

// The stamp dates the act where it can be of this machine's monotonic clock
// in milliseconds, cut to 32 bits; the delivery dates it otherwise, and says
// so.
TEST(XServerTime, AnActIsDatedByTheStampWhereItCanBeOfThisMachinesClock) {
    struct Case {
        const char* what;
        std::uint64_t serverMs;
        std::int64_t deliveredNs;
        std::int64_t actNs;
        bool fromStamp;
    } cases[] = {
        {"delivered 3.4 ms after the stamp: its millisecond's middle", 1000, 1003'400'000, 1000'500'000, true},
        {"delivered in the stamp's millisecond: never after the delivery", 1003, 1003'400'000, 1003'400'000, true},
        {"delivered a frame late, the host busy presenting", 2000, 2016'900'000, 2000'500'000, true},
        {"the server's clock wrapped before the delivery's did", WRAP - 2, (WRAP + 5) * MS, (WRAP - 2) * MS + MS / 2,
         true},
        {"a stamp cut to 32 bits of a later time", 7, (3 * WRAP + 9) * MS, (3 * WRAP + 7) * MS + MS / 2, true},
        {"a stamp with bits above 32 is read cut", WRAP + 1000, 1002'000'000, 1000'500'000, true},
        {"5 s old, the longest way taken", 1000, 6000'900'000, 1000'500'000, true},
        {"more than 5 s old: the delivery", 1000, 6001'900'000, 6001'900'000, false},
        {"a stamp 2 ms in the future: the delivery", 1005, 1003'400'000, 1003'400'000, false},
        {"a stamp of another clock (a remote server): the delivery", 42, 86'400'000'000'000, 86'400'000'000'000, false},
        {"a delivery before the clock's origin is kept as it is", 0, -5, -5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const platform::ActInstant act = platform::XServerTime::ActTime(c.serverMs, c.deliveredNs);
        EXPECT_EQ(act.ns, c.actNs);
        EXPECT_EQ(act.fromStamp, c.fromStamp);
    }
}

// However long the way from the server to the runner, up to the longest
// taken, the act lies in the stamp's millisecond and never after its delivery.
TEST(XServerTime, AStampedActLiesInItsMillisecondAndNeverAfterItsDelivery) {
    for (std::int64_t lagUs = 0; lagUs <= platform::XServerTime::MAX_LAG_MS * 1000; lagUs += 137) {
        const std::int64_t stampMs = 123456;
        const std::int64_t delivered = stampMs * MS + lagUs * 1000;
        const platform::ActInstant act = platform::XServerTime::ActTime(stampMs, delivered);
        ASSERT_TRUE(act.fromStamp) << lagUs;
        EXPECT_GE(act.ns, stampMs * MS) << lagUs;
        EXPECT_LT(act.ns, (stampMs + 1) * MS) << lagUs;
        EXPECT_LE(act.ns, delivered) << lagUs;
    }
}

// A stamp tells the act's millisecond and no more: the act may have been
// made at its very start, whatever instant within it dates the act. An act
// dated at its delivery was made no earlier than that.
TEST(XServerTime, AStampedActCanHaveBeenMadeAtTheStartOfItsMillisecond) {
    struct Case {
        const char* what;
        platform::ActInstant act;
        std::int64_t earliestNs;
    } cases[] = {
        {"dated at its millisecond's middle", {1000 * MS + MS / 2, true}, 1000 * MS},
        {"dated at a delivery early in its millisecond", {1000 * MS + 1, true}, 1000 * MS},
        {"dated at its millisecond's start", {1000 * MS, true}, 1000 * MS},
        {"dated at the last nanosecond of its millisecond", {1001 * MS - 1, true}, 1000 * MS},
        {"a stamp mapped before the clock's zero", {-MS / 2, true}, -MS},
        {"a stamp mapped to the millisecond before the zero's", {-1, true}, -MS},
        {"dated at its delivery: that instant", {1000 * MS + MS / 2, false}, 1000 * MS + MS / 2},
        {"a delivery before the clock's zero: that instant", {-5, false}, -5},
    };
    for (const Case& c : cases) EXPECT_EQ(c.act.EarliestNs(), c.earliestNs) << c.what;
    // Through the mapping: every act dated by a stamp may have been made at
    // the stamp's millisecond's start, and none earlier.
    for (std::int64_t lagUs = 0; lagUs <= 3000; lagUs += 7) {
        const std::int64_t stampMs = 5000;
        const platform::ActInstant act = platform::XServerTime::ActTime(stampMs, stampMs * MS + lagUs * 1000);
        ASSERT_TRUE(act.fromStamp) << lagUs;
        EXPECT_EQ(act.EarliestNs(), stampMs * MS) << lagUs;
    }
}

}  // namespace
