// The "$" variables of the response line and the evaluation behind them.
#include <gtest/gtest.h>

#include "TestEngine.h"

using namespace enginetest;

namespace {

// Three response items, as a runner whose trials ask several questions: the
// expected answers of items 0, 1 and 2 are "left", "b" and "c".
class ThreeItemEngine : public TestEngine {
protected:
    // Three items make indexed names such as $RESPONSE1 and $CORRECT2 resolve, and let one trial
    // carry up to three answers.
    int GetScriptResponseItemCount() override { return 3; }
    std::string GetCorrectResponse(int row, int item) override {
        // Item 0 goes to the base class's answer. Items 1 and 2 ignore the row and expect "b" and
        // "c" on every trial.
        if (item == 0) return TestEngine::GetCorrectResponse(row, item);
        return item == 1 ? "b" : "c";
    }
};

// One trial's input: answers[i] goes to item i, and an empty string leaves that item unanswered. A
// reaction time of 0 expands $RTIME to "n.a.".
struct Trial {
    std::vector<std::string> answers;
    unsigned int reactionTime = 0;
};

// Runs test trial `index` with the answers, as the runner's EndTrial would
// before it writes the line.
void Answer(EngineBase& engine, int index, const Trial& trial, bool training = false) {
    // Beginning the trial clears the previous answers and reaction time, so only what this call
    // sets is evaluated.
    ASSERT_EQ(engine.BeginTrial(index, training), 0);
    // An answer past the engine's item count is refused by SetResponse (it returns false) and is
    // dropped without notice.
    for (size_t i = 0; i < trial.answers.size(); ++i) engine.SetResponse(trial.answers[i].c_str(), static_cast<int>(i));
    engine.SetReactionTime(trial.reactionTime);
    // The status is stored before any expansion, because $RESP_STATUS and $ERROR read it. The
    // training flag is passed through so that a training trial leaves the scores alone.
    engine.SetTrialStatus(engine.EvaluateResponses(training));
}

class EngineVariables : public ::testing::Test {
protected:
    void Prepare(EngineBase& engine) {
        // The response format hardly matters here: the tests expand single fields with
        // ExpandResponseVariable rather than reading a written line.
        std::string script = box.WriteScript("words.spt", SmallScript("<$TRIAL>"));
        box.Configure(engine, script);
        // Configure refuses overwriting, so an earlier response file would make PrepareRun ask
        // about it; removing the file first makes every preparation alike.
        box.RemoveResponseFile(engine);
        ASSERT_TRUE(engine.PrepareRun(true)) << box.LogText();
    }
    EngineSandbox box;
};

}  // namespace

// Names match without regard to case, and an unknown name or plain text comes back verbatim. With
// a single item, $RESPONSE0 and $RESPONSE1 are not names either. $RESP_BLOC_SCORE at position 1,
// answered "left" against "right", gives 0 of 1 = "0 %".
TEST_F(EngineVariables, OneItemTable) {
    struct Case {
        const char* field;
        int position;  // test-order position: rows 1, 2, 3 expect left, right, left
        Trial trial;
        const char* value;
    } cases[] = {
        {"$SUBJECT", 0, {}, "AB12"},
        {"$subject", 0, {}, "AB12"},
        {"$Group", 0, {}, "1"},
        {"$TRIAL", 1, {}, "2"},
        {"$TITLE", 0, {}, "Lexical decision"},
        {"$PURPOSE", 0, {}, "Engine check"},
        {"$DATE_SCRIPT", 0, {}, "2021-03-01"},
        {"$VERSION", 0, {}, "2.1"},
        {"$TITLE_GROUP", 0, {}, "First group"},
        {"$FILESCRIPT", 0, {}, "words"},
        {"$DATE_SUBJECT", 0, {}, "2021-3-7 ; 9:5:3"},
        {"$RTIME", 0, {{"left"}, 0}, "n.a."},
        {"$RTIME", 0, {{"left"}, 437}, "437"},
        {"$RESPONSE", 0, {{""}, 0}, "xxx"},
        {"$Response", 0, {{"left"}, 300}, "left"},
        {"$RESPONSE0", 0, {{"left"}, 300}, "$RESPONSE0"},
        {"$RESPONSE1", 0, {{"left"}, 300}, "$RESPONSE1"},
        {"$CORRECT", 1, {}, "right"},
        {"$RESP_STATUS", 0, {{"left"}, 300}, "ok"},
        {"$RESP_STATUS", 1, {{"left"}, 300}, "err"},
        {"$ERROR", 1, {{"left"}, 300}, "err"},
        {"$error", 0, {{""}, 0}, "xxx"},
        {"$RESP_ITEM_SCORE", 0, {{""}, 0}, "na"},
        {"$RESP_ITEM_SCORE", 0, {{"left"}, 300}, "100 %"},
        {"$RESP_BLOC_SCORE", 0, {{"left"}, 300}, "100 %"},
        {"$RESP_BLOC_SCORE", 1, {{"left"}, 300}, "0 %"},
        {"$RESP_BLOC_SCORE", 0, {{""}, 0}, "na"},
        {"$NO_SUCH_NAME", 0, {}, "$NO_SUCH_NAME"},
        {"plain text", 0, {}, "plain text"},
    };
    // A fresh engine per case keeps scores from earlier cases out of the $RESP_*_SCORE rows.
    for (const auto& c : cases) {
        TestEngine engine;
        Prepare(engine);
        Answer(engine, c.position, c.trial);
        EXPECT_EQ(engine.ExpandResponseVariable(c.field), c.value) << c.field << " at " << c.position;
    }
}

