/*
 * Checks TrialOrderChoice, which holds the trial-order page's choices for a script with a given
 * number of trial rows. Load fills block, sequence, min, max and list from a key's definition, and
 * Check refuses bad combinations in a fixed order. Write puts the choices back into a
 * ScriptKeyTrialOrder, while the Choose calls and DrawRandomList act as the page's radios and
 * random button. The tests round-trip values through a key, feed hand-set choices to Check, and
 * check random draws as permutations of the block.
 */
#include "TrialOrderChoice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "DataRandom.h"
#include "ScriptKeyTrialOrder.h"

namespace {

// What the page shows for a value read from a script of `trials` rows, and
// what it writes back when Next is pressed without a change.
struct LoadCase {
    const char* value;
    int block;
    int sequence;
    int min;
    int max;
    // Trial numbers as the page shows them for a predefined order, empty otherwise.
    const char* list;
    // The value Write gives back when nothing is changed.
    const char* written;
};

TEST(TrialOrderChoice, LoadsTheFirstBlockAndWritesItBack) {
    using C = TrialOrderChoice;
    // With 20 rows, a range covering 1 to 20 counts as all trials, so <RANDOM 1-20> is written
    // back as <RANDOM>. A predefined list shows its lowest and highest numbers as min and max, as
    // 3 and 8 for <5 3 8>.
    const LoadCase cases[] = {
        {"<RANDOM>", C::kAllTrials, C::kRandom, 1, 20, "", "<RANDOM>"},
        {"", C::kAllTrials, C::kRandom, -1, -1, "", "<RANDOM>"},  // no block
        {"<RANDOM 5-12>", C::kSelection, C::kRandom, 5, 12, "", "<RANDOM 5-12>"},
        {"<RANDOM 1-20>", C::kAllTrials, C::kRandom, 1, 20, "", "<RANDOM>"},
        {"<1-20>", C::kAllTrials, C::kNormal, 1, 20, "", "<1-20>"},
        {"<3-12>", C::kSelection, C::kNormal, 3, 12, "", "<3-12>"},
        {"<5 3 8>", C::kSelection, C::kPredefined, 3, 8, "5 3 8", "<5 3 8>"},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.value);
        ScriptKeyTrialOrder key;
        // An empty value leaves the key as constructed: it loads with both bounds -1 yet is still
        // written as <RANDOM>.
        if (*c.value) {
            key.SetValue(c.value);
            ScriptKeyTrialOrder copy;
            copy = key;  // derives what the page shows
            key = copy;
        }
        std::string definition;
        int first = 0, last = 0;
        key.GetDefinition(definition, &first, &last);
        TrialOrderChoice choice(20);
        choice.Load(definition, first, last);
        EXPECT_EQ(choice.block, c.block);
        EXPECT_EQ(choice.sequence, c.sequence);
        EXPECT_EQ(choice.min, c.min);
        EXPECT_EQ(choice.max, c.max);
        EXPECT_EQ(choice.list, c.list);
        // Every loaded value passes Check without a change.
        EXPECT_EQ(choice.Check(), TrialOrderChoice::Refusal::None);
        choice.Write(key);
        EXPECT_EQ(key.GetValue(), c.written);
    }
}

struct CheckCase {
    const char* what;
    int trials;
    int min;
    int max;
    int sequence;
    const char* list;
    TrialOrderChoice::Refusal refusal;
};

TEST(TrialOrderChoice, NextChecksInTheirOrder) {
    using R = TrialOrderChoice::Refusal;
    // Each case breaks one rule. With one trial row the bounds 1-1 are refused as CaptureData,
    // which Check tries before MinNotBelowMax.
    const CheckCase cases[] = {
        {"one trial row", 1, 1, 1, TrialOrderChoice::kRandom, "", R::CaptureData},
        {"first equals last", 20, 7, 7, TrialOrderChoice::kNormal, "", R::MinNotBelowMax},
        {"last beyond the rows", 20, 3, 21, TrialOrderChoice::kNormal, "", R::MaxOutside},
        {"first below 1", 20, 0, 5, TrialOrderChoice::kNormal, "", R::MinOutside},
        {"a listed number beyond", 20, 3, 8, TrialOrderChoice::kPredefined, "5 21", R::ListAboveCount},
        {"0 and a word pass", 20, 3, 8, TrialOrderChoice::kPredefined, "5 0 x 3  ", R::None},
        {"unset bounds are all trials", 20, -1, -1, TrialOrderChoice::kNormal, "", R::None},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.what);
        TrialOrderChoice choice(c.trials);
        choice.block = TrialOrderChoice::kSelection;
        choice.min = c.min;
        choice.max = c.max;
        choice.sequence = c.sequence;
        choice.list = c.list;
        EXPECT_EQ(choice.Check(), c.refusal);
    }
    TrialOrderChoice choice(20);
    choice.sequence = TrialOrderChoice::kPredefined;
    choice.min = 3;
    choice.max = 8;
    // A passing Check also trims trailing blanks from the list.
    choice.list = "5 3 8   ";
    ASSERT_EQ(choice.Check(), R::None);
    EXPECT_EQ(choice.list, "5 3 8");
}

