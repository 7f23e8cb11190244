// What of the next trial may be prepared behind the page shown: the lists of
// commands whose page and page commands run ahead, and the run's states in
// which the next trial is known.
#include <gtest/gtest.h>

#include "ExpeCommands.h"
#include "PreloadPlan.h"

namespace {

// Builds a plan line from a command's text: the head before the first '<' picks the id through
// ExpeCommands::GetCommandId, and the whole text is kept. "REPLACE_STRING<WORD #WORD>" gives the
// id of "REPLACE_STRING". "START_CHRONO" has no '<', so find returns npos and substr keeps all of
// it as the head.
PreloadPlan::Line L(const char* text) {
    std::string head = text;
    head = head.substr(0, head.find('<'));
    return {ExpeCommands::GetCommandId(head.c_str()), text};
}

TEST(PreloadPlan, OnlyTheFirstPageAndThePageCommandsThatNeedNoAnswerRunAhead) {
    struct Case {
        const char* what;
        std::vector<PreloadPlan::Line> lines;
        // Index of the first SHOW_TEMPLATE line, or -1 when no page can be prepared, as when
        // NEXT_TRIAL_AUTO comes before the page.
        int templateLine;
        // One past the last line run ahead, counted over the whole list: with the page at 2 in a
        // four-line list it is 4, and it is -1 whenever templateLine is.
        int aheadEnd;
    } cases[] = {
        {"the words example: the word is written ahead, the sound plays at its time",
         {L("SHOW_TEMPLATE<word.htm>"), L("REPLACE_STRING<WORD #WORD>"), L("PLAY_SOUND<tone.wav>"), L("START_CHRONO"),
          L("GET_RESPONSES<NON_RESPONSE_AUTHORISED no>"), L("SHOW_MARK<$RESPONSE1>"), L("SHOW_NEXT_TRIAL_MARK")},
         0,
         2},
        {"marks and the next-trial link without answers run ahead",
         {L("SHOW_TEMPLATE<#PAGE>"), L("SHOW_MARK<#WORD>"), L("SHOW_NEXT_TRIAL_MARK"), L("GET_RESPONSES")},
         0,
         3},
        {"a mark of the answer stops what runs ahead",
         {L("SHOW_TEMPLATE<p.htm>"), L("SHOW_MARK<$RESP_STATUS1>"), L("REPLACE_STRING<A b>")},
         0,
         1},
        {"a score of the trial still running too",
         {L("SHOW_TEMPLATE<p.htm>"), L("REPLACE_STRING<SCORE $RESP_BLOC_SCORE1>")},
         0,
         1},
        {"commands before the page run at their time on the page shown",
         {L("PLAY_SOUND<a.wav>"), L("WAIT<500>"), L("SHOW_TEMPLATE<p.htm>"), L("REPLACE_STRING<A b>")},
         2,
         4},
        {"only the first page: a second one navigates at its time",
         {L("SHOW_TEMPLATE<p1.htm>"), L("WAIT<500>"), L("SHOW_TEMPLATE<p2.htm>")},
         0,
         1},
        {"a list without a page", {L("PLAY_SOUND<a.wav>"), L("WAIT<500>")}, -1, -1},
        {"a list that ends its trial before its page", {L("NEXT_TRIAL_AUTO"), L("SHOW_TEMPLATE<p.htm>")}, -1, -1},
        {"a page named by a response variable", {L("SHOW_TEMPLATE<$RESPONSE1>")}, -1, -1},
        {"an empty list", {}, -1, -1},
    };
    for (const Case& c : cases) {
        const PreloadPlan plan = PreloadPlan::For(c.lines);
        EXPECT_EQ(plan.templateLine, c.templateLine) << c.what;
        EXPECT_EQ(plan.aheadEnd, c.aheadEnd) << c.what;
        // CanPrepare must agree with whether a page line was found.
        EXPECT_EQ(plan.CanPrepare(), c.templateLine >= 0) << c.what;
    }
}

// Phase is built by position. In these cases the third value is what comes back when a next trial
// is known. nullopt comes when that value reaches the fourth (2) in training or the fifth (5) in
// test, or is -1, or when the second value is false. It also comes when the last list holds that
// same index: {3} at 3 gives nullopt, while {4} leaves 3.
TEST(PreloadPlan, TheNextTrialIsKnownOnlyWhenNextTrialWouldBeginIt) {
    struct Case {
        const char* what;
        PreloadPlan::Phase phase;
        std::optional<int> next;
    } cases[] = {
        {"the training phase page is shown", {true, true, 0, 2, 5, {}}, 0},
        {"a training trial runs", {true, true, 1, 2, 5, {}}, 1},
        {"the last training trial runs: the test phase page comes", {true, true, 2, 2, 5, {}}, std::nullopt},
        {"a test trial runs", {false, true, 3, 2, 5, {}}, 3},
        {"the last test trial runs: the end comes", {false, true, 5, 2, 5, {}}, std::nullopt},
        {"a break is due before the next trial", {false, true, 3, 2, 5, {3}}, std::nullopt},
        {"a break due later", {false, true, 3, 2, 5, {4}}, 3},
        {"a break section runs", {false, false, 3, 2, 5, {}}, std::nullopt},
        {"no phase begun", {true, true, -1, 2, 5, {}}, std::nullopt},
        {"no training trial", {true, true, 0, 0, 5, {}}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(PreloadPlan::NextTrialIndex(c.phase), c.next) << c.what;
}

}  // namespace

// A page that would act before the subject sees it is not prepared behind.
TEST(PreloadPlan, APageThatActsByItselfIsToldFromAPageThatWaits) {
    // Each case is an HTML text and whether RunsOnItsOwn should find it acting without the
    // subject: scripts, on-handlers, autoplay, a refresh meta, iframe and object count, while the
    // same words inside attribute values or text, controls alone, or another http-equiv do not.
    struct Case {
        const char* html;
        bool acts;
    } cases[] = {
        {"<p>Is WORD a word?</p><a name=\"COMMAND::NEXT_TRIAL\" class=\"button\">Next</a>", false},
        {"<form action=\"COMMAND::POST_RESPONSES\"><input name=\"answer\"></form><img src=\"cat.png\">", false},
        {"<p>Press the key on= the left; no autoplay here.</p><a name=\"onward\">x</a>", false},
        {"<audio src=\"tone.wav\" controls></audio><video src=\"a.webm\"></video>", false},
        {"<script>setTimeout(next, 2000);</script>", true},
        {"<SCRIPT src=\"timer.js\"></SCRIPT>", true},
        {"<body onload=\"start()\">", true},
        {"<img src=\"x.png\"\n     onerror = \"go()\">", true},
        {"<audio src=\"tone.wav\" autoplay></audio>", true},
        {"<video AUTOPLAY muted src=\"a.webm\">", true},
        {"<meta http-equiv=\"Refresh\" content=\"2; url=next.htm\">", true},
        {"<meta http-equiv=refresh content=2>", true},
        {"<iframe src=\"other.htm\"></iframe>", true},
        {"<object data=\"clip.swf\"></object>", true},
        {"<p title=\"on=\" class=onward>x</p><input type=text value=\"autoplayer\">", false},
        {"<meta http-equiv=\"content-type\" content=\"text/html\">", false},
        // Tags without a name: nothing is read before the tag's start.
        {"<!DOCTYPE html><html><p>x</p></html>", false},
        {"<><!-- a note --><p>x</p>", false},
    };
    for (const Case& c : cases) EXPECT_EQ(PreloadPlan::RunsOnItsOwn(c.html), c.acts) << c.html;
    // A page with a large inline picture is read to its end.
    const std::string picture = "<img src=\"data:image/png;base64," + std::string(8 << 20, 'A') + "\">";
    // 8 << 20 is 8,388,608 characters of 'A' in one attribute: alone they give false, and the
    // script after them must still be found.
    EXPECT_FALSE(PreloadPlan::RunsOnItsOwn(picture));
    EXPECT_TRUE(PreloadPlan::RunsOnItsOwn(picture + "<script>go()</script>"));
}