// The item score is the share of evaluated test trials answered right, counted over every trial
// since preparation or the last ResetScores.
TEST_F(EngineVariables, ItemScoreCountsEvaluatedTestTrialsOnly) {
    TestEngine engine;
    Prepare(engine);
    // A correct training trial changes nothing.
    Answer(engine, 0, {{"right"}, 200}, true);
    // Training position 0 is row 4, whose expected "left right" accepts "right", so the status is
    // 1 (right).
    EXPECT_EQ(engine.GetTrialStatus(), 1);
    EXPECT_EQ(engine.ExpandResponseVariable("$RESP_ITEM_SCORE"), "na");
    // Test: correct, wrong, no answer (not counted), correct: 2 of 3.
    Answer(engine, 0, {{"left"}, 200});
    // Row 2 expects "right", so "left" is wrong: 1 of 2 = 50 %.
    Answer(engine, 1, {{"left"}, 200});
    EXPECT_EQ(engine.ExpandResponseVariable("$RESP_ITEM_SCORE"), "50 %");
    Answer(engine, 2, {{""}, 0});
    // An unanswered trial is not evaluated and leaves the score at 1 of 2.
    EXPECT_EQ(engine.ExpandResponseVariable("$RESP_ITEM_SCORE"), "50 %");
    Answer(engine, 2, {{"left"}, 200});
    // 2 of 3 = 66.7 %, rounded to 67 %.
    EXPECT_EQ(engine.ExpandResponseVariable("$RESP_ITEM_SCORE"), "67 %");
    // ResetScores returns 1 here and empties the counts, so the score is back to "na".
    EXPECT_EQ(engine.ResetScores(), 1);
    EXPECT_EQ(engine.ExpandResponseVariable("$RESP_ITEM_SCORE"), "na");
}