// A value the runner accepts that shows as a single trial (the example's
// TRAINING_ORDER=<5>, or <7-7>) passes Next unchanged and stays as it was;
// the same bounds chosen by the user are still refused.
// The choices the page shows for a value, the key as the page holds it.
TrialOrderChoice LoadValue(ScriptKeyTrialOrder& key, const char* value) {
    // The same load path as the first test, always with 20 trial rows.
    key.SetValue(value);
    ScriptKeyTrialOrder copy;
    copy = key;  // derives what the page shows
    key = copy;
    std::string definition;
    int first = 0, last = 0;
    key.GetDefinition(definition, &first, &last);
    TrialOrderChoice choice(20);
    choice.Load(definition, first, last);
    return choice;
}

TEST(TrialOrderChoice, ASingleTrialLoadedFromTheScriptPassesUnchanged) {
    using R = TrialOrderChoice::Refusal;
    for (const char* value : {"<5>", "<7-7>", "<RANDOM 4-4>"}) {
        SCOPED_TRACE(value);
        ScriptKeyTrialOrder key;
        TrialOrderChoice choice = LoadValue(key, value);
        // Each of these values loads with min equal to max, the very pair that Check refuses when
        // the user types it.
        ASSERT_EQ(choice.min, choice.max);
        EXPECT_EQ(choice.Check(), R::None);
        choice.Write(key);
        EXPECT_EQ(key.GetValue(), value);

        // The user picks a block again and types the same bound twice.
        ASSERT_TRUE(choice.ChooseSelection());
        // Once a radio has been chosen again, equal bounds are refused even though the loaded ones
        // passed.
        choice.min = choice.max = 7;
        EXPECT_EQ(choice.Check(), R::MinNotBelowMax);
    }
    // Loaded unchanged but beyond the rows: still refused.
    ScriptKeyTrialOrder key;
    // <25> lies beyond the 20 rows, so an unchanged load does not spare it the MaxOutside check.
    TrialOrderChoice choice = LoadValue(key, "<25>");
    EXPECT_EQ(choice.Check(), R::MaxOutside);
}

// Reads the blank-separated numbers of a drawn list and sorts them so the result can be compared
// with Range.
std::vector<int> Numbers(const std::string& list) {
    std::vector<int> numbers;
    std::istringstream in(list);
    for (int n; in >> n;) numbers.push_back(n);
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

// Every number from first to last inclusive, in order.
std::vector<int> Range(int first, int last) {
    std::vector<int> numbers;
    for (int n = first; n <= last; ++n) numbers.push_back(n);
    return numbers;
}

TEST(TrialOrderChoice, RandomButtonDrawsAPermutationOfTheBlock) {
    DataRandom random;
    const char* message = nullptr;
    TrialOrderChoice choice(20);
    // All trials are 1 to 20, also when Min held another number before.
    choice.Load(" ", 7, 7);
    ASSERT_EQ(choice.block, TrialOrderChoice::kAllTrials);
    ASSERT_TRUE(choice.DrawRandomList(random, &message));
    // Sorted equal to 1..20 means each trial appears exactly once.
    EXPECT_EQ(Numbers(choice.list), Range(1, 20));
    choice.block = TrialOrderChoice::kSelection;
    choice.min = 5;
    choice.max = 12;
    ASSERT_TRUE(choice.DrawRandomList(random, &message));
    EXPECT_EQ(Numbers(choice.list), Range(5, 12));

    // With no block, the draw is refused with IDS_MSG7 and the sequence is reset to kNoSequence.
    choice.block = TrialOrderChoice::kNoBlock;
    EXPECT_FALSE(choice.DrawRandomList(random, &message));
    EXPECT_STREQ(message, "IDS_MSG7");
    EXPECT_EQ(choice.sequence, TrialOrderChoice::kNoSequence);
    // A single trial row is refused with IDS_MSG8, and the list it held is emptied.
    TrialOrderChoice one(1);
    one.list = "1";
    EXPECT_FALSE(one.DrawRandomList(random, &message));
    EXPECT_STREQ(message, "IDS_MSG8");
    EXPECT_EQ(one.list, "");
}

TEST(TrialOrderChoice, RadiosWithoutTrialsOrBlock) {
    // With zero trial rows no radio can be chosen, so block and sequence stay unset.
    TrialOrderChoice none(0);
    EXPECT_FALSE(none.ChooseAllTrials());
    EXPECT_FALSE(none.ChooseSelection());
    EXPECT_EQ(none.block, TrialOrderChoice::kNoBlock);
    EXPECT_FALSE(none.ChooseSequence(TrialOrderChoice::kRandom));
    EXPECT_EQ(none.sequence, TrialOrderChoice::kNoSequence);
    TrialOrderChoice choice(20);
    // ChooseSelection starts from the full range, 1 to the row count.
    ASSERT_TRUE(choice.ChooseSelection());
    EXPECT_EQ(choice.min, 1);
    EXPECT_EQ(choice.max, 20);
    ASSERT_TRUE(choice.ChooseSequence(TrialOrderChoice::kNormal));
    // Raising only min gives <4-20>, a normal order over a selection being written as its range.
    choice.min = 4;
    ASSERT_EQ(choice.Check(), TrialOrderChoice::Refusal::None);
    ScriptKeyTrialOrder key;
    choice.Write(key);
    EXPECT_EQ(key.GetValue(), "<4-20>");
}

}  // namespace
