// Which window flush is the first to carry a frame of the page as the
// runner's commands left it.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "FrameStamper.h"

namespace {

// Drives a stamper with a sequence of events, one letter each: A a request
// (serial 1), B a second request (serial 2), n the page's word for serial 1,
// m its word for serial 2, p a paint of the page's widget, f a flush (at its
// position in the sequence, in ms). The stamp given, if any.
std::optional<std::int64_t> Drive(const std::string& events, int* stampsGiven = nullptr) {
    FrameStamper stamper;
    std::optional<std::int64_t> stamp;
    int given = 0;
    for (std::size_t i = 0; i < events.size(); ++i) {
        switch (events[i]) {
            case 'A':
                stamper.Ask(1);
                break;
            case 'B':
                stamper.Ask(2);
                break;
            case 'n':
                stamper.Noticed(1);
                break;
            case 'm':
                stamper.Noticed(2);
                break;
            case 'p':
                stamper.Painted();
                break;
            case 'c':
                stamper.Cancel();
                break;
            case 'f': {
                const bool expects = stamper.FlushStamps();
                const std::optional<std::int64_t> s = stamper.Flushed(static_cast<std::int64_t>(i));
                EXPECT_EQ(expects, s.has_value()) << events << " at " << i;
                if (s) {
                    ++given;
                    stamp = s;
                }
                break;
            }
        }
    }
    if (stampsGiven) *stampsGiven = given;
    return stamp;
}

}  // namespace

TEST(FrameStamper, OnlyAFlushOfAPaintAfterThePagesWordStamps) {
    struct Case {
        const char* what;
        const char* events;
        std::optional<std::int64_t> stamp;  // the position of the flush that stamps
    } cases[] = {
        {"word, paint, flush: that flush", "Anpf", 3},
        {"flushes before the paint do not count", "Anfpf", 4},
        {"an early flush (the template's frame) before the word: no stamp", "Apfn", std::nullopt},
        {"an early flush, the word, then no paint: no stamp", "Apfnf", std::nullopt},
        {"painted before the word, flushed after it: an older frame, no stamp", "Apnf", std::nullopt},
        {"painted before the word, then again after it: the later flush", "Apnpf", 4},
        {"paint and flush before the word, then a new frame: its flush", "Apfnpf", 5},
        {"no word: never", "Apfpfpf", std::nullopt},
        {"nothing asked: nothing stamped", "npf", std::nullopt},
        {"the word of a replaced request does not count", "ABnpf", std::nullopt},
        {"the replacing request's word does", "ABnmpf", 5},
        {"a cancelled request gives nothing", "Ancpf", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Drive(c.events), c.stamp) << c.events;
    }
}

TEST(FrameStamper, ARequestStampsOnce) {
    int given = 0;
    EXPECT_EQ(Drive("Anpfpf", &given), 3);
    EXPECT_EQ(given, 1);
    FrameStamper stamper;
    stamper.Ask(7);
    EXPECT_TRUE(stamper.Waiting());
    EXPECT_EQ(stamper.Serial(), 7u);
    stamper.Noticed(7);
    stamper.Painted();
    EXPECT_EQ(stamper.Flushed(42), 42);
    EXPECT_FALSE(stamper.Waiting());
    EXPECT_EQ(stamper.Serial(), 0u);
}
