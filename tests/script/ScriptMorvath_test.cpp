/*
 * Tests ScriptMorvath, a script type whose events come from a TRIAL_TEMPLATE section and whose
 * groups define numbered response items. The first test reads each settings key's default level
 * through its setter, which returns the level it replaces, then checks that Reset puts those
 * defaults back. The other tests open PageScript files at group 1. They check which keys are
 * required and which are reported as unexpected. They also check how RESPONSE_ITEMn keys turn into
 * a correct answer per trial.
 */
#include "ScriptMorvath.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <string>
#include <utility>

#include "ScriptLogCapture.h"

namespace {

// A web-page script: one common group and group 1 with its response items.
std::string PageScript(const std::string& group) {
    // Trial 1 has word table and answer yes, trial 2 has chair and no; the caller's group keys go
    // between [SETTINGS_GROUP1] and [TRIAL_TEMPLATE].
    return "[INFORMATION]\n"
           "TITLE=Pages\n"
           "[TRIAL_DATA]\n"
           "FIELDS=<WORD><ANSWER>\n"
           "TRIAL1=<table><yes>\n"
           "TRIAL2=<chair><no>\n"
           "[SETTINGS_COMMON]\n"
           "TRIAL_ORDER=<1-2>\n"
           "RESPONSE_FORMAT=<$SUBJECT><$RESPONSE1>\n"
           "[SETTINGS_GROUP1]\n" +
           group +
           "[TRIAL_TEMPLATE]\n"
           "X10=SHOW_TEMPLATE<page.htm>\n";
}

class ScriptMorvathTest : public ScriptLogCapture {};

}  // namespace

TEST_F(ScriptMorvathTest, KeyLevelsAndTheTemplateSection) {
    ScriptMorvath script;
    EXPECT_EQ(script.GetEventSection()->GetName(), "TRIAL_TEMPLATE");
    // Each setter returns the level it replaces, so one call both reads the default and changes
    // it.
    ScriptSectionSettings* s = script.GetCurrentSettings();
    // Each entry sets a key's level and gives the one it had.
    const std::pair<std::function<int(int)>, int> levels[] = {
        {[s](int l) { return s->SetTrialOrderLevel(l); }, KEY_REQUIRED},
        {[s](int l) { return s->SetTrainingOrderLevel(l); }, KEY_OPTIONAL},
        {[s](int l) { return s->SetInstructionFormatLevel(l); }, KEY_REQUIRED},
        {[s](int l) { return s->SetFinalMessageFormatLevel(l); }, KEY_OPTIONAL},
        {[s](int l) { return s->SetResponseFormatLevel(l); }, KEY_REQUIRED},
        {[s](int l) { return s->SetTextFormatLevel(l); }, KEY_UNEXPECTED},
        {[s](int l) { return s->SetImageFormatLevel(l); }, KEY_UNEXPECTED},
        {[s](int l) { return s->SetInputLevel(l); }, KEY_UNEXPECTED},
        {[s](int l) { return s->SetCorrectLevel(l); }, KEY_UNEXPECTED},
        {[s](int l) { return s->SetSoundFeedbackLevel(l); }, KEY_UNEXPECTED},
        {[s](int l) { return s->SetDisplayFeedbackLevel(l); }, KEY_UNEXPECTED},
        {[s](int l) { return s->SetTextFeedbackLevel(l); }, KEY_UNEXPECTED},
        {[s](int l) { return s->SetPauseLevel(l); }, KEY_UNEXPECTED},
        {[s](int l) { return s->SetTrialCommandsLevel(l); }, KEY_OPTIONAL},
        {[s](int l) { return s->SetResponseStatusLevel(l); }, KEY_OPTIONAL},
        {[s](int l) { return s->SetBreakInfoLevel(l); }, KEY_OPTIONAL},
    };
    for (std::size_t i = 0; i < std::size(levels); ++i) {
        SCOPED_TRACE(i);
        // Every key is set to KEY_REQUIRED | KEY_OPTIONAL, so the second loop can only see the
        // defaults again if Reset restores them.
        EXPECT_EQ(levels[i].first(KEY_REQUIRED | KEY_OPTIONAL), levels[i].second);
    }
    script.Reset();
    for (std::size_t i = 0; i < std::size(levels); ++i) {
        SCOPED_TRACE(i);
        // After Reset, setting each default must return that same default.
        EXPECT_EQ(levels[i].first(levels[i].second), levels[i].second);
    }
}

TEST_F(ScriptMorvathTest, ResponseItemsAreReadUpToTheFirstMissingNumber) {
    const std::string path =
        Script("items.ksc", PageScript("INSTRUCTION_FORMAT=<intro.htm>\n"
                                       "RESPONSE_ITEM1=<ITEM answer><VALUES yes no><CORRECT #ANSWER>\n"
                                       "RESPONSE_ITEM2=<ITEM word><CORRECT #WORD>\n"
                                       "RESPONSE_ITEM4=<ITEM never><CORRECT x>\n"));
    ScriptMorvath script;
    ASSERT_TRUE(script.Open(path.c_str(), 1, false));
    // Reading stops at the missing RESPONSE_ITEM3, so item 4 is never read, and the count is
    // checked as 3.
    EXPECT_EQ(script.GetResponseItemCount(), 3);
    // GetCorrectResponse takes a zero-based trial index and a one-based item number, and resolves
    // #FIELD against that trial's row: #ANSWER gives yes for trial 0, and #WORD gives chair for
    // trial 1. Item 0 and the unread item 4 give empty text.
    EXPECT_EQ(script.GetCorrectResponse(0, 1), "yes");
    EXPECT_EQ(script.GetCorrectResponse(1, 1), "no");
    EXPECT_EQ(script.GetCorrectResponse(1, 2), "chair");
    EXPECT_EQ(script.GetCorrectResponse(1, 0), "");
    EXPECT_EQ(script.GetCorrectResponse(1, 4), "");
    EXPECT_EQ(script.GetEventSection()->GetName(), "TRIAL_TEMPLATE");
}

TEST_F(ScriptMorvathTest, MissingInstructionsFailTheGroupAndPageRunnerKeysAreUnexpected) {
    ScriptMorvath missing;
    // Without INSTRUCTION_FORMAT the group fails to open, and the log names that key as missing.
    EXPECT_FALSE(
        missing.Open(Script("a.ksc", PageScript("RESPONSE_ITEM1=<ITEM answer><CORRECT #ANSWER>\n")).c_str(), 1, false));
    EXPECT_NE(TakeLog().find("INSTRUCTION_FORMAT @IDS_MISSING@"), std::string::npos);

    ScriptMorvath unexpected;
    // PAUSE is logged as an unexpected key without failing the open, and the optional
    // TRAINING_ORDER is not reported as missing.
    EXPECT_TRUE(unexpected.Open(Script("b.ksc", PageScript("INSTRUCTION_FORMAT=<intro.htm>\n"
                                                           "PAUSE=<500>\n"
                                                           "RESPONSE_ITEM1=<ITEM answer><CORRECT #ANSWER>\n"))
                                    .c_str(),
                                1, false));
    const std::string log = TakeLog();
    EXPECT_NE(log.find("!! @IDS_UNEXPECTED_KEY@ : PAUSE !!"), std::string::npos) << log;
    EXPECT_EQ(log.find("TRAINING_ORDER @IDS_MISSING@"), std::string::npos) << log;
}
