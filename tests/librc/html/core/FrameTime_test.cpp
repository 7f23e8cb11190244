// When a flushed frame reached the display server, on the clock of the acts.
#include <gtest/gtest.h>

#include <optional>

#include "FrameTime.h"
#include "XServerTime.h"

namespace {

constexpr std::int64_t MS = 1'000'000;

// The server's reading dates the frame however late its answer is read, up
// to the longest way a stamp is taken for; without one, the answer does.
TEST(FrameTime, TheServersReadingDatesTheFrameHoweverLateTheAnswerIsRead) {
    struct Case {
        const char* what;
        std::optional<std::uint64_t> serverMs;
        std::int64_t answeredNs;
        std::int64_t frameNs;
        bool fromServer;
    } cases[] = {
        {"answered at once", 1000, 1000'800'000, 1000'500'000, true},
        {"answered within the reading's millisecond: never after the answer", 1000, 1000'200'000, 1000'200'000, true},
        {"the window woke 350 ms late", 1000, 1350'000'000, 1000'500'000, true},
        {"the window woke 1.3 s late", 1000, 2300'000'000, 1000'500'000, true},
        {"5 s late, the longest way taken", 1000, 6000'900'000, 1000'500'000, true},
        {"no reading (no X server, no SERVERTIME): the answer", std::nullopt, 1350'000'000, 1350'000'000, false},
        {"a reading of another clock: the answer", 42, 86'400'000'000'000, 86'400'000'000'000, false},
        {"a reading ahead of this machine's clock: the answer", 1005, 1003'000'000, 1003'000'000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const platform::ActInstant frame = FrameTime::Of(c.serverMs, c.answeredNs);
        EXPECT_EQ(frame.ns, c.frameNs);
        EXPECT_EQ(frame.fromStamp, c.fromServer);
    }
}

// A reaction is the difference of two readings of the server's clock, the
// act's stamp and the frame's, whenever the runner got round to either: a
// late proof leaves the origin where the frame was.
TEST(FrameTime, AReactionIsTheDifferenceOfTwoReadingsOfOneClock) {
    const std::int64_t frameMs = 500'000;
    const std::int64_t actMs = frameMs + 480;
    for (const std::int64_t frameLateMs : {0, 1, 16, 273, 1300}) {
        for (const std::int64_t actLateMs : {0, 3, 120}) {
            const platform::ActInstant frame = FrameTime::Of(frameMs, (frameMs + frameLateMs) * MS + 700'000);
            const platform::ActInstant act = platform::XServerTime::ActTime(actMs, (actMs + actLateMs) * MS + 700'000);
            ASSERT_TRUE(frame.fromStamp && act.fromStamp);
            EXPECT_EQ(act.ns - frame.ns, 480 * MS) << frameLateMs << " " << actLateMs;
        }
    }
}

}  // namespace
