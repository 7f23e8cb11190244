/*
 * Tests the trial-order key, which turns a value made of bracketed blocks into a list of trial
 * numbers bounded by a row count. Read takes the file, section, key name, level and row count, and
 * returns 1 on success, -1 on a bad value and 0 when the key is missing. A block is a list, a
 * range written in either direction, or RANDOM with or without a range, and blocks expand in the
 * order written. Builders such as SetSequence, SetRandom and SetList set the value and the order
 * together, while GetDefinition and GetBlock describe blocks back. Random parts are compared only
 * after sorting.
 */
#include "ScriptKeyTrialOrder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ScriptLogCapture.h"

namespace {

using ScriptKeyTrialOrderTest = ScriptLogCapture;

// Sorting lets a random block be compared whatever order it was shuffled into.
std::vector<int> Sorted(std::vector<int> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// The range is inclusive at both ends: Range(5, 10) gives 5, 6, 7, 8, 9, 10.
std::vector<int> Range(int first, int last) {
    std::vector<int> v;
    for (int n = first; n <= last; ++n) v.push_back(n);
    return v;
}

TEST_F(ScriptKeyTrialOrderTest, BlocksExpandInOrderAndAreLogged) {
    // The row count of 10 matches the highest trial named, so both blocks are accepted.
    std::string file = Script("order.spt", "[S]\nTRIAL_ORDER=<1-4><RANDOM 5-10>\n");
    ScriptKeyTrialOrder key;
    TakeLog();
    ASSERT_EQ(key.Read(file.c_str(), "S", "TRIAL_ORDER", 0, 10), 1);
    ASSERT_EQ(key.GetOrderCount(), 10);
    const std::vector<int>& order = key.GetOrder();
    // The sequential block keeps its place and order; only the random block's six members are
    // sorted before the comparison.
    EXPECT_EQ(std::vector<int>(order.begin(), order.begin() + 4), Range(1, 4));
    EXPECT_EQ(Sorted(std::vector<int>(order.begin() + 4, order.end())), Range(5, 10));

    std::string log = TakeLog();
    // Only the start of the log is fixed. The final count line lists the shuffled trials after 1 2
    // 3 4, so the log is compared up to that point and then only checked to end in CR LF.
    const std::string expectedStart =
        Line("\t@IDS_TRIAL_ORDER@ : <1-4><RANDOM 5-10>") +
        Line(
            "\t\t@IDS_BLOCK@ n\xB0"
            "1 : <1-4>") +
        Line("\t\t\t@IDS_TRIAL_COUNT@ : 4 | @IDS_TRIAL_ORDER_SEQUENTIAL@ (min=1, max=4)") +
        Line(
            "\t\t@IDS_BLOCK@ n\xB0"
            "2 : <RANDOM 5-10>") +
        Line("\t\t\t@IDS_TRIAL_COUNT@ : 6 | @IDS_TRIAL_ORDER_RANDOM@ (min=5, max=10)") +
        "\t\t@IDS_TRIAL_COUNT@ : 10 => 1 2 3 4 ";
    EXPECT_EQ(log.substr(0, expectedStart.size()), expectedStart);
    EXPECT_EQ(log.substr(log.size() - 2), "\r\n");
}

TEST_F(ScriptKeyTrialOrderTest, ValuesGiveTheirOrders) {
    struct Case {
        const char* value;
        int rows;
        int result;
        std::vector<int> sorted;  // the order, sorted
        bool keepsOrder;          // the order is exactly `sorted` unsorted
        std::vector<int> exact;
    };
    // rows is the row count passed to Read. A range written high to low still expands upward, so
    // <6-3> gives 3 4 5 6. A trial above rows fails the read: <1-5><8-12> keeps the in-range block
    // 1 to 5, but <2 12> leaves the order empty. A bare value without brackets, a RANDOM range
    // past rows, and blocks naming no trial all give -1. <RANDOM> alone covers 1 to rows.
    const Case cases[] = {
        {"<4 2 9><4>", 10, 1, {}, true, {4, 2, 9, 4}},
        {"<RANDOM 5-5>", 10, 1, {}, true, {5}},
        {"<RANDOM>", 6, 1, Range(1, 6), false, {}},
        {"<6-3>", 10, 1, {}, true, {3, 4, 5, 6}},
        {"<1-5><8-12>", 10, -1, {}, true, {1, 2, 3, 4, 5}},
        {"<2 12>", 10, -1, {}, true, {}},
        {"<RANDOM 2-20>", 10, -1, {}, true, {}},
        {"1-20", 10, -1, {}, true, {}},
        // Blocks that name no trial: a run of them would have nothing to run.
        {"<abc>", 10, -1, {}, true, {}},
        {"<first second>", 10, -1, {}, true, {}},
        {"<0>", 10, -1, {}, true, {}},
        {"<1-3><abc>", 10, -1, {}, true, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        std::string file = Script("order.spt", std::string("[S]\nTRIAL_ORDER=") + c.value + "\n");
        ScriptKeyTrialOrder key;
        EXPECT_EQ(key.Read(file.c_str(), "S", "TRIAL_ORDER", 0, c.rows), c.result);
        // keepsOrder chooses between an exact comparison with exact and a sorted comparison with
        // sorted.
        if (c.keepsOrder)
            EXPECT_EQ(key.GetOrder(), c.exact);
        else
            EXPECT_EQ(Sorted(key.GetOrder()), c.sorted);
    }
}

TEST_F(ScriptKeyTrialOrderTest, ErrorsAreLogged) {
    ScriptKeyTrialOrder key;
    // Key B shows an out-of-range block logged as ignored while the in-range block is still
    // counted.
    std::string file = Script("order.spt", "[S]\nTRIAL_ORDER=1-20\nB=<1-5><8-12>\n");
    TakeLog();
    EXPECT_EQ(key.Read(file.c_str(), "S", "TRIAL_ORDER", 0, 10), -1);
    // A value with no block at all is reported as a wrong parameter count of 0.
    EXPECT_EQ(TakeLog(), Err("!! TRIAL_ORDER : @IDS_INCORRECT_NUM_PARAM@ (0) !!"));

    EXPECT_EQ(key.Read(file.c_str(), "S", "B", 0, 10), -1);
    std::string log = TakeLog();
    // Both the warning for trials above 10 and the count line for the five kept trials must
    // appear, wherever they fall in the log.
    EXPECT_NE(log.find(Err("!! @IDS_TRIAL@>10  @IDS_IGNORED@!!")), std::string::npos) << log;
    EXPECT_NE(log.find(Line("\t@IDS_TRIAL_COUNT@ : 5 => 1 2 3 4 5 ")), std::string::npos) << log;

    // A block without a trial is named with the key.
    file = Script("words.spt", "[S]\nTRIAL_ORDER=<first second>\n");
    // Words in place of numbers leave the block with no trial; the log names the key and the block
    // text with a count of 0.
    EXPECT_EQ(key.Read(file.c_str(), "S", "TRIAL_ORDER", 0, 10), -1);
    log = TakeLog();
    EXPECT_NE(log.find(Err("!! TRIAL_ORDER <first second> : @IDS_TRIAL_COUNT@ = 0 !!")), std::string::npos) << log;

    // Missing: a required key says so, an optional one is silent.
    EXPECT_EQ(key.Read(file.c_str(), "S", "TRAINING_ORDER", 0, 10), 0);
    EXPECT_EQ(TakeLog(), Err("!! @IDS_KEY@ TRAINING_ORDER @IDS_MISSING@ !!"));
    EXPECT_EQ(key.Read(file.c_str(), "S", "TRAINING_ORDER", KEY_OPTIONAL, 10), 0);
    EXPECT_EQ(TakeLog(), "");
}

TEST_F(ScriptKeyTrialOrderTest, ReadingAgainStartsFromAnEmptyOrder) {
    std::string file = Script("order.spt", "[S]\nA=<1-3>\nB=<7>\n");
    ScriptKeyTrialOrder key;
    // The second read replaces the order rather than appending to it: only 7 remains, and
    // GetOrderAt past the end gives 0.
    ASSERT_EQ(key.Read(file.c_str(), "S", "A", 0, 10), 1);
    ASSERT_EQ(key.Read(file.c_str(), "S", "B", 0, 10), 1);
    EXPECT_EQ(key.GetOrder(), std::vector<int>{7});
    EXPECT_EQ(key.GetOrderAt(1), 0);
}

TEST_F(ScriptKeyTrialOrderTest, BuildersSetValueOrderAndDefinition) {
    std::string text;
    int first = 0, last = 0;

    ScriptKeyTrialOrder key;
    // A fresh key describes itself as RANDOM, with first and last both -1.
    key.GetDefinition(text, &first, &last);
    EXPECT_EQ(text, "RANDOM");
    EXPECT_EQ(first, -1);
    EXPECT_EQ(last, -1);

    // SetSequence and SetRandom take the last trial first and then the first trial, so (20, 1)
    // means trials 1 to 20. A sequential definition is described by a single blank.
    key.SetSequence(20, 1);
    EXPECT_EQ(key.GetValue(), "<1-20>");
    EXPECT_EQ(key.GetOrder(), Range(1, 20));
    key.GetDefinition(text, &first, &last);
    EXPECT_EQ(text, " ");
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 20);

    key.SetRandom(20, 1);
    EXPECT_EQ(key.GetValue(), "<RANDOM 1-20>");
    EXPECT_EQ(Sorted(key.GetOrder()), Range(1, 20));
    key.GetDefinition(text, &first, &last);
    EXPECT_EQ(text, "RANDOM");

    // A list's definition is its own text, and first and last are its smallest and largest numbers
    // rather than its first and last entries: "7 3 5" gives 3 and 7.
    key.SetList("7 3 5");
    EXPECT_EQ(key.GetValue(), "<7 3 5>");
    EXPECT_EQ(key.GetOrder(), (std::vector<int>{7, 3, 5}));
    key.GetDefinition(text, &first, &last);
    EXPECT_EQ(text, "7 3 5");
    EXPECT_EQ(first, 3);
    EXPECT_EQ(last, 7);

    key.SetList("5");
    key.GetDefinition(text, &first, &last);
    EXPECT_EQ(first, 5);
    EXPECT_EQ(last, 5);

    // SetRandomList(6, 2) orders trials 2 to 6 at random, and its definition text is the key's
    // single parameter.
    key.SetRandomList(6, 2);
    EXPECT_EQ(Sorted(key.GetOrder()), Range(2, 6));
    key.GetDefinition(text, &first, &last);
    EXPECT_EQ(text, key.GetParam(0));
    EXPECT_EQ(key.GetParamCount(), 1);
}

TEST_F(ScriptKeyTrialOrderTest, AssignmentDescribesTheFirstBlock) {
    struct Case {
        const char* value;
        const char* definition;
        int first, last;
    };
    // Only the first block is described. After a read, a RANDOM block without a range reports 0
    // for both bounds, unlike the -1 a fresh key gives.
    const Case cases[] = {
        {"<RANDOM 3-8>", "RANDOM", 3, 8}, {"<RANDOM>", "RANDOM", 0, 0},
        {"<4 2 9>", "4 2 9", 2, 9},       {"<2-6>", " ", 2, 6},
        {"<2-6><RANDOM 7-9>", " ", 2, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        std::string file = Script("order.spt", std::string("[S]\nTRIAL_ORDER=") + c.value + "\n");
        ScriptKeyTrialOrder source;
        ASSERT_EQ(source.Read(file.c_str(), "S", "TRIAL_ORDER", 0, 10), 1);
        ScriptKeyTrialOrder copy;
        copy = source;
        std::string text;
        int first = 0, last = 0;
        copy.GetDefinition(text, &first, &last);
        EXPECT_EQ(text, c.definition);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(last, c.last);
        EXPECT_EQ(copy.GetOrder(), source.GetOrder());
        EXPECT_EQ(copy.GetValue(), source.GetValue());
        // The copy constructor must carry the definition as well, not only assignment.
        ScriptKeyTrialOrder constructed(source);
        constructed.GetDefinition(text, &first, &last);
        EXPECT_EQ(text, c.definition);
    }
}

TEST_F(ScriptKeyTrialOrderTest, WriteNeedsAnOrder) {
    std::string file = m_dir.file("out.spt");
    ScriptKeyTrialOrder key;
    // With no order set, WriteKey fails and leaves nothing in the file.
    EXPECT_FALSE(key.WriteKey(file.c_str(), "S", "TRIAL_ORDER"));
    EXPECT_EQ(testsupport::ReadAll(file), "");
    key.SetList("3 1 2");
    EXPECT_TRUE(key.WriteKey(file.c_str(), "S", "TRIAL_ORDER"));
    // Clears the cache so the value is read back from disk.
    platform::IniFile::ClearCache();
    EXPECT_EQ(platform::IniFile::GetString(file, "S", "TRIAL_ORDER"), "<3 1 2>");
}

TEST_F(ScriptKeyTrialOrderTest, BlocksDecode) {
    ScriptKeyTrialOrder key;
    // GetBlock returns its outputs in the order list, random, last, first. A list block reports
    // its smallest and largest numbers, a bare RANDOM reports 0 as first, and an index past the
    // last block returns false.
    key.SetValue("<RANDOM 3-8><2-5><4 9 1><RANDOM>");
    std::string list;
    bool random = false;
    int first = 0, last = 0;
    ASSERT_TRUE(key.GetBlock(0, list, random, last, first));
    EXPECT_TRUE(random);
    EXPECT_EQ(first, 3);
    EXPECT_EQ(last, 8);
    ASSERT_TRUE(key.GetBlock(1, list, random, last, first));
    EXPECT_FALSE(random);
    EXPECT_EQ(first, 2);
    EXPECT_EQ(last, 5);
    ASSERT_TRUE(key.GetBlock(2, list, random, last, first));
    EXPECT_EQ(list, "4 9 1");
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 9);
    ASSERT_TRUE(key.GetBlock(3, list, random, last, first));
    EXPECT_TRUE(random);
    EXPECT_EQ(first, 0);
    EXPECT_FALSE(key.GetBlock(4, list, random, last, first));
}

}  // namespace
