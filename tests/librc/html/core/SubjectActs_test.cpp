// Which of the subject's acts a command takes as its own.
#include <gtest/gtest.h>

#include <vector>

#include "SubjectActs.h"

namespace {
constexpr std::int64_t MS = 1'000'000;
}

TEST(SubjectActs, ACommandTakesTheActNearestToWhereItsAgePutsIt) {
    struct Case {
        const char* what;
        std::vector<std::int64_t> acts;       // ms, in the order they came
        std::vector<std::int64_t> estimates;  // ms, one command each
        std::vector<std::int64_t> taken;      // ms; 0: none
        std::size_t left;
    } cases[] = {
        {"one act, its command a few ms later", {1000}, {1006}, {1000}, 0},
        {"no act: a command the window saw no act for", {}, {1000}, {0}, 0},
        {"a click where nothing is, then the link", {1000, 1800}, {1805}, {1800}, 0},
        {"a double click: two commands, each its own click", {1000, 1150}, {1004, 1153}, {1000, 1150}, 0},
        {"both clicks seen before the first command came back", {1000, 1150}, {1030, 1160}, {1000, 1150}, 0},
        {"an act taken is never taken again", {1000}, {1002, 1003}, {1000, 0}, 0},
        {"a later act is kept for its command", {1000, 2000}, {1001}, {1000}, 1},
        {"an age the page could not tell (0): the latest act", {1000, 1500}, {1520}, {1500}, 0},
        {"as near to both: the first, the second left for the next", {1000, 1010}, {1005}, {1000}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SubjectActs acts;
        for (std::int64_t ms : c.acts) acts.Seen(ms * MS);
        for (std::size_t i = 0; i < c.estimates.size(); ++i) EXPECT_EQ(acts.Take(c.estimates[i] * MS), c.taken[i] * MS) << i;
        EXPECT_EQ(acts.Size(), c.left);
    }
}

TEST(SubjectActs, OnlyTheLatestActsAreKept) {
    SubjectActs acts;
    for (std::int64_t i = 1; i <= static_cast<std::int64_t>(SubjectActs::MAX_KEPT) + 10; ++i) acts.Seen(i * MS);
    EXPECT_EQ(acts.Size(), SubjectActs::MAX_KEPT);
    // The oldest went: the nearest left to the first act is the 11th.
    EXPECT_EQ(acts.Take(1 * MS), 11 * MS);
    acts.Clear();
    EXPECT_EQ(acts.Take(20 * MS), 0);
}
