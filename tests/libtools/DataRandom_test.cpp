/*
 * Checks DataRandom: Init(n) fills a table with a shuffled order of 0 to n - 1 drawn through
 * platform::Rand, and RandomBelow(n) draws a number from 0 to n - 1. Seeding with platform::SRand
 * makes both repeatable, so fixed seeds pin exact tables, while other tests check the permutation
 * property and the edge sizes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

#include "DataRandom.h"
#include "Random.h"

namespace {

std::vector<int> Table(const DataRandom& random) {
    std::vector<int> out;
    for (int i = 0; i < random.GetCount(); ++i) out.push_back(random.GetAt(i));
    return out;
}

TEST(DataRandom, GeneratorIsTheFifteenBitOne) {
    // The first numbers of the classic generator seeded with 1.
    platform::SRand(1);
    EXPECT_EQ(platform::Rand(), 41);
    EXPECT_EQ(platform::Rand(), 18467);
    EXPECT_EQ(platform::Rand(), 6334);
}

TEST(DataRandom, SeededPermutationsAreFixed) {
    struct Case {
        unsigned seed;
        int n;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {12345, 10, {9, 8, 0, 7, 3, 1, 4, 6, 5, 2}},
        {1, 8, {6, 7, 5, 2, 4, 1, 3, 0}},
    };
    for (const Case& c : cases) {
        platform::SRand(c.seed);
        DataRandom random;
        random.Init(c.n);
        EXPECT_EQ(Table(random), c.expected) << "seed " << c.seed;
    }
}

TEST(DataRandom, EveryTableIsAPermutation) {
    platform::SRand(99);
    DataRandom random;
    // Sizes around and beyond the generator's range: the draws must never
    // index outside the table.
    for (int n : {2, 3, 17, 1000, 40000}) {
        random.Init(n);
        // Sorted, the table must equal 0 to n - 1, so each index appears exactly once; 40000 is
        // more than the 32768 values a single fifteen-bit draw can give.
        std::vector<int> table = Table(random);
        std::sort(table.begin(), table.end());
        std::vector<int> expected(static_cast<size_t>(n));
        std::iota(expected.begin(), expected.end(), 0);
        EXPECT_EQ(table, expected) << "n " << n;
    }
}

TEST(DataRandom, EdgeSizes) {
    // A size of zero or below gives 0.
    EXPECT_EQ(DataRandom::RandomBelow(0), 0);
    EXPECT_EQ(DataRandom::RandomBelow(-4), 0);
    platform::SRand(5);
    for (int i = 0; i < 2000; ++i) ASSERT_EQ(DataRandom::RandomBelow(1), 0);
    for (int i = 0; i < 70000; ++i) {
        int r = DataRandom::RandomBelow(3);
        ASSERT_GE(r, 0);
        ASSERT_LT(r, 3);
    }

    DataRandom random;
    EXPECT_EQ(random.GetCount(), 0);
    // An empty table reads -1 at any index, and so does an index past the end of a filled table.
    EXPECT_EQ(random.GetAt(0), -1);
    random.Init(1);
    EXPECT_EQ(Table(random), std::vector<int>{0});
    random.Init(3);
    std::vector<int> before = Table(random);
    // Init with zero or a negative size leaves the previous table as it was.
    random.Init(0);
    random.Init(-2);
    EXPECT_EQ(Table(random), before);
    EXPECT_EQ(random.GetAt(3), -1);
}

}  // namespace
