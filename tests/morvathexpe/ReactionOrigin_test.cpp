// Where a START_CHRONO trial's reaction time begins: decided by the times
// of the page's frame and the subject's act, never by which report came
// first.
#include <gtest/gtest.h>

#include <optional>

#include "ReactionOrigin.h"

namespace {

// Nanoseconds in a millisecond, so 140 * MS is 140 ms and MS / 2 is half of one.
constexpr std::int64_t MS = 1'000'000;
using Kind = ReactionOrigin::Kind;

// Facts are given by position. Traced through the cases, the second value is the command's time,
// and the click's when the first flag is set; the third is the frame's time or nullopt; the
// seventh is the act's time. A frame at 140.5 ms with an act at 140.5 ms keeps Frame, while an act
// at 139.5 ms gives BeforeFrame.
TEST(ReactionOrigin, TheActAfterTheFrameIsTimedFromItAndOnlyAnEarlierActHasNoTime) {
    struct Case {
        const char* what;
        ReactionOrigin::Facts facts;
        Kind kind;
        // nullopt where no reaction time can be given, otherwise the time in ns the reaction is
        // counted from.
        std::optional<std::int64_t> originNs;
    } cases[] = {
        {"the act 480 ms after the frame",
         {false, 100 * MS, 140 * MS, true, false, false, 620 * MS},
         Kind::Frame,
         140 * MS},
        // However late the proof reached the engine: the act waited for it,
        // and only the two times count.
        {"a proof that came after the act, of a frame before it",
         {false, 100 * MS, 140 * MS, true, false, false, 141 * MS},
         Kind::Frame,
         140 * MS},
        {"an act in the frame's own millisecond is not before it",
         {false, 100 * MS, 140 * MS + MS / 2, true, false, false, 140 * MS + MS / 2},
         Kind::Frame,
         140 * MS + MS / 2},
        {"an act a millisecond before the frame: n.a.",
         {false, 100 * MS, 140 * MS + MS / 2, true, false, false, 139 * MS + MS / 2},
         Kind::BeforeFrame,
         std::nullopt},
        {"an unproven frame (the page hid the marker) before the act",
         {false, 100 * MS, 140 * MS, false, false, false, 620 * MS},
         Kind::FrameUnproven,
         140 * MS},
        {"an unproven frame after the act: n.a.",
         {false, 100 * MS, 700 * MS, false, false, false, 620 * MS},
         Kind::BeforeFrame,
         std::nullopt},
        {"the page on screen before START_CHRONO: from the command",
         {false, 100 * MS, 100 * MS, true, true, false, 620 * MS},
         Kind::CommandShown,
         100 * MS},
        {"no frame could come (the page went): from the command",
         {false, 100 * MS, std::nullopt, true, false, false, 620 * MS},
         Kind::Command,
         100 * MS},
        {"no frame came, and the page was not yet shown at the act: n.a.",
         {false, 100 * MS, std::nullopt, true, false, true, 620 * MS},
         Kind::BeforeFrame,
         std::nullopt},
        {"an armed clock runs from its click, frame or none",
         {true, 300 * MS, 140 * MS, true, false, true, 620 * MS},
         Kind::Click,
         300 * MS},
    };
    for (const Case& c : cases) {
        // Labels both checks below with the case's text, so a failure names its case.
        SCOPED_TRACE(c.what);
        const ReactionOrigin::Decision decision = ReactionOrigin::Decide(c.facts);
        EXPECT_EQ(decision.kind, c.kind);
        EXPECT_EQ(decision.originNs, c.originNs);
    }
}

}  // namespace
