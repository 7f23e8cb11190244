/*
 * Checks DataListOrder, which turns a text into the list of trial numbers to run out of a given
 * trial count. The text is a range such as "1-5", RANDOM with or without a range, or numbers
 * separated by spaces. Set parses the text and records the kind, the first and last numbers, and
 * whether the text reached past the trial count; GetCount and GetAt then read the list. The
 * builders SetSequence, SetRandom, SetRandomList and SetList fill the same state from numbers and
 * write the matching text. Random orders come from platform::Rand, so the tests that check one
 * seed it first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "DataListOrder.h"
#include "Random.h"

namespace {

// The list as GetAt returns it, from index 0 to GetCount() - 1.
std::vector<int> Numbers(const DataListOrder& order) {
    std::vector<int> out;
    for (int i = 0; i < order.GetCount(); ++i) out.push_back(order.GetAt(i));
    return out;
}

std::vector<int> Sorted(std::vector<int> v) {
    std::sort(v.begin(), v.end());
    return v;
}

struct OrderCase {
    const char* spec;
    int trials;
    bool ok;
    bool outOfRange;
    // The number GetKind returns: 3 in the range rows, 1 for RANDOM, 2 for lists, and 0 when Set
    // refuses the text.
    int kind;
    int first;
    int last;
    std::vector<int> numbers;  // sorted when the kind is random
};

class OrderTable : public ::testing::TestWithParam<OrderCase> {};

TEST_P(OrderTable, BuildsTheListOfTrials) {
    const OrderCase& c = GetParam();
    // The seed fixes the random rows' draws, but they are compared sorted, so the table checks
    // which numbers were drawn, not their order.
    platform::SRand(7);
    DataListOrder order;
    EXPECT_EQ(order.Set(c.spec, c.trials), c.ok);
    EXPECT_EQ(order.IsOutOfRange(), c.outOfRange);
    EXPECT_EQ(order.GetKind(), c.kind);
    // First and last are checked only when Set accepted the text.
    if (c.ok) {
        EXPECT_EQ(order.GetFirst(), c.first);
        EXPECT_EQ(order.GetLast(), c.last);
    }
    std::vector<int> got = Numbers(order);
    if (c.kind == DataListOrder::KIND_RANDOM) got = Sorted(got);
    EXPECT_EQ(got, c.numbers);
}

// Ranges are put low to high ("5-1" lists 1 to 5), a start of 0 is raised to 1 ("0-3"), and an
// open end runs to the trial count ("4-" of 6). A range past the count is refused and flagged out
// of range, while an empty text is refused without that flag.
INSTANTIATE_TEST_SUITE_P(
    Texts, OrderTable,
    ::testing::Values(
        // ranges
        OrderCase{"1-5", 10, true, false, 3, 1, 5, {1, 2, 3, 4, 5}},
        OrderCase{"5-1", 10, true, false, 3, 1, 5, {1, 2, 3, 4, 5}},
        OrderCase{"0-3", 10, true, false, 3, 1, 3, {1, 2, 3}}, OrderCase{"4-", 6, true, false, 3, 4, 6, {4, 5, 6}},
        OrderCase{"7-7", 7, true, false, 3, 7, 7, {7}}, OrderCase{"3-11", 10, false, true, 0, 0, 0, {}},
        // random orders
        OrderCase{"RANDOM", 4, true, false, 1, 1, 4, {1, 2, 3, 4}},
        OrderCase{"RANDOM 3-6", 10, true, false, 1, 3, 6, {3, 4, 5, 6}},
        OrderCase{"RANDOM 5-5", 10, true, false, 1, 5, 5, {5}},
        OrderCase{"RANDOM 6-3", 10, true, false, 1, 3, 6, {3, 4, 5, 6}},
        OrderCase{"RANDOM 2-20", 10, false, true, 0, 0, 0, {}}, OrderCase{"RANDOM", 0, false, true, 0, 0, 0, {}},
        // explicit lists: duplicates kept, text order kept
        OrderCase{"2 9 4", 10, true, false, 2, 2, 9, {2, 9, 4}}, OrderCase{"3 3 1", 5, true, false, 2, 1, 3, {3, 3, 1}},
        OrderCase{"2 12", 10, false, true, 0, 0, 0, {}}, OrderCase{"x 2", 10, true, false, 2, 0, 2, {2}},
        // nothing
        OrderCase{"", 10, false, false, 0, 0, 0, {}}),
    // The text and the number of trials, in the letters a test's name takes:
    // "RANDOM 3-6" of 10 trials is RANDOM_3to6_Of10.
    [](const ::testing::TestParamInfo<OrderCase>& info) {
        std::string name;
        for (const char* p = info.param.spec; *p; ++p) {
            if (*p == '-')
                name += "to";
            else if (*p == ' ')
                name += '_';
            else if (std::isalnum(static_cast<unsigned char>(*p)))
                name += *p;
        }
        // An empty text gives the name Nothing_Of10.
        return (name.empty() ? std::string("Nothing") : name) + "_Of" + std::to_string(info.param.trials);
    });

TEST(DataListOrder, NullTextIsRefusedLikeAnEmptyOne) {
    DataListOrder order;
    EXPECT_FALSE(order.Set(nullptr, 10));
    EXPECT_FALSE(order.IsOutOfRange());
    EXPECT_EQ(order.GetCount(), 0);
}

TEST(DataListOrder, RandomOrderIsTheSameForTheSameSeed) {
    // The generator's sequence is fixed by its constants, so a seeded run
    // draws these orders on every machine.
    platform::SRand(12345);
    DataListOrder order;
    ASSERT_TRUE(order.Set("RANDOM", 10));
    EXPECT_EQ(Numbers(order), (std::vector<int>{10, 9, 1, 8, 4, 2, 5, 7, 6, 3}));

    platform::SRand(20261212);
    ASSERT_TRUE(order.Set("RANDOM 3-6", 10));
    EXPECT_EQ(Numbers(order), (std::vector<int>{6, 5, 4, 3}));
}

TEST(DataListOrder, SecondSetStartsAfresh) {
    DataListOrder order;
    // The refused text sets the out-of-range flag; the next accepted Set clears it and replaces
    // the list.
    ASSERT_FALSE(order.Set("1-20", 10));
    ASSERT_TRUE(order.IsOutOfRange());
    ASSERT_TRUE(order.Set("2 3", 10));
    EXPECT_FALSE(order.IsOutOfRange());
    EXPECT_EQ(Numbers(order), (std::vector<int>{2, 3}));
    // Reset empties the list and the text and puts the kind back to KIND_NONE.
    order.Reset();
    EXPECT_EQ(order.GetKind(), DataListOrder::KIND_NONE);
    EXPECT_EQ(order.GetCount(), 0);
    EXPECT_EQ(order.GetSpec(), "");
}

TEST(DataListOrder, OutsideIndexReadsZero) {
    DataListOrder order;
    ASSERT_TRUE(order.Set("1-3", 3));
    // Indices outside the list read 0, which no range produces, since ranges start at 1.
    EXPECT_EQ(order.GetAt(-1), 0);
    EXPECT_EQ(order.GetAt(3), 0);
}

TEST(DataListOrder, BuildersFromNumbers) {
    DataListOrder order;
    // The builders take the last number before the first: SetSequence(4, 0) writes " 0-4" and
    // lists 1 to 4, with 0 raised to 1. SetSequence(3, 3) is refused, unlike the text "7-7".
    EXPECT_FALSE(order.SetSequence(3, 3));
    ASSERT_TRUE(order.SetSequence(4, 0));
    EXPECT_EQ(order.GetSpec(), " 0-4");
    EXPECT_EQ(Numbers(order), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(order.GetFirst(), 1);
    // Building from numbers leaves the kind at KIND_NONE.
    EXPECT_EQ(order.GetKind(), DataListOrder::KIND_NONE);

    ASSERT_TRUE(order.SetRandom(5, 5));
    EXPECT_EQ(order.GetSpec(), "RANDOM 5-5");
    EXPECT_EQ(Numbers(order), (std::vector<int>{5}));
    // A first number above the last is refused here, not swapped as Set swaps "RANDOM 6-3".
    EXPECT_FALSE(order.SetRandom(2, 5));

    platform::SRand(3);
    ASSERT_TRUE(order.SetRandomList(4, 1));
    std::vector<int> drawn = Numbers(order);
    EXPECT_EQ(Sorted(drawn), (std::vector<int>{1, 2, 3, 4}));
    std::string text;
    for (int n : drawn) text += std::to_string(n) + " ";
    // The text of a random list is each drawn number followed by a space.
    EXPECT_EQ(order.GetSpec(), text);

    EXPECT_FALSE(order.SetList(""));
    // The 0 is left out of the list but still stands as the first number.
    ASSERT_TRUE(order.SetList("7 0 30"));
    EXPECT_EQ(Numbers(order), (std::vector<int>{7, 30}));  // bounds not checked
    EXPECT_EQ(order.GetFirst(), 0);
    EXPECT_EQ(order.GetLast(), 30);
}

TEST(DataListOrder, CopyKeepsListBoundsAndTextButNotKind) {
    DataListOrder source;
    ASSERT_TRUE(source.Set("2 9 4", 10));
    DataListOrder copy(source);
    EXPECT_EQ(Numbers(copy), (std::vector<int>{2, 9, 4}));
    EXPECT_EQ(copy.GetSpec(), "2 9 4");
    EXPECT_EQ(copy.GetFirst(), 2);
    EXPECT_EQ(copy.GetLast(), 9);
    // A copy takes the list, the text and the bounds, while its kind starts at KIND_NONE.
    EXPECT_EQ(copy.GetKind(), DataListOrder::KIND_NONE);
}

}  // namespace
