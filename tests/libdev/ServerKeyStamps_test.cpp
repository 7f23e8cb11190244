// Which key transition an X server's stamp dates.
#include "ServerKeyStamps.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr std::int64_t MS = 1'000'000;

// The events the host sees, in order: the window system's (a key event with
// its stamp, or any other) and SDL's key transitions, each delivered 4 ms
// after the millisecond 1000 of the monotonic clock. A stamp dates the next
// transition only, and only when nothing else of the window system came
// between: SDL makes up transitions of no key event (keys found held when
// its window gets the focus), and such a transition must not take the stamp
// of a key event SDL made nothing of.
TEST(ServerKeyStamps, AStampDatesTheNextTransitionOfItsKindWithNothingBetween) {
    enum Kind { X_PRESS, X_RELEASE, X_OTHER, PRESSED, RELEASED };
    struct Step {
        Kind kind;
        std::uint64_t serverMs = 0;  // of an X key event
    };
    struct Dated {
        bool fromStamp;
        std::int64_t ns;
    };
    constexpr std::int64_t DELIVERED = 1004 * MS;
    constexpr Dated AT_DELIVERY{false, DELIVERED};
    struct Case {
        const char* what;
        std::vector<Step> steps;
        std::vector<Dated> dated;  // one per transition
    } cases[] = {
        {"a press after its key event", {{X_PRESS, 1001}, {PRESSED}}, {{true, 1001 * MS + MS / 2}}},
        {"a release after its key event", {{X_RELEASE, 1002}, {RELEASED}}, {{true, 1002 * MS + MS / 2}}},
        {"a press of no key event", {{PRESSED}}, {AT_DELIVERY}},
        {"a press after a release's key event", {{X_RELEASE, 1001}, {PRESSED}}, {AT_DELIVERY}},
        {"another event of the window system between", {{X_PRESS, 1001}, {X_OTHER}, {PRESSED}}, {AT_DELIVERY}},
        {"a key event after another event", {{X_OTHER}, {X_PRESS, 1001}, {PRESSED}}, {{true, 1001 * MS + MS / 2}}},
        {"a stamp dates one transition only",
         {{X_PRESS, 1001}, {PRESSED}, {PRESSED}},
         {{true, 1001 * MS + MS / 2}, AT_DELIVERY}},
        {"a refused stamp is used up", {{X_RELEASE, 1001}, {PRESSED}, {RELEASED}}, {AT_DELIVERY, AT_DELIVERY}},
        {"the later of two key events", {{X_PRESS, 990}, {X_PRESS, 1002}, {PRESSED}}, {{true, 1002 * MS + MS / 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ServerKeyStamps stamps;
        std::vector<Dated> dated;
        for (const Step& s : c.steps) {
            switch (s.kind) {
                case X_PRESS:
                case X_RELEASE:
                    stamps.ServerKey(s.serverMs, s.kind == X_PRESS);
                    break;
                case X_OTHER:
                    stamps.OtherServerEvent();
                    break;
                case PRESSED:
                case RELEASED: {
                    const platform::ActInstant act = stamps.Date(s.kind == PRESSED, DELIVERED);
                    dated.push_back({act.fromStamp, act.ns});
                    break;
                }
            }
        }
        ASSERT_EQ(dated.size(), c.dated.size());
        for (std::size_t i = 0; i < dated.size(); ++i) {
            EXPECT_EQ(dated[i].fromStamp, c.dated[i].fromStamp) << i;
            EXPECT_EQ(dated[i].ns, c.dated[i].ns) << i;
        }
    }
}

}  // namespace