TEST_F(EngineVariables, IndexedNamesWithSeveralItems) {
    ThreeItemEngine engine;
    Prepare(engine);
    ASSERT_EQ(engine.GetResponseItemCount(), 3);
    // Item 0 right, item 1 wrong, item 2 without answer.
    Answer(engine, 0, {{"left", "x", ""}, 250});
    EXPECT_EQ(engine.GetTrialStatus(), 0) << "an unanswered item makes the trial unanswered";
    struct Case {
        const char* field;
        const char* value;
    } cases[] = {
        {"$RESPONSE", "left"},
        {"$RESPONSE1", "x"},
        {"$RESPONSE2", "xxx"},
        {"$response 1", "x"},
        {"$RESPONSE3", "$RESPONSE3"},
        {"$RESPONSE-1", "$RESPONSE-1"},
        {"$CORRECT1", "b"},
        {"$CORRECT2", "c"},
        {"$RESP_STATUS1", "err"},
        {"$ERROR2", "xxx"},
        {"$RESP_ITEM_SCORE1", "0 %"},
        {"$RESP_ITEM_SCORE2", "na"},
        {"$RESP_BLOC_SCORE", "100 %"},
        {"$RESP_BLOC_SCORE1", "0 %"},
        {"$RESP_BLOC_SCORE1-2", "0 %"},
        {"$RESP_BLOC_SCORE2", "na"},
        // 3 is accepted by the list reader but names no item: left out.
        {"$RESP_BLOC_SCORE1 3", "0 %"},
    };
    // Item 0 answers to the bare name, indices 1 and 2 name the others, and 3 and -1 stay
    // verbatim. "$response 1" shows that case and a space before the index are both accepted.
    // $RESP_ITEM_SCORE counts across trials. $RESP_BLOC_SCORE counts only the current trial's
    // listed items and leaves out unanswered ones, so 1-2 is item 1 wrong plus item 2 unanswered:
    // 0 of 1 = 0 %.
    for (const auto& c : cases) EXPECT_EQ(engine.ExpandResponseVariable(c.field), c.value) << c.field;

    // Both right: a block of two scores 100 %, and the multi-item trial is
    // never "correct" as a whole.
    Answer(engine, 0, {{"left", "b", "c"}, 250});
    // The status is 2, not 1, even with every item right; CompareResponse also gives 2 when
    // nothing is expected.
    EXPECT_EQ(engine.GetTrialStatus(), 2);
    // Block 1-2 covers only this trial: both items right, 2 of 2.
    EXPECT_EQ(engine.ExpandResponseVariable("$RESP_BLOC_SCORE1-2"), "100 %");
    // Item 1 across both trials is wrong once and right once: 1 of 2.
    EXPECT_EQ(engine.ExpandResponseVariable("$RESP_ITEM_SCORE1"), "50 %");
}

TEST(EngineEvaluation, CompareResponse) {
    struct Case {
        const char* answer;
        const char* expected;
        int status;
    } cases[] = {
        {"", "", 2},
        {"left", "", 2},
        {"", "left", 0},
        {"left", "left", 1},
        {"Left", "left", -1},
        {"right", "left right", 1},
        {"Right", "left right", -1},
        {"left right", "left right", 1},
        {"eft", "left right", -1},
        {"left", "left  right", 1},
        {"right", "left  right", 1},
        {"lef", "left", -1},
    };
    for (const auto& c : cases) {
        // CompareResponse is case-sensitive and matches whole words only. Spaces in the expected
        // text separate accepted answers, runs of spaces included, and the whole expected text
        // matches too. An empty expected text gives 2 whatever was answered, an empty answer gives
        // 0, and a mismatch gives -1.
        EXPECT_EQ(EngineBase::CompareResponse(c.answer, c.expected), c.status)
            << "'" << c.answer << "' against '" << c.expected << "'";
    }
}

TEST(EngineEvaluation, FormatScore) {
    struct Case {
        unsigned correct, evaluated;
        const char* text;
    } cases[] = {
        {0, 0, "na"}, {2, 3, "67 %"}, {1, 3, "33 %"}, {1, 2, "50 %"}, {1, 8, "13 %"}, {0, 5, "0 %"}, {7, 7, "100 %"},
    };
    // Percentages round half up: 1 of 8 = 12.5 gives 13, and 2 of 3 = 66.7 gives 67. Nothing
    // evaluated gives "na" instead of dividing by zero.
    for (const auto& c : cases) EXPECT_EQ(EngineBase::FormatScore(c.correct, c.evaluated), c.text);
}

TEST_F(EngineVariables, AnswersAreCutAndCheckedByItem) {
    TestEngine engine;
    Prepare(engine);
    ASSERT_EQ(engine.BeginTrial(0, false), 0);
    // An over-long answer is still accepted but is cut to its first 254 characters.
    EXPECT_TRUE(engine.SetResponse(std::string(300, 'a').c_str(), 0));
    EXPECT_EQ(engine.GetResponse(0), std::string(254, 'a'));
    // With one item, neither item 1 nor -1 exists: both are refused and store nothing.
    EXPECT_FALSE(engine.SetResponse("x", 1));
    EXPECT_FALSE(engine.SetResponse("x", -1));
    EXPECT_EQ(engine.GetResponse(1), "");
    // The next trial starts without answer.
    ASSERT_EQ(engine.BeginTrial(1, false), 0);
    // BeginTrial clears the previous trial's answer and reaction time.
    EXPECT_EQ(engine.GetResponse(0), "");
    EXPECT_EQ(engine.GetReactionTime(), 0u);
}
