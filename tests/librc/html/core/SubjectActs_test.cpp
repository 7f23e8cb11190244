// Which of the subject's acts a command takes as its own.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "SubjectActs.h"

namespace {
// Acts and estimates are kept in nanoseconds; the tables are written in milliseconds and
// multiplied by this.
constexpr std::int64_t MS = 1'000'000;
}

// Take returns the kept act nearest to the estimate and removes it, or returns 0 when nothing is
// kept. On a tie the earlier act wins: 1005 lies between 1000 and 1010, takes 1000 and leaves
// 1010.
TEST(SubjectActs, ACommandTakesTheActNearestToWhereItsAgePutsIt) {
    struct Case {
        const char* what;
        std::vector<std::int64_t> acts;       // ms, in the order they came
        std::vector<std::int64_t> estimates;  // ms, one command each
        std::vector<std::int64_t> taken;      // ms; 0: none
        // How many acts are still kept after every command has taken its act.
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
        // Every act here is a pointer act and Take is called with no kind, so distance alone
        // decides.
        for (std::int64_t ms : c.acts) acts.Seen(ms * MS, SubjectActs::Kind::Pointer);
        for (std::size_t i = 0; i < c.estimates.size(); ++i)
            EXPECT_EQ(acts.Take(c.estimates[i] * MS), c.taken[i] * MS) << i;
        EXPECT_EQ(acts.Size(), c.left);
    }
}

// A key pressed a few ms after a click (or a click after a key) is not the
// act of the other's command: the page's estimate of an act's time is no
// finer than that.
TEST(SubjectActs, ACommandTakesAnActOfTheKindThePageSaw) {
    using Kind = SubjectActs::Kind;
    // Take with a kind looks among acts of that kind first. With a click at 1000 and a key at
    // 1002, a pointer command at 1003 takes 1000 although 1002 is nearer. The nearest act of any
    // kind wins only when no act of the asked kind is kept, or when the kind is Either.
    struct Command {
        std::int64_t estimate;  // ms
        Kind kind;
        std::int64_t taken;  // ms; 0: none
    };
    struct Case {
        const char* what;
        std::vector<std::pair<std::int64_t, Kind>> acts;  // in the order they came
        std::vector<Command> commands;
        std::size_t left;
    } cases[] = {
        {"a click, a key 2 ms later nearer the click's estimate; then the key's command",
         {{1000, Kind::Pointer}, {1002, Kind::Key}},
         {{1003, Kind::Pointer, 1000}, {1004, Kind::Key, 1002}},
         0},
        {"the key's command first: the click is kept for its own",
         {{1000, Kind::Pointer}, {1002, Kind::Key}},
         {{1001, Kind::Key, 1002}, {1003, Kind::Pointer, 1000}},
         0},
        {"a Tab before the click gave no command of the click's, and stays",
         {{500, Kind::Key}, {1000, Kind::Pointer}},
         {{1001, Kind::Pointer, 1000}},
         1},
        {"a click where nothing is, then the one on the link",
         {{900, Kind::Pointer}, {1000, Kind::Pointer}},
         {{1001, Kind::Pointer, 1000}},
         0},
        {"no act of the kind kept: the nearest of any", {{1000, Kind::Key}}, {{1001, Kind::Pointer, 1000}}, 0},
        {"a kind the page could not tell: the nearest of any",
         {{1000, Kind::Pointer}, {1002, Kind::Key}},
         {{1003, Kind::Either, 1002}},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SubjectActs acts;
        for (const auto& [ms, kind] : c.acts) acts.Seen(ms * MS, kind);
        for (std::size_t i = 0; i < c.commands.size(); ++i)
            EXPECT_EQ(acts.Take(c.commands[i].estimate * MS, c.commands[i].kind), c.commands[i].taken * MS) << i;
        EXPECT_EQ(acts.Size(), c.left);
    }
    // KindNamed matches exactly "pointer" and "key". Any other text gives Either, including a
    // different case such as "Key", the empty string and null.
    EXPECT_EQ(SubjectActs::KindNamed("pointer"), Kind::Pointer);
    EXPECT_EQ(SubjectActs::KindNamed("key"), Kind::Key);
    for (const char* other : {"", "mouse", "Key"}) EXPECT_EQ(SubjectActs::KindNamed(other), Kind::Either) << other;
    EXPECT_EQ(SubjectActs::KindNamed(nullptr), Kind::Either);
}

// Adding MAX_KEPT + 10 acts, at 1 to MAX_KEPT + 10 ms, drops the ten oldest.
TEST(SubjectActs, OnlyTheLatestActsAreKept) {
    SubjectActs acts;
    for (std::int64_t i = 1; i <= static_cast<std::int64_t>(SubjectActs::MAX_KEPT) + 10; ++i)
        acts.Seen(i * MS, SubjectActs::Kind::Key);
    EXPECT_EQ(acts.Size(), SubjectActs::MAX_KEPT);
    // The oldest went: the nearest left to the first act is the 11th.
    EXPECT_EQ(acts.Take(1 * MS), 11 * MS);
    // After Clear nothing is kept, so Take returns 0.
    acts.Clear();
    EXPECT_EQ(acts.Take(20 * MS), 0);
}

// The display server's stamp dates an act where it is of this machine's
// monotonic clock; the delivery dates it otherwise.
TEST(SubjectActs, AnActIsDatedByTheServersStampWhereItIsOfThisMachinesClock) {
    // The server's stamp is a 32-bit millisecond count, so it wraps every 2^32 ms; the cases place
    // times near whole multiples of this.
    constexpr std::int64_t WRAP = std::int64_t{1} << 32;
    struct Case {
        const char* what;
        std::uint64_t serverMs;
        std::int64_t deliveredNs;
        std::int64_t actNs;
    } cases[] = {
        {"delivered 3.4 ms after the server's stamp", 1000, 1003'400'000, 1000'500'000},
        {"delivered in the stamp's millisecond", 1003, 1003'400'000, 1003'400'000},
        {"the server's clock wrapped before the delivery's did", WRAP - 2, (WRAP + 5) * 1'000'000,
         (WRAP - 2) * 1'000'000 + 500'000},
        {"a stamp cut to 32 bits of a later time", 7, (3 * WRAP + 9) * 1'000'000, (3 * WRAP + 7) * 1'000'000 + 500'000},
        {"the longest way taken", 1000, 6000'900'000, 1000'500'000},
        {"a longer way: the delivery", 1000, 6001'900'000, 6001'900'000},
        {"a stamp from the future: the delivery", 1005, 1003'400'000, 1003'400'000},
        {"an event a test made up: the delivery", 42, 86'400'000'000'000, 86'400'000'000'000},
    };
    // ActTime dates a stamp at the middle of its millisecond. It places the stamp in the wrap the
    // delivery is in, or in the one before when that would put it after the delivery. For example,
    // stamp 7 delivered at 3*WRAP+9 ms becomes 3*WRAP+7.5 ms. The delivery time is used instead
    // when that middle falls after it (1003.5 ms against 1003.4 ms), when the stamp is ahead, or
    // when the gap is too long: a delivery at 6000.9 ms keeps the 1000.5 ms stamp, one at 6001.9
    // ms does not.
    for (const Case& c : cases) EXPECT_EQ(SubjectActs::ActTime(c.serverMs, c.deliveredNs), c.actNs) << c.what;
}
