#include "Random.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <thread>
#include <vector>

namespace {

TEST(Random, ClassicSequences) {
    struct Case {
        unsigned seed;
        std::vector<int> first;
    };
    // Sequences of the classic C runtime generator.
    const Case cases[] = {
        {1, {41, 18467, 6334, 26500, 19169}},
        {0, {38, 7719, 21238, 2437, 8855}},
    };
    for (const Case& c : cases) {
        platform::SRand(c.seed);
        for (int expected : c.first) EXPECT_EQ(platform::Rand(), expected) << "seed " << c.seed;
    }
}

TEST(Random, UnseededThreadStartsAsSeedOneAndStaysInRange) {
    int first = -1;
    bool inRange = true;
    std::thread t([&] {
        first = platform::Rand();
        for (int i = 0; i < 100000; ++i) {
            int r = platform::Rand();
            inRange = inRange && r >= 0 && r <= platform::RAND_MAX15;
        }
    });
    t.join();
    EXPECT_EQ(first, 41);
    EXPECT_TRUE(inRange);
}

TEST(Random, ThreadsDoNotShareState) {
    platform::SRand(1);
    std::thread t([] {
        platform::SRand(999);
        for (int i = 0; i < 10; ++i) platform::Rand();
    });
    t.join();
    EXPECT_EQ(platform::Rand(), 41);
}

}  // namespace

// Fresh seeds share nothing: two in a row, or in two processes started at
// the same moment, are equal by luck once in 2^32 (far less than once in a
// million runs of this test).
TEST(Random, FreshSeedsDifferWithinAProcessAndBetweenProcesses) {
    const unsigned first = platform::FreshSeed();
    EXPECT_NE(platform::FreshSeed(), first);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const unsigned seed = platform::FreshSeed();
        _exit(::write(fds[1], &seed, sizeof seed) == static_cast<ssize_t>(sizeof seed) ? 0 : 1);
    }
    const unsigned mine = platform::FreshSeed();
    unsigned theirs = mine;
    EXPECT_EQ(::read(fds[0], &theirs, sizeof theirs), static_cast<ssize_t>(sizeof theirs));
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(fds[0]);
    ::close(fds[1]);
    EXPECT_NE(theirs, mine);
}
