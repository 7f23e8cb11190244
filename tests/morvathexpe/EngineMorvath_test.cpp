#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <thread>

#include "Clock.h"
#include "EngineMorvath.h"
#include "Events.h"
#include "MorvathFakes.h"
#include "MorvathThreads.h"
#include "PackageConfig.h"
#include "PageText.h"
#include "PictureBytes.h"
#include "RecordingPrompt.h"
#include "TestSupport.h"
#include "WaveBuilder.h"

namespace {

using morvathtest::MorvathRun;

// A script of two trials of one template page; `group` and `events` complete
// the settings group and the trial list.
std::string PageScript(const std::string& group, const std::string& events) {
    return "[INFORMATION]\n"
           "TITLE=Pages\n"
           "[TRIAL_DATA]\n"
           "FIELDS=<WORD><ANSWER>\n"
           "TRIAL1=<table><yes>\n"
           "TRIAL2=<chair><no>\n"
           "TRIAL3=<blorf><no>\n"
           "[SETTINGS_GROUP1]\n"
           "TITLE=First\n"
           "INSTRUCTION_FORMAT=<intro.htm>\n" +
           group + "[TRIAL_TEMPLATE]\n" + events;
}

// The template as a browser serialises it: lower-case tags, quoted attributes.
const char* kTemplate =
    "<p>Is WORD a word?</p>"
    "<form action=\"COMMAND::POST_RESPONSES\" method=\"post\"><input name=\"answer\"></form>"
    "<p>You: <a name=\"MARKHIDDEN::$RESPONSE1\"></a>.</p>"
    "<a id=\"n\" name=\"COMMAND::NEXT_TRIAL\">Next</a>";

class EngineMorvathTest : public ::testing::Test {
protected:
    MorvathRun run;
};

TEST_F(EngineMorvathTest, TwoTrialsOfOneTemplateWriteExactlyTheirTwoLines) {
    run.Script(
        PageScript("TRIAL_ORDER=<1-2>\n"
                   "RESPONSE_FORMAT=<$SUBJECT><$TRIAL><$RESPONSE1><$RESP_STATUS1>\n"
                   "RESPONSE_ITEM1=<ITEM answer><VALUES yes no><CORRECT #ANSWER>\n",
                   "X10=SHOW_TEMPLATE<page.htm>\n"
                   "X20=REPLACE_STRING<WORD #WORD>\n"
                   "X30=GET_RESPONSES<NON_RESPONSE_AUTHORISED no>\n"
                   "X40=SHOW_MARK<$RESPONSE1>\n"
                   "X50=SHOW_NEXT_TRIAL_MARK\n"));
    run.Page("page.htm", kTemplate);
    ASSERT_EQ(run.Verify(), 0) << run.Log();
    ASSERT_EQ(run.Start(), 0) << run.Log();
    const std::string page = run.sandbox.stimuli + "/page.htm";
    EXPECT_EQ(run.page.calls.front(), "Navigate:" + run.sandbox.scripts + "/intro.htm");

    run.Click("COMMAND::INSTRUCTIONS_READ");
    ASSERT_TRUE(run.page.body.has_value());
    EXPECT_NE(run.page.body->find("HREF=\"COMMAND::NEXT_TRIAL\""), std::string::npos) << *run.page.body;
    run.Click("command::next_trial");
    EXPECT_EQ(*run.page.body,
              "<p>Is table a word?</p>"
              "<form action=\"COMMAND::POST_RESPONSES\" method=\"post\"><input name=\"answer\"></form>"
              "<p>You: <a name=\"MARKHIDDEN::$RESPONSE1\"></a>.</p>"
              "<a id=\"n\" name=\"COMMAND::NEXT_TRIAL\">Next</a>");

    // An empty answer: outside the item's values, and the form is incomplete.
    run.Click("COMMAND::POST_RESPONSES", "answer=");
    EXPECT_EQ(run.TakeBoxes(),
              (std::vector<std::string>{"|!! " + run.Text("IDS_UNKNOWN_RESPONSE_VALUE") + " : answer => !!",
                                        "|" + run.Text("IDS_RESPONSE_LACKING")}));
    run.Click("COMMAND::POST_RESPONSES", "answer=yes");
    EXPECT_TRUE(run.TakeBoxes().empty());
    EXPECT_EQ(*run.page.body,
              "<p>Is table a word?</p>"
              "<form action=\"COMMAND::POST_RESPONSES\" method=\"post\"><input name=\"answer\"></form>"
              "<p>You: <a name=\"MARKHIDDEN::$RESPONSE1\"></A>yes.</p>"
              "<a id=\"n\" HREF=\"COMMAND::NEXT_TRIAL\">Next</A>");

    run.Click("COMMAND::NEXT_TRIAL");
    // The same template again: it is loaded again, and its load goes on.
    EXPECT_EQ(std::count(run.page.calls.begin(), run.page.calls.end(), "Navigate:" + page), 2);
    EXPECT_NE(run.page.body->find("Is chair a word?"), std::string::npos);
    run.Click("COMMAND::POST_RESPONSES", "answer=no");
    EXPECT_FALSE(run.engine->IsRunCompleted());
    run.Click("COMMAND::NEXT_TRIAL");
    EXPECT_NE(run.page.body->find(run.Text("IDS_THANK_YOU")), std::string::npos);
    EXPECT_TRUE(run.engine->IsRunCompleted());
    // Once more from the final page: no trial is left to end.
    run.Click("COMMAND::NEXT_TRIAL");
    EXPECT_EQ(run.ResponseFile(), "AB12\t1\tyes\tok\t\r\nAB12\t2\tno\tok\t\r\n");
    EXPECT_TRUE(run.TakeBoxes().empty());

    run.Click("COMMAND::FINISHED");
    EXPECT_TRUE(run.page.closed);
    EXPECT_TRUE(run.engine->IsEnded());
}

// The next trial's page prepared behind the page shown changes nothing the
// subject sees or the file keeps: the same pages after every click, the same
// boxes and lines, whether the window prepares, prepares too late, or not.
TEST(EngineMorvathPrepared, APreparedPageShowsWhatTheTrialWouldHaveMade) {
    struct Case {
        const char* what;
        bool prepares;
        bool preparedLoads;
        int navigationsOfTheTemplate;
    } cases[] = {
        {"navigated at its time", false, false, 3},
        {"prepared behind the page shown", true, true, 0},
        {"prepared, its load not come in time", true, false, 3},
    };
    std::vector<std::string> reference;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MorvathRun run;
        run.page.prepares = c.prepares;
        run.page.reportPrepared = c.preparedLoads;
        run.Script(
            PageScript("TRIAL_ORDER=<1-3>\n"
                       "RESPONSE_FORMAT=<$TRIAL><$RESPONSE1><$RESP_STATUS1>\n"
                       "RESPONSE_ITEM1=<ITEM answer><VALUES yes no><CORRECT #ANSWER>\n",
                       "X10=SHOW_TEMPLATE<page.htm>\n"
                       "X20=REPLACE_STRING<WORD #WORD>\n"
                       "X30=SHOW_MARK<#ANSWER>\n"
                       "X40=GET_RESPONSES<NON_RESPONSE_AUTHORISED no>\n"
                       "X50=SHOW_MARK<$RESPONSE1>\n"
                       "X60=SHOW_NEXT_TRIAL_MARK\n"));
        run.Page("page.htm",
                 "<p>Is WORD a word?</p><p>Key: <a name=\"MARKHIDDEN::#ANSWER\"></a></p>"
                 "<form action=\"COMMAND::POST_RESPONSES\" method=\"post\"><input name=\"answer\"></form>"
                 "<p>You: <a name=\"MARKHIDDEN::$RESPONSE1\"></a>.</p>"
                 "<a id=\"n\" name=\"COMMAND::NEXT_TRIAL\">Next</a>");
        ASSERT_EQ(run.Start(), 0) << run.Log();
        std::vector<std::string> seen;
        const std::pair<const char*, const char*> steps[] = {
            {"COMMAND::INSTRUCTIONS_READ", ""},
            {"COMMAND::NEXT_TRIAL", ""},
            {"COMMAND::POST_RESPONSES", "answer="},
            {"COMMAND::POST_RESPONSES", "answer=yes"},
            {"COMMAND::NEXT_TRIAL", ""},
            {"COMMAND::POST_RESPONSES", "answer=yes"},
            {"COMMAND::NEXT_TRIAL", ""},
            {"COMMAND::POST_RESPONSES", "answer=no"},
            {"COMMAND::NEXT_TRIAL", ""},
        };
        for (const auto& [address, post] : steps) {
            run.Click(address, post);
            // What the subject sees, whichever way the page came.
            std::string step = std::string(address) + " " + post + " -> " + run.page.screen.value_or("(none)");
            for (const std::string& box : run.TakeBoxes()) step += " [" + box + "]";
            seen.push_back(step);
        }
        seen.push_back(run.ResponseFile());
        if (reference.empty())
            reference = seen;
        else
            EXPECT_EQ(seen, reference);
        const std::string page = "Navigate:" + run.sandbox.stimuli + "/page.htm";
        EXPECT_EQ(std::count(run.page.calls.begin(), run.page.calls.end(), page), c.navigationsOfTheTemplate);
        EXPECT_EQ(std::count(run.page.calls.begin(), run.page.calls.end(), "ShowPrepared"),
                  3 - c.navigationsOfTheTemplate);
    }
    EXPECT_NE(reference.back().find("1\tyes\tok"), std::string::npos) << reference.back();
    EXPECT_NE(reference[1].find("Is table a word?</p><p>Key: <a name=\"MARKHIDDEN::#ANSWER\"></A>yes"),
              std::string::npos)
        << reference[1];
}

// A page that acts by itself would start behind the page shown (its timer
// short, its form sent where the page behind commands nothing): where the
// window prepares, it is still navigated to at its time.
TEST(EngineMorvathPrepared, APageThatActsByItselfIsNotPrepared) {
    MorvathRun run;
    run.page.prepares = true;
    run.page.reportPrepared = true;
    run.Script(PageScript("TRIAL_ORDER=<1-3>\nRESPONSE_FORMAT=<$TRIAL><$RESPONSE1>\nRESPONSE_ITEM1=<ITEM answer>\n",
                          "X10=SHOW_TEMPLATE<page.htm>\n"
                          "X20=GET_RESPONSES<NON_RESPONSE_AUTHORISED no>\n"));
    run.Page("page.htm",
             "<script>setTimeout(function () { document.forms[0].submit(); }, 2000);</script>"
             "<form action=\"COMMAND::POST_RESPONSES\" method=\"post\"><input name=\"answer\"></form>");
    ASSERT_EQ(run.Start(), 0) << run.Log();
    run.Click("COMMAND::INSTRUCTIONS_READ");
    for (int i = 0; i < 3; ++i) {
        run.Click("COMMAND::NEXT_TRIAL");
        run.Click("COMMAND::POST_RESPONSES", "answer=yes");
    }
    run.Click("COMMAND::NEXT_TRIAL");
    const auto calls = [&](const std::string& prefix) {
        return std::count_if(run.page.calls.begin(), run.page.calls.end(),
                             [&](const std::string& call) { return call.rfind(prefix, 0) == 0; });
    };
    EXPECT_EQ(calls("Prepare:"), 0);
    EXPECT_EQ(calls("ShowPrepared"), 0);
    EXPECT_EQ(calls("Navigate:" + run.sandbox.stimuli + "/page.htm"), 3);
    EXPECT_EQ(run.ResponseFile(), "1\tyes\t\r\n2\tyes\t\r\n3\tyes\t\r\n");
}

// Behind the page shown, the browser loads what a page names at once: a
// page whose style sheet animates would have run its animation out of sight,
// and is loaded at its time; one whose sheet and pictures are still is
// prepared. A picture written in ahead is judged too: one that moves is
// written at its trial's time, on the page shown. The subject's pages and
// the lines are the same either way.
TEST(EngineMorvathPrepared, APageThatLoadsSomethingMovingIsNotPrepared) {
    const std::string still = "body { background: #808080 } img { border: 0 }";
    const std::string animated = "@keyframes show { from { opacity: 0 } } img { animation: show 500ms }";
    struct Case {
        const char* what;
        std::string sheet;
        const char* secondPicture;
        int asks;
        int shownPrepared;
    } cases[] = {
        {"a still sheet and still pictures", still, "still.gif", 3, 3},
        {"a sheet that animates", animated, "still.gif", 0, 0},
        {"a moving picture written in ahead", still, "moving.gif", 3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MorvathRun run;
        run.page.prepares = true;
        run.Script("[INFORMATION]\nTITLE=Pictures\n[TRIAL_DATA]\nFIELDS=<PIC>\nTRIAL1=<still.gif>\nTRIAL2=<" +
                   std::string(c.secondPicture) +
                   ">\nTRIAL3=<still.gif>\n[SETTINGS_GROUP1]\nTITLE=First\nINSTRUCTION_FORMAT=<intro.htm>\n"
                   "TRIAL_ORDER=<1-3>\nRESPONSE_FORMAT=<$TRIAL><$RESPONSE1>\nRESPONSE_ITEM1=<ITEM answer>\n"
                   "[TRIAL_TEMPLATE]\nX10=SHOW_TEMPLATE<page.htm>\nX20=REPLACE_STRING<still.gif #PIC>\n"
                   "X30=GET_RESPONSES<NON_RESPONSE_AUTHORISED no>\n");
        run.Page("page.htm",
                 "<link rel=\"stylesheet\" href=\"look.css\"><p><img src=\"still.gif\" alt=\"a picture\"></p>"
                 "<form action=\"COMMAND::POST_RESPONSES\" method=\"post\"><input name=\"answer\"></form>");
        run.StimulusFile("look.css", c.sheet);
        run.StimulusFile("still.gif", picturebytes::Gif(1));
        run.StimulusFile("moving.gif", picturebytes::Gif(2));
        ASSERT_EQ(run.Start(), 0) << run.Log();
        run.Click("COMMAND::INSTRUCTIONS_READ");
        std::vector<std::string> seen;
        for (int i = 0; i < 3; ++i) {
            run.Click("COMMAND::NEXT_TRIAL");
            seen.push_back(run.page.screen.value_or("(none)"));
            run.Click("COMMAND::POST_RESPONSES", "answer=yes");
        }
        run.Click("COMMAND::NEXT_TRIAL");
        EXPECT_EQ(run.page.prepareAsks, c.asks);
        EXPECT_EQ(std::count(run.page.calls.begin(), run.page.calls.end(), "ShowPrepared"), c.shownPrepared);
        EXPECT_EQ(
            std::count(run.page.calls.begin(), run.page.calls.end(), "Navigate:" + run.sandbox.stimuli + "/page.htm"),
            3 - c.shownPrepared);
        EXPECT_NE(seen[1].find("<img src=\"" + std::string(c.secondPicture) + "\""), std::string::npos) << seen[1];
        EXPECT_EQ(run.ResponseFile(), "1\tyes\t\r\n2\tyes\t\r\n3\tyes\t\r\n");
    }
}

// The next trial's page is read, judged and asked for once per trial,
// whatever happens in the trial (clicks, refused posts, keys, a timer) and
// whether the window prepares it or refuses: a large page is read on the
// experiment thread, while the subject answers.
TEST(EngineMorvathPrepared, EachTrialsPageIsJudgedAndAskedForOnce) {
    for (const bool prepares : {false, true}) {
        SCOPED_TRACE(prepares ? "a window that prepares" : "a window that refuses");
        MorvathRun run;
        run.page.prepares = prepares;
        run.Script(
            PageScript("TRIAL_ORDER=<1-3>\nRESPONSE_FORMAT=<$TRIAL><$RESPONSE1>\n"
                       "RESPONSE_ITEM1=<ITEM answer>\n",
                       "X10=SHOW_TEMPLATE<page.htm>\n"
                       "X20=GET_RESPONSES<NON_RESPONSE_AUTHORISED no>\n"
                       "X30=WAIT<10>\n"));
        run.Page("page.htm", kTemplate);
        run.StimulusFile("tone.wav", "sound");
        ASSERT_EQ(run.Start(), 0) << run.Log();
        run.Click("COMMAND::INSTRUCTIONS_READ");
        for (int trial = 0; trial < 3; ++trial) {
            run.Click("COMMAND::NEXT_TRIAL");
            run.Click("COMMAND::PLAY_SOUND<tone.wav>");
            run.engine->GetEvents().PostKey(PAGE_KEY_SPACE);
            run.Click("COMMAND::POST_RESPONSES", "answer=");
            run.Click("COMMAND::POST_RESPONSES", "answer=yes");
            run.ElapseWait();
        }
        run.TakeBoxes();
        run.Click("COMMAND::NEXT_TRIAL");
        EXPECT_EQ(run.page.prepareAsks, 3);
        EXPECT_EQ(std::count(run.page.calls.begin(), run.page.calls.end(), "ShowPrepared"), prepares ? 3 : 0);
        EXPECT_EQ(run.ResponseFile(), "1\tyes\t\r\n2\tyes\t\r\n3\tyes\t\r\n");
    }
}

// A trial page that cannot be shown at its trial: removed, or replaced by a
// FIFO, a link to /dev/zero, a folder or a link outside the folders after
// the check, before the previous trial began or once it had been prepared
// behind that trial's page. Only a regular file of the experiment's folders
// is read (a FIFO must not block the experiment thread, nor /dev/zero fill
// its memory); at its time the page is refused with its name, and the
// previous trial's page, whose links would answer for this trial, gives way
// to the runner's empty page: a click still coming from it ends nothing, and
// Escape leads to the cancel page.
TEST(EngineMorvathPrepared, ATrialPageThatCannotBeShownLeavesNoEarlierPageOnScreen) {
    using Make = std::function<void(const std::string& path)>;
    const Make removed = [](const std::string& path) { std::filesystem::remove(path); };
    const Make fifo = [](const std::string& path) {
        std::filesystem::remove(path);
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    };
    const Make zero = [](const std::string& path) {
        std::filesystem::remove(path);
        std::filesystem::create_symlink("/dev/zero", path);
    };
    const Make folder = [](const std::string& path) {
        std::filesystem::remove(path);
        std::filesystem::create_directory(path);
    };
    const Make outside = [](const std::string& path) {
        std::filesystem::remove(path);
        const std::string elsewhere = std::filesystem::path(path).parent_path().parent_path() / "outside.htm";
        testsupport::WriteAll(elsewhere, "<p>elsewhere</p>");
        std::filesystem::create_symlink(elsewhere, path);
    };
    const struct {
        const char* what;
        Make make;
        const char* refusal;
    } kinds[] = {
        {"removed", removed, "IDS_CANNOT_DISPLAY_FILE"},
        {"a FIFO", fifo, "IDS_PAGE_NOT_A_FILE"},
        {"a link to /dev/zero", zero, "IDS_PAGE_NOT_A_FILE"},
        {"a folder", folder, "IDS_PAGE_NOT_A_FILE"},
        {"a link to a page outside the folders", outside, "IDS_PAGE_FILE_REFUSED"},
    };
    for (const auto& kind : kinds) {
        for (const bool afterPreparing : {false, true}) {
            SCOPED_TRACE(std::string(kind.what) + (afterPreparing ? ", once prepared" : ", before trial 1"));
            MorvathRun run;
            run.page.prepares = true;
            run.page.reportPrepared = true;
            run.Script(
                "[INFORMATION]\nTITLE=Pages\n[TRIAL_DATA]\nFIELDS=<PAGE>\nTRIAL1=<plain.htm>\nTRIAL2=<odd.htm>\n"
                "[SETTINGS_GROUP1]\nTITLE=First\nINSTRUCTION_FORMAT=<intro.htm>\nTRIAL_ORDER=<1-2>\n"
                "RESPONSE_FORMAT=<$TRIAL><$RESPONSE1>\nRESPONSE_ITEM1=<ITEM answer>\n"
                "[TRIAL_TEMPLATE]\nX10=SHOW_TEMPLATE<#PAGE>\nX20=GET_RESPONSES<NON_RESPONSE_AUTHORISED no>\n");
            run.Page("plain.htm", kTemplate);
            const std::string odd = run.sandbox.stimuli + "/odd.htm";
            run.Page("odd.htm", kTemplate);
            ASSERT_EQ(run.Verify(), 0) << run.Log();
            std::optional<morvathtest::FifoGuard> guard;
            const auto replace = [&] {
                kind.make(odd);
                if (std::filesystem::is_fifo(odd)) guard.emplace(odd);
            };
            if (!afterPreparing) replace();
            ASSERT_EQ(run.Start(), 0) << run.Log();
            run.Click("COMMAND::INSTRUCTIONS_READ");
            run.Click("COMMAND::NEXT_TRIAL");
            ASSERT_TRUE(run.page.screen.has_value());
            EXPECT_NE(run.page.screen->find("COMMAND::NEXT_TRIAL"), std::string::npos);
            const auto count = [&](const std::string& call) {
                return std::count(run.page.calls.begin(), run.page.calls.end(), call);
            };
            EXPECT_EQ(count("Prepare:" + odd), afterPreparing ? 1 : 0);
            if (afterPreparing) replace();
            run.Click("COMMAND::POST_RESPONSES", "answer=yes");
            EXPECT_TRUE(run.TakeBoxes().empty());
            run.Click("COMMAND::NEXT_TRIAL");
            EXPECT_EQ(count("Navigate:" + odd), 0);
            // Only trial 1's page came from behind.
            EXPECT_EQ(count("ShowPrepared"), 1);
            const std::vector<std::string> boxes = run.TakeBoxes();
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_NE(boxes[0].find(run.Text(kind.refusal)), std::string::npos) << boxes[0];
            EXPECT_NE(boxes[0].find(odd), std::string::npos) << boxes[0];
            // The runner's empty page, which took the screen before the box.
            EXPECT_EQ(run.page.screen, std::string());
            EXPECT_EQ(run.page.calls.back(), "RunnerPage");
            // The previous page's Next, clicked before it went, ends nothing.
            run.Click("COMMAND::NEXT_TRIAL");
            run.Click("COMMAND::POST_RESPONSES", "answer=no");
            EXPECT_EQ(run.page.screen, std::string());
            EXPECT_TRUE(run.TakeBoxes().empty());
            run.engine->GetEvents().PostKey(PAGE_KEY_ESCAPE);
            run.Pump();
            EXPECT_NE(run.page.screen->find(run.Text("IDS_EXPERIMENT_CANCELED")), std::string::npos);
            run.Click("COMMAND::FINISHED");
            EXPECT_TRUE(run.page.closed);
            EXPECT_EQ(run.ResponseFile(), "1\tyes\t\r\n");
        }
    }
}

// The session sound beside the program that does not play: the log names
// the cause, the device when the file is there, the file when it is not.
TEST(EngineMorvathSound, TheSessionSoundThatDoesNotPlayNamesItsCause) {
    struct Case {
        const char* what;
        bool fileThere;
        bool deviceOpen;
        const char* said;
    } cases[] = {
        {"no device", true, false, "IDS_CANNOT_OPEN_SOUND_DEVICE"},
        {"no file", false, true, "IDS_CANNOT_FIND_SOUND_NOTIFY"},
        {"no file and no device", false, false, "IDS_CANNOT_FIND_SOUND_NOTIFY"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MorvathRun run;
        run.Script(PageScript("TRIAL_ORDER=<1>\nRESPONSE_FORMAT=<$TRIAL>\nRESPONSE_ITEM1=<ITEM answer>\n",
                              "X10=SHOW_TEMPLATE<page.htm>\n"));
        run.Page("page.htm", kTemplate);
        const std::string program = run.sandbox.stimuli + "/program";
        std::filesystem::create_directories(program);
        run.engine->GetConfig().SetProgramDirectory(program);
        if (c.fileThere)
            testsupport::WriteAll(program + "/session.wav", "RIFF");
        else
            run.sound.failing.insert("session.wav");  // as a real player does
        run.sound.deviceOpen = c.deviceOpen;
        ASSERT_EQ(run.Start(), 0) << run.Log();
        const std::string log = run.Log();
        EXPECT_NE(log.find("!! " + run.Text(c.said) + " " + program + "/session.wav !!"), std::string::npos) << log;
        if (c.fileThere) {
            EXPECT_EQ(log.find(run.Text("IDS_CANNOT_FIND_SOUND_NOTIFY")), std::string::npos) << log;
        }
    }
}

TEST_F(EngineMorvathTest, ARetriggerableCommandRunsUpToItsLimitPerTrial) {
    run.Script(
        PageScript("TRIAL_ORDER=<1-2>\n"
                   "RESPONSE_FORMAT=<$TRIAL><$COMMAND_TRIGGER_COUNT ID=5>\n"
                   "RESPONSE_ITEM1=<ITEM answer>\n",
                   "X10=SHOW_TEMPLATE<page.htm>\n"));
    run.Page("page.htm", "<a href=\"COMMAND::{ID=5,RETRIGGERABLE=2}PLAY_SOUND<tone.wav>\">Listen</a>");
    run.StimulusFile("tone.wav", "sound");
    ASSERT_EQ(run.Start(), 0) << run.Log();
    run.Click("COMMAND::INSTRUCTIONS_READ");
    run.Click("COMMAND::NEXT_TRIAL");
    run.sound.calls.clear();
    for (int i = 0; i < 3; ++i) run.Click("command::%7BID=5,RETRIGGERABLE=2%7DPLAY_SOUND%3Ctone.wav%3E");
    EXPECT_EQ(run.sound.calls, (std::vector<std::string>{"Play:tone.wav", "Play:tone.wav"}));
    EXPECT_EQ(run.TakeBoxes(), std::vector<std::string>{"|" + run.Text("IDS_DISABLED_COMMAND")});
    run.Click("COMMAND::NEXT_TRIAL");
    // A new trial, a new count.
    run.Click("COMMAND::{ID=5,RETRIGGERABLE=2}PLAY_SOUND<tone.wav>");
    run.Click("COMMAND::NEXT_TRIAL");
    EXPECT_EQ(run.ResponseFile(), "1\t2\t\r\n2\t1\t\r\n");
}

TEST_F(EngineMorvathTest, ScoresCountOnceAtThePostThatClosesTheAnswerWindow) {
    run.Script(
        PageScript("TRIAL_ORDER=<1-2>\n"
                   "RESPONSE_FORMAT=<$TRIAL><$RESP_ITEM_SCORE1>\n"
                   "RESPONSE_ITEM1=<ITEM answer><CORRECT #ANSWER>\n"
                   "RESPONSE_ITEM2=<ITEM word>\n",
                   "X10=SHOW_TEMPLATE<page.htm>\n"
                   "X20=GET_RESPONSES<NON_RESPONSE_AUTHORISED no>\n"));
    run.Page("page.htm", "<form action=\"COMMAND::POST_RESPONSES\"></form>");
    ASSERT_EQ(run.Start(), 0) << run.Log();
    run.Click("COMMAND::INSTRUCTIONS_READ");
    run.Click("COMMAND::NEXT_TRIAL");
    // Trial 1 expects yes: wrong at a refused post and at the completing one.
    run.Click("COMMAND::POST_RESPONSES", "answer=no");
    EXPECT_EQ(run.TakeBoxes(), std::vector<std::string>{"|" + run.Text("IDS_RESPONSE_LACKING")});
    run.Click("COMMAND::POST_RESPONSES", "answer=no&word=x");
    run.Click("COMMAND::NEXT_TRIAL");
    // Trial 2 expects no: right.
    run.Click("COMMAND::POST_RESPONSES", "answer=no&word=y");
    run.Click("COMMAND::NEXT_TRIAL");
    EXPECT_EQ(run.ResponseFile(), "1\t0 %\t\r\n2\t50 %\t\r\n");
}

TEST_F(EngineMorvathTest, APostWhileTheListWaitsForItsTimerOrPageChangesNothing) {
    run.Script(
        PageScript("TRIAL_ORDER=<1-2>\n"
                   "RESPONSE_FORMAT=<$TRIAL><$RESPONSE1>\n"
                   "RESPONSE_ITEM1=<ITEM answer>\n",
                   "X10=SHOW_TEMPLATE<page.htm>\n"
                   "X20=GET_RESPONSES\n"
                   "X30=WAIT<500>\n"
                   "X40=SHOW_TEMPLATE<next.htm>\n"
                   "X50=PLAY_SOUND<tone.wav>\n"));
    run.Page("page.htm", "<form action=\"COMMAND::POST_RESPONSES\"></form>");
    run.Page("next.htm", "<p>Next</p>");
    run.StimulusFile("tone.wav", "sound");
    ASSERT_EQ(run.Start(), 0) << run.Log();
    run.Click("COMMAND::INSTRUCTIONS_READ");
    run.Click("COMMAND::NEXT_TRIAL");
    run.Click("COMMAND::POST_RESPONSES", "answer=first");
    ASSERT_TRUE(run.engine->IsWaitPending());
    EXPECT_EQ(run.engine->GetWaitMs(), 500);
    const int position = run.engine->GetCommandPosition();
    // A double submit: the wait is neither skipped nor the answer changed.
    run.Click("COMMAND::POST_RESPONSES", "answer=second");
    EXPECT_TRUE(run.engine->IsWaitPending());
    EXPECT_EQ(run.engine->GetCommandPosition(), position);
    // The page is awaited: the same again.
    run.page.reportLoads = false;
    run.ElapseWait();
    EXPECT_EQ(run.page.calls.back(), "Navigate:" + run.sandbox.stimuli + "/next.htm");
    run.sound.calls.clear();
    run.Click("COMMAND::POST_RESPONSES", "answer=third");
    EXPECT_TRUE(run.sound.calls.empty());
    EXPECT_EQ(run.engine->GetExpectedPage(), run.sandbox.stimuli + "/next.htm");
    // The load goes on; a post after the end of the list is ignored as the
    // list has nothing left.
    run.engine->GetEvents().PostLoaded(run.sandbox.stimuli + "/next.htm", run.page.bodyPage);
    run.Pump();
    EXPECT_EQ(run.sound.calls, std::vector<std::string>{"Play:tone.wav"});
    run.Click("COMMAND::POST_RESPONSES", "answer=fourth");
    EXPECT_EQ(run.sound.calls, std::vector<std::string>{"Play:tone.wav"});
    run.Click("COMMAND::NEXT_TRIAL");
    EXPECT_EQ(run.ResponseFile(), "1\tfirst\t\r\n");
}

TEST_F(EngineMorvathTest, ANextTrialDuringAWaitDoesNotResumeTheNextTrialsList) {
    run.Script(
        PageScript("TRIAL_ORDER=<1-2>\n"
                   "RESPONSE_FORMAT=<$TRIAL>\n"
                   "RESPONSE_ITEM1=<ITEM answer>\n",
                   "X10=WAIT<-20>\n"
                   "X20=SHOW_TEMPLATE<page.htm>\n"));
    run.Page("page.htm", "<p>x</p>");
    ASSERT_EQ(run.Start(), 0) << run.Log();
    run.Click("COMMAND::INSTRUCTIONS_READ");
    run.Click("COMMAND::NEXT_TRIAL");
    ASSERT_TRUE(run.engine->IsWaitPending());
    // A negative wait is no wait.
    EXPECT_EQ(run.engine->GetWaitMs(), 0);
    run.Click("COMMAND::NEXT_TRIAL");
    EXPECT_EQ(run.engine->GetCommandPosition(), 1);
    run.ElapseWait();
    EXPECT_EQ(run.engine->GetCommandPosition(), 2);
    EXPECT_EQ(run.page.navigations, 2);  // the instructions and trial 2's page
    EXPECT_EQ(run.ResponseFile(), "1\t\r\n");
}

TEST_F(EngineMorvathTest, FilesNamedByPagesStayInTheStimuliFolder) {
    run.Script(PageScript("TRIAL_ORDER=<1>\nRESPONSE_FORMAT=<$TRIAL>\nRESPONSE_ITEM1=<ITEM answer>\n",
                          "X10=SHOW_TEMPLATE<page.htm>\n"));
    run.Page("Page2.htm", "<p>two</p>");
    ASSERT_EQ(run.Start(), 0) << run.Log();
    run.page.calls.clear();
    run.Click("COMMAND::SHOW_TEMPLATE<../../etc/passwd>");
    EXPECT_TRUE(run.page.calls.empty());
    EXPECT_EQ(run.TakeBoxes(), std::vector<std::string>{"|!! " + run.Text("IDS_CANNOT_DISPLAY_FILE") + " : '" +
                                                        run.sandbox.stimuli + "/PASSWD' !!"});
    run.Click("COMMAND::SHOW_TEMPLATE<..>");
    EXPECT_TRUE(run.page.calls.empty());
    EXPECT_EQ(run.TakeBoxes().size(), 1u);
    // Upper-cased by the link, found without case.
    run.Click("command::show_template%3Cpage2.htm%3E");
    EXPECT_EQ(run.page.calls, std::vector<std::string>{"Navigate:" + run.sandbox.stimuli + "/Page2.htm"});
}

TEST(EngineMorvathFiles, StimulusFileTakesTheLastComponentAndRefusesDots) {
    testsupport::TempDir dir;
    testsupport::WriteAll(dir.file("Tone.WAV"), "x");
    testsupport::WriteAll(dir.file("exact.htm"), "x");
    const std::string folder = dir.path();
    const struct {
        const char* name;
        const char* file;  // nullptr: refused
    } cases[] = {
        {"exact.htm", "exact.htm"},
        {"TONE.WAV", "Tone.WAV"},
        {"sub/../tone.wav", "Tone.WAV"},
        {"..\\..\\EXACT.HTM", "exact.htm"},
        {"missing.htm", "missing.htm"},
        {"", nullptr},
        {".", nullptr},
        {"..", nullptr},
        {"a/..", nullptr},
        {"a/", nullptr},
    };
    for (const auto& c : cases) {
        std::optional<std::string> file = EngineMorvath::StimulusFile(folder, c.name);
        if (!c.file) {
            EXPECT_FALSE(file.has_value()) << c.name;
        } else {
            ASSERT_TRUE(file.has_value()) << c.name;
            EXPECT_EQ(*file, folder + "/" + c.file) << c.name;
        }
    }
}

TEST_F(EngineMorvathTest, BadCommandsFromPagesAreReportedAndTheRunGoesOn) {
    run.Script(PageScript("TRIAL_ORDER=<1>\nRESPONSE_FORMAT=<$TRIAL><$RESPONSE1>\nRESPONSE_ITEM1=<ITEM answer>\n",
                          "X10=SHOW_TEMPLATE<page.htm>\nX20=GET_RESPONSES\n"));
    run.Page("page.htm", "<p>x</p>");
    ASSERT_EQ(run.Start(), 0) << run.Log();
    run.Click("COMMAND::INSTRUCTIONS_READ");
    run.Click("COMMAND::NEXT_TRIAL");
    run.Click("COMMAND::WAIT<5>");
    run.Click("COMMAND::NO_SUCH_THING");
    run.Click("COMMAND::PLAY_SOUND<missing.wav>");
    run.Click("COMMAND::{RETRIGGERABLE=1}START_CHRONO");
    // The page's frame, which the answer waits for.
    ASSERT_FALSE(run.page.frameStamps.empty());
    run.engine->GetEvents().PostFrameShown(run.page.frameStamps.back(), platform::GetClock().NowNs());
    run.Click("COMMAND::POST_RESPONSES", "other=1&answer=yes");
    EXPECT_EQ(run.TakeBoxes(),
              (std::vector<std::string>{
                  "|!! " + run.Text("IDS_UNKNOWN_COMMAND") + " : WAIT<5> !!",
                  "|!! " + run.Text("IDS_UNKNOWN_COMMAND") + " : NO_SUCH_THING !!",
                  "|!! " + run.Text("IDS_CANNOT_PLAY_FILE") + " " + run.sandbox.stimuli + "/MISSING.WAV !!",
                  "|" + run.Text("IDS_CANNOT_LIMIT_COMMAND_TRIGGER_WITHOUT_ID") + " : {RETRIGGERABLE=1}START_CHRONO",
                  "|!! " + run.Text("IDS_UNKNOWN_RESPONSE_ITEM") + ": other !!"}));
    run.Click("COMMAND::NEXT_TRIAL");
    EXPECT_EQ(run.ResponseFile(), "1\tyes\t\r\n");
}

// A command that writes the page reads its body first; a read that gives
// nothing (the window stopped or closed while it waited, a page with no
// body) writes nothing: the subject keeps the page as it was, not a blank
// one, and the error is told, unless the run is being stopped or the window
// has gone, which say it themselves.
TEST(EngineMorvathBody, AReadThatGivesNothingWritesNothing) {
    enum class While { Nothing, Stopped, Closed };
    struct Case {
        const char* what;
        const char* command;  // in the list, or from a link ("COMMAND::...")
        While during;         // what happens while the read waits
        const char* told;     // the command in the error box; none: no box
    } cases[] = {
        {"REPLACE_STRING", "REPLACE_STRING<WORD #WORD>", While::Nothing, "REPLACE_STRING<WORD #WORD>"},
        {"SHOW_MARK", "SHOW_MARK<#ANSWER>", While::Nothing, "SHOW_MARK<#ANSWER>"},
        {"SHOW_NEXT_TRIAL_MARK", "SHOW_NEXT_TRIAL_MARK", While::Nothing, "SHOW_NEXT_TRIAL_MARK"},
        {"REPLACE_STRING from a link", "COMMAND::REPLACE_STRING<WORD X>", While::Nothing, "REPLACE_STRING<WORD X>"},
        {"a read the stop ended", "REPLACE_STRING<WORD #WORD>", While::Stopped, nullptr},
        {"a read the window's closing ended", "REPLACE_STRING<WORD #WORD>", While::Closed, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MorvathRun run;
        const bool fromLink = std::string(c.command).rfind("COMMAND::", 0) == 0;
        run.Script(PageScript("TRIAL_ORDER=<1>\nRESPONSE_FORMAT=<$TRIAL>\nRESPONSE_ITEM1=<ITEM answer>\n",
                              "X10=SHOW_TEMPLATE<page.htm>\n" +
                                  (fromLink ? std::string() : "X20=" + std::string(c.command) + "\n") +
                                  "X30=GET_RESPONSES\n"));
        run.Page("page.htm", kTemplate);
        platform::ManualResetEvent stop;
        run.engine->SetStopEvent(&stop);
        ASSERT_EQ(run.Start(), 0) << run.Log();
        run.Click("COMMAND::INSTRUCTIONS_READ");
        if (fromLink) run.Click("COMMAND::NEXT_TRIAL");
        run.page.bodyAnswers = false;
        run.page.onRead = [&] {
            if (c.during == While::Stopped) stop.Set();
            if (c.during == While::Closed) run.page.closed = true;
        };
        const std::size_t calls = run.page.calls.size();
        run.Click(fromLink ? c.command : "COMMAND::NEXT_TRIAL");
        EXPECT_EQ(
            std::count(run.page.calls.begin() + static_cast<std::ptrdiff_t>(calls), run.page.calls.end(), "Replace"),
            0);
        const std::vector<std::string> boxes = run.TakeBoxes();
        if (c.told) {
            // The page as it loaded, on screen.
            EXPECT_EQ(run.page.screen, std::string(kTemplate));
            EXPECT_EQ(boxes,
                      std::vector<std::string>{"|!! " + run.Text("IDS_PAGE_BODY_NOT_READ") + " : " + c.told + " !!"});
        } else {
            EXPECT_TRUE(boxes.empty()) << boxes.front();
        }
    }
}

TEST_F(EngineMorvathTest, StopShowsTheCancelPageOnceAndQuitEndsTheLoop) {
    run.Script(PageScript("TRIAL_ORDER=<1>\nRESPONSE_FORMAT=<$TRIAL>\nRESPONSE_ITEM1=<ITEM answer>\n",
                          "X10=SHOW_TEMPLATE<page.htm>\n"));
    run.Page("page.htm", "<p>x</p>");
    platform::ManualResetEvent stop;
    run.engine->SetStopEvent(&stop);
    ASSERT_EQ(run.Start(), 0) << run.Log();
    run.page.calls.clear();
    run.engine->GetEvents().PostKey(PAGE_KEY_SPACE);
    run.Pump();
    EXPECT_EQ(run.sound.calls.back(), "Stop");
    run.engine->GetEvents().PostKey(PAGE_KEY_ESCAPE);
    run.engine->GetEvents().PostKey(PAGE_KEY_ESCAPE);
    run.Pump();
    run.Pump();
    EXPECT_TRUE(stop.IsSet());
    EXPECT_TRUE(run.engine->IsEnded());
    EXPECT_EQ(run.page.calls, std::vector<std::string>{"RunnerPage"});
    EXPECT_NE(run.page.screen->find(run.Text("IDS_EXPERIMENT_CANCELED")), std::string::npos);
    EXPECT_NE(run.page.body->find("HREF=\"COMMAND::FINISHED\""), std::string::npos);
    // Nothing runs any more; the cancel page's link closes the window.
    run.Click("COMMAND::INSTRUCTIONS_READ");
    run.Click("COMMAND::NEXT_TRIAL");
    EXPECT_EQ(run.page.calls, std::vector<std::string>{"RunnerPage"});
    run.engine->GetEvents().PostCommand("FINISHED", run.page.screenPage);
    EXPECT_TRUE(run.engine->RunMessageLoop());
    EXPECT_TRUE(run.page.closed);
    EXPECT_FALSE(run.engine->IsRunCompleted());
}

// The subject's close box while the run goes on brings the cancel page, as
// Escape does, and the window stays; once the run is over (its cancel page
// or its end page shown), the close box closes the window and the loop ends.
TEST(EngineMorvathClose, TheCloseBoxStopsARunningRunAndClosesAnEndedOne) {
    enum class Before { Trial, Escape, EndPage };
    const struct Case {
        const char* what;
        Before before;
        bool completed;
    } cases[] = {
        {"during a trial", Before::Trial, false},
        {"on the cancel page", Before::Escape, false},
        {"on the end page", Before::EndPage, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MorvathRun run;
        run.Script(PageScript("TRIAL_ORDER=<1>\nRESPONSE_FORMAT=<$TRIAL>\nRESPONSE_ITEM1=<ITEM answer>\n",
                              "X10=SHOW_TEMPLATE<page.htm>\n"));
        run.Page("page.htm", "<p>x</p><a href=\"COMMAND::NEXT_TRIAL\">Next</a>");
        platform::ManualResetEvent stop;
        run.engine->SetStopEvent(&stop);
        ASSERT_EQ(run.Start(), 0) << run.Log();
        run.Click("COMMAND::INSTRUCTIONS_READ");
        run.Click("COMMAND::NEXT_TRIAL");
        MorvathEventQueue& events = run.engine->GetEvents();
        if (c.before == Before::Escape) {
            events.PostKey(PAGE_KEY_ESCAPE);
            run.Pump();
            ASSERT_TRUE(run.engine->IsEnded());
        } else if (c.before == Before::EndPage) {
            run.Click("COMMAND::NEXT_TRIAL");
            ASSERT_NE(run.page.screen->find(run.Text("IDS_THANK_YOU")), std::string::npos);
        }
        run.page.calls.clear();
        events.PostCloseAsked(platform::GetClock().NowNs());
        run.Pump();
        const std::string canceled = run.Text("IDS_EXPERIMENT_CANCELED");
        if (c.before == Before::Trial) {
            // The cancel page, in the window that stays; the trial left
            // writes no line.
            EXPECT_EQ(run.page.calls, std::vector<std::string>{"RunnerPage"});
            EXPECT_NE(run.page.screen->find(canceled), std::string::npos);
            EXPECT_FALSE(run.page.closed);
            EXPECT_TRUE(stop.IsSet());
            EXPECT_TRUE(run.engine->IsEnded());
            EXPECT_EQ(run.ResponseFile(), "");
            // The close box again: the run is over now.
            run.page.calls.clear();
            events.PostCloseAsked(platform::GetClock().NowNs());
            run.Pump();
        }
        EXPECT_EQ(run.page.calls, std::vector<std::string>{"Close"});
        EXPECT_TRUE(run.page.closed);
        EXPECT_TRUE(run.engine->RunMessageLoop());
        EXPECT_EQ(run.engine->IsRunCompleted(), c.completed);
        EXPECT_EQ(run.ResponseFile(), c.completed ? "1\t\r\n" : "");
        const std::string log = run.Log();
        EXPECT_EQ(log.find(canceled) != std::string::npos, !c.completed) << log;
        EXPECT_EQ(log.find(canceled), log.rfind(canceled)) << log;
    }
}

TEST(EngineMorvathThread, TheRunEndsWithTheAbortCommandAndItsEndEvent) {
    platform::FakeClock clock;
    platform::Clock* previous = platform::SetClock(&clock);
    MorvathRun run;
    run.Script(PageScript("TRIAL_ORDER=<1>\nRESPONSE_FORMAT=<$TRIAL>\nRESPONSE_ITEM1=<ITEM answer>\n",
                          "X10=SHOW_TEMPLATE<page.htm>\n"));
    platform::ManualResetEvent stopVerif, stopRegular, verifKilled, regularKilled, completed;
    EXPE_THREAD_PARAM block;
    block.scriptPath = run.scriptPath;
    block.mainWindow = &run.window;
    block.stopVerif = &stopVerif;
    block.stopRegular = &stopRegular;
    block.threadVerifKilled = &verifKilled;
    block.threadRegularKilled = &regularKilled;
    block.runCompleted = &completed;
    PackageConfig config = run.engine->GetConfig();
    block.config = &config;
    // The subject closes the page window at once.
    auto makeEngine = [&] {
        MorvathDevices devices;
        devices.pageWindow = [&](EngineMorvath&, MorvathEventQueue& events) {
            events.PostQuit();
            return std::make_unique<morvathtest::FakePageWindow>(events, run.page);
        };
        devices.sound = std::make_unique<morvathtest::FakeSoundPlayer>(run.sound);
        auto engine = std::make_unique<EngineMorvath>(std::move(devices));
        engine->SetClock(&run.sandbox.clock);
        return engine;
    };
    unsigned code = MorvathExperimentThreadProc(&block, makeEngine);
    EXPECT_EQ(code, EXPERIMENT_THREAD_RESULT);
    EXPECT_EQ(run.window.Commands(), std::vector<int>{ID_EXPERIMENT_ABORTED});
    EXPECT_EQ(run.window.Progress().front(), std::make_pair(PROGRESS_SHOW_ESC, PROGRESS_SHOW_ESC));
    EXPECT_TRUE(regularKilled.IsSet());
    EXPECT_FALSE(completed.IsSet());  // left before its end
    EXPECT_GE(clock.SleptNs(), static_cast<std::int64_t>(EngineMorvath::END_DELAY_MS) * 1'000'000);
    EXPECT_NE(run.Log().find("REGULAR EXPERIENCE"), std::string::npos);
    EXPECT_EQ(run.page.calls.front(), "Navigate:" + run.sandbox.scripts + "/intro.htm");
    EXPECT_TRUE(run.page.closed == false);  // closed by the subject, not by the engine

    // A run whose preparation fails ends the same way.
    std::filesystem::remove(run.sandbox.scripts + "/intro.htm");
    regularKilled.Reset();
    run.sandbox.prompt.Clear();
    MorvathExperimentThreadProc(&block, makeEngine);
    EXPECT_EQ(run.window.Commands(), (std::vector<int>{ID_EXPERIMENT_ABORTED, ID_EXPERIMENT_ABORTED}));
    EXPECT_TRUE(regularKilled.IsSet());
    platform::SetClock(previous);
}

// A run left before its first line (the page window closed at once) removes
// the empty response file when its verification created it, and only then.
TEST(EngineMorvathThread, ARunWithoutALineRemovesOnlyTheFileItsVerificationCreated) {
    platform::FakeClock clock;
    platform::Clock* previous = platform::SetClock(&clock);
    MorvathRun run;
    run.Script(PageScript("TRIAL_ORDER=<1>\nRESPONSE_FORMAT=<$TRIAL>\nRESPONSE_ITEM1=<ITEM answer>\n",
                          "X10=SHOW_TEMPLATE<page.htm>\n"));
    run.Page("page.htm", kTemplate);
    const std::string path = run.sandbox.ResponsePath(*run.engine);
    for (bool createdByThisStart : {true, false}) {
        SCOPED_TRACE(createdByThisStart ? "created by the verification" : "there before");
        std::filesystem::remove(path);
        platform::ManualResetEvent stopVerif, stopRegular, verifKilled, regularKilled, completed, created;
        EXPE_THREAD_PARAM block;
        block.scriptPath = run.scriptPath;
        block.mainWindow = &run.window;
        block.stopVerif = &stopVerif;
        block.stopRegular = &stopRegular;
        block.threadVerifKilled = &verifKilled;
        block.threadRegularKilled = &regularKilled;
        block.runCompleted = &completed;
        block.responseFileCreated = &created;
        PackageConfig config = run.engine->GetConfig();
        block.config = &config;
        if (createdByThisStart) {
            // The verification, as the shell runs it: it creates the file.
            EngineMorvath verifier;
            run.sandbox.Configure(verifier, run.scriptPath);
            verifier.SetResponseFileCreatedEvent(&created);
            ASSERT_EQ(verifier.RunSimulation(), 0) << run.Log();
            ASSERT_TRUE(created.IsSet());
            ASSERT_TRUE(std::filesystem::exists(path));
        } else {
            testsupport::WriteAll(path, "old\t\r\n");
        }
        auto makeEngine = [&] {
            MorvathDevices devices;
            devices.pageWindow = [&](EngineMorvath&, MorvathEventQueue& events) {
                events.PostQuit();
                return std::make_unique<morvathtest::FakePageWindow>(events, run.page);
            };
            devices.sound = std::make_unique<morvathtest::FakeSoundPlayer>(run.sound);
            auto engine = std::make_unique<EngineMorvath>(std::move(devices));
            engine->SetClock(&run.sandbox.clock);
            return engine;
        };
        MorvathExperimentThreadProc(&block, makeEngine);
        EXPECT_EQ(std::filesystem::exists(path), !createdByThisStart);
    }
    platform::SetClock(previous);
}

}  // namespace

namespace {

TEST_F(EngineMorvathTest, TheLoopGoesOnAfterAWaitAndAnAutomaticNextTrialAndEndsOnQuit) {
    run.Script(PageScript("TRIAL_ORDER=<1-2>\nRESPONSE_FORMAT=<$TRIAL>\nRESPONSE_ITEM1=<ITEM answer>\n",
                          "X10=WAIT<0>\n"
                          "X20=SHOW_TEMPLATE<page.htm>\n"
                          "X30=NEXT_TRIAL_AUTO\n"
                          "X40=PLAY_SOUND<tone.wav>\n"));
    run.Page("page.htm", "<p>x</p>");
    run.StimulusFile("tone.wav", "sound");
    ASSERT_EQ(run.Start(), 0) << run.Log();
    // The subject closes the window when the second trial's page is shown.
    int shown = 0;
    run.page.onNavigate = [&](const std::string& path) {
        if (path == run.sandbox.stimuli + "/page.htm" && ++shown == 2) run.engine->GetEvents().PostQuit();
    };
    // The second click is on the phase page the first one brings.
    run.engine->GetEvents().PostCommand("INSTRUCTIONS_READ", run.page.screenPage);
    run.engine->GetEvents().PostCommand("NEXT_TRIAL", run.page.screenPage + 1);
    EXPECT_TRUE(run.engine->RunMessageLoop());
    EXPECT_EQ(shown, 2);
    // Trial 1 ended by its own NEXT_TRIAL_AUTO, after its sound had started.
    EXPECT_EQ(run.ResponseFile(), "1\t\r\n");
    auto play = std::find(run.sound.calls.begin(), run.sound.calls.end(), "Play:tone.wav");
    ASSERT_NE(play, run.sound.calls.end());
    EXPECT_EQ(*(play + 1), "Stop");
}

// NEXT_TRIAL_AUTO ends the trial whose list gave it, and only that one: a
// click on the trial's Next, queued just before it, ends the trial first,
// and the automatic end then finds a trial (or a phase page, or the final
// page) that it does not belong to. It is dropped, and the log says so;
// the next trial waits for its own time.
TEST(EngineMorvathAuto, AnAutomaticNextTrialEndsOnlyItsOwnTrial) {
    struct Case {
        const char* what;
        const char* order;
        const char* lines;  // the file once the click and the automatic end were taken
        const char* shown;  // what the subject then sees
    } cases[] = {
        {"a trial follows", "TRIAL_ORDER=<1-3>\n", "1\t\r\n", "<p>trial</p>"},
        {"the last trial", "TRIAL_ORDER=<1>\n", "1\t\r\n", "IDS_THANK_YOU"},
        {"the last training trial", "TRAINING_ORDER=<1>\nTRIAL_ORDER=<1-2>\n", "", "IDS_TEST_PHASE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MorvathRun run;
        run.Script(PageScript(std::string(c.order) + "RESPONSE_FORMAT=<$TRIAL>\nRESPONSE_ITEM1=<ITEM answer>\n",
                              "X10=SHOW_TEMPLATE<page.htm>\n"
                              "X20=WAIT<500>\n"
                              "X30=NEXT_TRIAL_AUTO\n"));
        run.Page("page.htm", "<p>trial</p>");
        ASSERT_EQ(run.Start(), 0) << run.Log();
        run.Click("COMMAND::INSTRUCTIONS_READ");
        run.Click("COMMAND::NEXT_TRIAL");
        ASSERT_TRUE(run.engine->IsWaitPending());
        // The subject's click is in the queue when the WAIT ends.
        run.engine->GetEvents().PostCommand("NEXT_TRIAL", run.page.screenPage);
        run.engine->OnWaitElapsed();
        run.Pump();
        EXPECT_EQ(run.ResponseFile(), c.lines);
        const std::string shown = std::string(c.shown).rfind("IDS_", 0) == 0 ? run.Text(c.shown) : c.shown;
        ASSERT_TRUE(run.page.screen.has_value());
        EXPECT_NE(run.page.screen->find(shown), std::string::npos) << *run.page.screen;
        const std::string log = run.Log();
        EXPECT_NE(log.find("\t" + run.Text("IDS_NEXT_TRIAL_AUTO_OF_TRIAL_LEFT") + "\r"), std::string::npos) << log;
        // The trial begun by the click ends at its own time.
        if (run.engine->IsWaitPending()) {
            run.ElapseWait();
            EXPECT_EQ(run.ResponseFile(), "1\t\r\n2\t\r\n");
        }
    }
}

TEST_F(EngineMorvathTest, AStopFromAnotherThreadIsSeenByTheWaitingLoop) {
    run.Script(PageScript("TRIAL_ORDER=<1>\nRESPONSE_FORMAT=<$TRIAL>\nRESPONSE_ITEM1=<ITEM answer>\n",
                          "X10=SHOW_TEMPLATE<page.htm>\n"));
    run.Page("page.htm", "<p>x</p>");
    platform::ManualResetEvent stop;
    run.engine->SetStopEvent(&stop);
    ASSERT_EQ(run.Start(), 0) << run.Log();
    // The click is on the cancel page the stop brings.
    const std::uint64_t cancelPage = run.page.screenPage + 1;
    std::thread shell([&] {
        stop.Set();
        run.engine->GetEvents().PostCommand("FINISHED", cancelPage);
    });
    EXPECT_TRUE(run.engine->RunMessageLoop());
    shell.join();
    EXPECT_NE(run.page.body->find(run.Text("IDS_EXPERIMENT_CANCELED")), std::string::npos);
    EXPECT_TRUE(run.page.closed);
}

// A page loads out of sight and comes in front where the commands stop to
// wait: at a WAIT, at GET_RESPONSES, at the end of the list, and as it loaded
// when no list waits for it (the instructions, a page a link names); a write
// from a link shows too. No page the commands made stays out of sight.
TEST_F(EngineMorvathTest, EveryPageComesInFrontWhereTheCommandsStop) {
    run.Script(PageScript("TRIAL_ORDER=<1>\nRESPONSE_FORMAT=<$TRIAL><$RESPONSE1>\nRESPONSE_ITEM1=<ITEM answer>\n",
                          "X10=SHOW_TEMPLATE<a.htm>\n"
                          "X20=WAIT<100>\n"
                          "X30=SHOW_TEMPLATE<b.htm>\n"
                          "X40=REPLACE_STRING<WORD #WORD>\n"
                          "X50=GET_RESPONSES\n"
                          "X60=SHOW_TEMPLATE<c.htm>\n"));
    run.Page("a.htm", "<p>a</p>");
    run.Page("b.htm", "<p>b WORD</p><form action=\"COMMAND::POST_RESPONSES\"><input name=\"answer\"></form>");
    run.Page("c.htm", "<p>c</p><a href=\"COMMAND::SHOW_TEMPLATE&lt;d.htm&gt;\">d</a>");
    run.Page("d.htm", "<p>NAME</p>");
    ASSERT_EQ(run.Start(), 0) << run.Log();
    const auto shown = [&](const std::string& what) {
        EXPECT_EQ(run.page.screen, run.page.body) << what;
        return run.page.screen.value_or("(nothing)");
    };
    EXPECT_NE(shown("the instructions").find("Read me."), std::string::npos);
    run.Click("COMMAND::INSTRUCTIONS_READ");
    EXPECT_NE(shown("the phase page").find(run.Text("IDS_TEST_PHASE")), std::string::npos);
    run.Click("COMMAND::NEXT_TRIAL");
    EXPECT_EQ(shown("at the WAIT"), "<p>a</p>");
    run.ElapseWait();
    EXPECT_EQ(shown("at GET_RESPONSES").substr(0, 14), "<p>b table</p>");
    run.Click("COMMAND::POST_RESPONSES", "answer=x");
    EXPECT_EQ(shown("at the end of the list").substr(0, 8), "<p>c</p>");
    run.Click("COMMAND::SHOW_TEMPLATE<d.htm>");
    EXPECT_EQ(shown("a page a link named"), "<p>NAME</p>");
    // A command from a page comes in capitals.
    run.Click("COMMAND::REPLACE_STRING<name x>");
    EXPECT_EQ(shown("a write from a link"), "<p>X</p>");
    run.Click("COMMAND::NEXT_TRIAL");
    EXPECT_NE(shown("the final page").find(run.Text("IDS_THANK_YOU")), std::string::npos);
    EXPECT_EQ(run.ResponseFile(), "1\tx\t\r\n");
}

TEST_F(EngineMorvathTest, BreaksRunInBothPhasesAndLeavingThemWritesNoLine) {
    run.Script(PageScript("TRAINING_ORDER=<3>\nTRIAL_ORDER=<1-2>\nBREAK_INFO=<1 PAUSE>\n"
                          "RESPONSE_FORMAT=<$TRIAL>\nRESPONSE_ITEM1=<ITEM answer>\n",
                          "X10=SHOW_TEMPLATE<page.htm>\n") +
               "[PAUSE]\nX10=SHOW_TEMPLATE<pause.htm>\n");
    run.Page("page.htm", "<p>trial</p>");
    run.Page("pause.htm", "<p>pause</p>");
    ASSERT_EQ(run.Start(), 0) << run.Log();
    const struct {
        const char* click;
        const char* body;  // what the page then shows
    } steps[] = {
        {"COMMAND::INSTRUCTIONS_READ", "training"}, {"COMMAND::NEXT_TRIAL", "trial"},
        {"COMMAND::NEXT_TRIAL", "pause"},           {"COMMAND::NEXT_TRIAL", "test"},
        {"COMMAND::NEXT_TRIAL", "trial"},           {"COMMAND::NEXT_TRIAL", "pause"},
        {"COMMAND::NEXT_TRIAL", "trial"},           {"COMMAND::NEXT_TRIAL", "finished"},
    };
    const std::string training = run.Text("IDS_TRAINING_PHASE");
    const std::string test = run.Text("IDS_TEST_PHASE");
    const std::string finished = run.Text("IDS_THANK_YOU");
    for (const auto& step : steps) {
        run.Click(step.click);
        std::string expected = step.body;
        if (expected == "training") expected = training;
        if (expected == "test") expected = test;
        if (expected == "finished") expected = finished;
        EXPECT_NE(run.page.body->find(expected), std::string::npos) << step.click << " -> " << step.body;
    }
    EXPECT_EQ(run.ResponseFile(), "1\t\r\n2\t\r\n");
}

// A page the run has left answers nothing: a second click on the
// instructions' link, more Returns on the phase page while the first trial's
// page loads behind it, a late click on the previous trial's page. No trial
// is answered, or written, before its page is in front.
TEST_F(EngineMorvathTest, CommandsOfAPageTheRunHasLeftAnswerNothing) {
    run.Script(PageScript("TRIAL_ORDER=<1-2>\nRESPONSE_FORMAT=<$TRIAL><$RESPONSE1>\nRESPONSE_ITEM1=<ITEM answer>\n",
                          "X10=SHOW_TEMPLATE<page.htm>\n"
                          "X20=GET_RESPONSES\n"));
    run.Page("page.htm", kTemplate);
    ASSERT_EQ(run.Start(), 0) << run.Log();
    const std::string page = run.sandbox.stimuli + "/page.htm";
    // Pages load slowly: the test says when.
    run.page.reportLoads = false;
    const std::uint64_t instructions = run.page.screenPage;
    run.Click("COMMAND::INSTRUCTIONS_READ");
    const std::uint64_t phasePage = run.page.screenPage;
    ASSERT_NE(phasePage, instructions);
    const std::size_t calls = run.page.calls.size();
    run.ClickOn(instructions, "COMMAND::INSTRUCTIONS_READ");
    EXPECT_EQ(run.page.calls.size(), calls) << "the phase was not begun again";

    // Three Returns on the phase page's link, the first trial's page
    // loading behind it.
    run.Click("COMMAND::NEXT_TRIAL");
    run.Click("COMMAND::NEXT_TRIAL");
    run.Click("COMMAND::NEXT_TRIAL");
    EXPECT_EQ(std::count(run.page.calls.begin(), run.page.calls.end(), "Navigate:" + page), 1);
    EXPECT_EQ(run.page.screenPage, phasePage) << "the trial's page has not come yet";
    EXPECT_EQ(run.ResponseFile(), "");
    run.engine->GetEvents().PostLoaded(page, run.page.bodyPage);
    run.Pump();
    const std::uint64_t firstTrial = run.page.screenPage;
    ASSERT_NE(firstTrial, phasePage);
    run.Click("COMMAND::POST_RESPONSES", "answer=yes");
    run.Click("COMMAND::NEXT_TRIAL");
    EXPECT_EQ(run.ResponseFile(), "1\tyes\t\r\n");

    // The first trial's page, still in front while the second's loads, and
    // after it. A load it reports (it went to a page of its own, or reloaded
    // itself: the same file) is no load of the second trial's page.
    const std::uint64_t secondTrial = run.page.bodyPage;
    ASSERT_NE(secondTrial, firstTrial);
    run.ClickOn(firstTrial, "COMMAND::POST_RESPONSES", "answer=late");
    run.ClickOn(firstTrial, "COMMAND::NEXT_TRIAL");
    run.engine->GetEvents().PostLoaded(page, firstTrial);
    run.engine->GetEvents().PostLoadFailed(page, firstTrial);
    run.Pump();
    EXPECT_EQ(run.page.screenPage, firstTrial) << "the second trial's list waits for its own page";
    EXPECT_TRUE(run.TakeBoxes().empty());
    run.engine->GetEvents().PostLoaded(page, secondTrial);
    run.Pump();
    EXPECT_EQ(run.page.screenPage, secondTrial);
    run.ClickOn(firstTrial, "COMMAND::POST_RESPONSES", "answer=later");
    run.Click("COMMAND::POST_RESPONSES", "answer=no");
    run.Click("COMMAND::NEXT_TRIAL");
    EXPECT_EQ(run.ResponseFile(), "1\tyes\t\r\n2\tno\t\r\n");
    const std::string log = run.Log();
    std::size_t refused = 0;
    for (std::size_t at = 0; (at = log.find(run.Text("IDS_COMMAND_OF_PAGE_LEFT"), at)) != std::string::npos; ++at)
        ++refused;
    EXPECT_EQ(refused, 6u) << log;
}

// A page whose load ends without it (an error page, nothing left of it, its
// process gone) cannot be shown at its trial: the runner's empty page takes
// the place of the page that left, whose links answer nothing any more, and
// a box names the page.
TEST_F(EngineMorvathTest, APageThatCannotBeShownLeavesNoEarlierPageLive) {
    run.Script(PageScript("TRIAL_ORDER=<1-2>\nRESPONSE_FORMAT=<$TRIAL><$RESPONSE1>\nRESPONSE_ITEM1=<ITEM answer>\n",
                          "X10=SHOW_TEMPLATE<#WORD>\n"
                          "X20=GET_RESPONSES\n"));
    run.Page("table", kTemplate);
    run.Page("chair", kTemplate);
    const std::string chair = run.sandbox.stimuli + "/chair";
    run.page.failingLoads.insert(chair);
    ASSERT_EQ(run.Start(), 0) << run.Log();
    run.Click("COMMAND::INSTRUCTIONS_READ");
    run.Click("COMMAND::NEXT_TRIAL");
    const std::uint64_t firstTrial = run.page.screenPage;
    run.Click("COMMAND::POST_RESPONSES", "answer=yes");
    run.Click("COMMAND::NEXT_TRIAL");
    EXPECT_EQ(run.page.calls.back(), "RunnerPage");
    EXPECT_EQ(run.page.screen, "");
    EXPECT_EQ(run.TakeBoxes(),
              std::vector<std::string>{"|!! " + run.Text("IDS_CANNOT_DISPLAY_FILE") + " : '" + chair + "' !!"});
    run.ClickOn(firstTrial, "COMMAND::POST_RESPONSES", "answer=no");
    run.ClickOn(firstTrial, "COMMAND::NEXT_TRIAL");
    EXPECT_EQ(run.ResponseFile(), "1\tyes\t\r\n");
    // Its load, should it come after all, resumes nothing.
    run.engine->GetEvents().PostLoaded(chair, run.page.bodyPage);
    run.Pump();
    EXPECT_EQ(run.page.calls.back(), "RunnerPage");
}

// START_CHRONO without param: the clock starts at the first frame the window
// proved to show the page as the commands before it left it (or, where the
// page hid the window's marker, at its first frame); an answer whose act
// was made before that frame has no reaction time (n.a.), whatever came
// later; where no frame can come (the page went), at the command. Never at
// a later frame. The times decide, not the order in which the window's
// reports came: an answer that reaches the engine before its page's frame
// waits for it (until the window closes, when none came). The log names the
// origin of each trial with the two times it compared, and the run's end
// how many trials had no frame proven by its pixels.
TEST(EngineMorvathChrono, TheClockStartsAtTheFrameProvenToShowThePage) {
    enum class Before { Nothing, RefusedPost, Click, Gone, Unproven };
    // A click on the page after the window's answer, at 100 ms.
    enum class After { Nothing, Click };
    struct Case {
        const char* what;
        // Milliseconds after START_CHRONO at which the window proves the
        // page on screen; none: it never does.
        std::optional<int> shownAfterMs;
        bool rightSerial;
        // What comes before the window's answer.
        Before before;
        // A second answer for the same stamp, as a repaint would give.
        std::optional<int> repaintAfterMs;
        After after;
        const char* rtime;
        const char* origin;
        // The answer waits for a frame until the window closes.
        bool waits;
        // The times logged, from START_CHRONO: the frame's and the act's.
        const char* frameAt;
        const char* actAt;
    } cases[] = {
        {"the page's frame 40 ms after the command", 40, true, Before::Nothing, std::nullopt, After::Nothing, "500",
         "IDS_CHRONO_FROM_FRAME", false, "+40.0", "+540.0"},
        // A still page with an autofocused field: its caret repaints.
        {"a repaint 300 ms after the page's frame", 40, true, Before::Nothing, 340, After::Nothing, "500",
         "IDS_CHRONO_FROM_FRAME", false, "+40.0", "+540.0"},
        {"a click on the page after the page's frame", 40, true, Before::Nothing, std::nullopt, After::Click, "500",
         "IDS_CHRONO_FROM_FRAME", false, "+40.0", "+100.0"},
        {"no frame proven by the answer", std::nullopt, true, Before::Nothing, std::nullopt, After::Nothing, "n.a.",
         "IDS_CHRONO_BEFORE_FRAME", true, nullptr, "+540.0"},
        {"the page went before any frame of it", 40, true, Before::Gone, std::nullopt, After::Nothing, "540",
         "IDS_CHRONO_FROM_COMMAND", false, nullptr, "+540.0"},
        {"the page hid the marker: its first frame", 40, true, Before::Unproven, std::nullopt, After::Nothing, "500",
         "IDS_CHRONO_FROM_UNPROVEN_FRAME", false, "+40.0", "+540.0"},
        {"a stamp asked for by another command", 40, false, Before::Nothing, std::nullopt, After::Nothing, "n.a.",
         "IDS_CHRONO_BEFORE_FRAME", true, nullptr, "+540.0"},
        // The proof reaches the engine after the answer, which waited for
        // it: the page was on screen 500 ms before it.
        {"a proof that comes after an answer", 40, true, Before::RefusedPost, std::nullopt, After::Nothing, "500",
         "IDS_CHRONO_FROM_FRAME", false, "+40.0", "+540.0"},
        {"a proof that comes after a click on the page", 40, true, Before::Click, std::nullopt, After::Nothing, "500",
         "IDS_CHRONO_FROM_FRAME", false, "+40.0", "+100.0"},
        // Its word came first, but it shows the page after the click.
        {"a frame proven after a click on the page", 120, true, Before::Nothing, std::nullopt, After::Click, "n.a.",
         "IDS_CHRONO_BEFORE_FRAME", false, "+120.0", "+100.0"},
        {"a frame proven after the answer was given", 600, true, Before::Nothing, std::nullopt, After::Nothing, "n.a.",
         "IDS_CHRONO_BEFORE_FRAME", false, "+600.0", "+540.0"},
        // The template's old frame, painted after the window's word, before
        // the write: no frame of the page as it is comes any more.
        {"a frame from before the page's last change", -5, true, Before::Nothing, std::nullopt, After::Nothing, "540",
         "IDS_CHRONO_FROM_COMMAND", false, nullptr, "+540.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::FakeClock clock;
        platform::Clock* previous = platform::SetClock(&clock);
        {
            MorvathRun run;
            run.Script(
                PageScript("TRIAL_ORDER=<1>\nRESPONSE_FORMAT=<$RTIME><$RESPONSE1>\n"
                           "RESPONSE_ITEM1=<ITEM answer>\n",
                           "X10=SHOW_TEMPLATE<page.htm>\n"
                           "X20=REPLACE_STRING<WORD #WORD>\n"
                           "X30=START_CHRONO\n"
                           "X40=GET_RESPONSES<NON_RESPONSE_AUTHORISED no>\n"));
            run.Page("page.htm", kTemplate);
            run.StimulusFile("tone.wav", "sound");
            ASSERT_EQ(run.Start(), 0) << run.Log();
            run.Click("COMMAND::INSTRUCTIONS_READ");
            const std::int64_t chrono = clock.NowNs();
            run.Click("COMMAND::NEXT_TRIAL");
            // One stamp asked for, after the page's last change; the page is
            // in front as the commands left it.
            ASSERT_EQ(run.page.frameStamps.size(), 1u);
            EXPECT_EQ(run.page.calls.back(), "Replace");
            EXPECT_EQ(run.page.screen, run.page.body);
            const std::uint64_t serial = run.page.frameStamps.back() + (c.rightSerial ? 0 : 1);
            const auto at = [&](int ms) { return chrono + std::int64_t{ms} * 1'000'000; };
            if (c.before == Before::RefusedPost) {
                clock.AdvanceMs(540);
                run.Click("COMMAND::POST_RESPONSES", "answer=");
                run.TakeBoxes();
            }
            if (c.before == Before::Click) run.Click("COMMAND::PLAY_SOUND<tone.wav>", "", at(100));
            if (c.before == Before::Gone) run.engine->GetEvents().PostFrameUnproven(serial);
            if (c.before == Before::Unproven && c.shownAfterMs)
                run.engine->GetEvents().PostFrameUnproven(serial, at(*c.shownAfterMs));
            else if (c.shownAfterMs)
                run.engine->GetEvents().PostFrameShown(serial, at(*c.shownAfterMs));
            if (c.repaintAfterMs) run.engine->GetEvents().PostFrameShown(serial, at(*c.repaintAfterMs));
            run.Pump();
            if (c.after == After::Click) run.Click("COMMAND::PLAY_SOUND<tone.wav>", "", at(100));
            if (c.before != Before::RefusedPost) clock.AdvanceMs(540);
            run.Click("COMMAND::POST_RESPONSES", "answer=cat");
            run.Click("COMMAND::NEXT_TRIAL");
            if (c.waits) {
                EXPECT_EQ(run.ResponseFile(), "") << "the answer waits for its page's frame";
            }
            run.engine->GetEvents().PostQuit();
            EXPECT_TRUE(run.engine->RunMessageLoop());
            EXPECT_EQ(run.ResponseFile(), std::string(c.rtime) + "\tcat\t\r\n");
            // The log says, once for the trial, where its time began, and
            // once for the run how many timed trials had no frame proven by
            // its pixels, and apart, how many had no time at all (n.a.):
            // those are neither.
            const std::string log = run.Log();
            const std::string line = "\t" + run.Text("IDS_START_CHRONO") + " (1) : ";
            EXPECT_NE(log.find(line + run.Text(c.origin) + "\r"), std::string::npos) << log;
            EXPECT_EQ(log.find(line), log.rfind(line)) << log;
            const std::string times = "\t\t" + run.Text("IDS_CHRONO_FRAME_TIME") + " : " +
                                      (c.frameAt ? c.frameAt : run.Text("IDS_CHRONO_NO_FRAME")) + " ; " +
                                      run.Text("IDS_CHRONO_ACT_TIME") + " : " + c.actAt + "\r";
            EXPECT_NE(log.find(times), std::string::npos) << log;
            const std::string origin = c.origin;
            const bool fromCommand = origin == "IDS_CHRONO_FROM_COMMAND" || origin == "IDS_CHRONO_FROM_UNPROVEN_FRAME";
            const bool untimed = origin == "IDS_CHRONO_BEFORE_FRAME";
            const std::string fromCommandCount = run.Text("IDS_CHRONO_FROM_COMMAND_COUNT");
            const std::string untimedCount = run.Text("IDS_CHRONO_BEFORE_FRAME_COUNT");
            if (untimed) {
                EXPECT_EQ(log.find(fromCommandCount), std::string::npos) << log;
                EXPECT_NE(log.find("\t" + untimedCount + " : 1 / 1\r"), std::string::npos) << log;
            } else {
                EXPECT_NE(log.find("\t" + fromCommandCount + (fromCommand ? " : 1 / 1\r" : " : 0 / 1\r")),
                          std::string::npos)
                    << log;
                EXPECT_EQ(log.find(untimedCount), std::string::npos) << log;
            }
            EXPECT_EQ(log.find(fromCommandCount), log.rfind(fromCommandCount)) << log;
            EXPECT_EQ(log.find(untimedCount), log.rfind(untimedCount)) << log;
        }
        platform::SetClock(previous);
    }
}

// An answer that reaches the engine before its page's frame waits for it,
// with everything that came after it, and is then timed from the frame it
// came after; no time ends that wait, but the run's stop does. The stop
// keeps what the subject did before it, whichever report came first: the
// answers already queued, or held for their frame, are the trial's (its
// line written, timed from the frame where its report is queued too, else
// n.a. with the log saying the run stopped first); an act after the stop
// counts for nothing. The cancel page comes without waiting for any other
// report.
TEST(EngineMorvathChrono, AnAnswerBeforeTheStopIsTheTrialsWhicheverReportCameFirst) {
    // How the stop is asked: not at all, by the stop event (Escape in the
    // runner's strip: dated when the engine sees it, at 450 ms), by Escape
    // in the page or by its close box, at stopMs.
    enum class Stop { None, Event, Escape, CloseBox };
    // When the window's proof of the page (its frame at 40 ms) reaches the
    // engine: before the answers, after the stop was asked (before the
    // engine took either), or never.
    enum class Frame { First, AfterStop, Never };
    struct Case {
        const char* what;
        Stop stop;
        int stopMs;
        Frame frame;
        // The answers (acts at 300 and 320 ms) were taken by the engine
        // before the stop, else they wait in the queue behind the stop's
        // report.
        bool answersTaken;
        const char* line;
        const char* origin;  // none: no trial's origin logged
        // The answer, and the click that ends the trial, are logged as given
        // after the stop.
        bool answerAfterStop;
        bool nextAfterStop;
    } cases[] = {
        {"no stop, the proof after the answers", Stop::None, 0, Frame::AfterStop, true, "260\tcat\t\r\n",
         "IDS_CHRONO_FROM_FRAME", false, false},
        {"answers queued at the strip's stop", Stop::Event, 0, Frame::First, false, "260\tcat\t\r\n",
         "IDS_CHRONO_FROM_FRAME", false, false},
        {"answers held for their frame at the strip's stop", Stop::Event, 0, Frame::Never, true, "n.a.\tcat\t\r\n",
         "IDS_CHRONO_STOPPED_BEFORE_FRAME", false, false},
        {"answers held, the proof queued behind the stop", Stop::Event, 0, Frame::AfterStop, true, "260\tcat\t\r\n",
         "IDS_CHRONO_FROM_FRAME", false, false},
        {"answers held for their frame at Escape", Stop::Escape, 400, Frame::Never, true, "n.a.\tcat\t\r\n",
         "IDS_CHRONO_STOPPED_BEFORE_FRAME", false, false},
        {"Escape told before the answers it came after", Stop::Escape, 400, Frame::First, false, "260\tcat\t\r\n",
         "IDS_CHRONO_FROM_FRAME", false, false},
        {"the close box before the answers it came after", Stop::CloseBox, 400, Frame::First, false, "260\tcat\t\r\n",
         "IDS_CHRONO_FROM_FRAME", false, false},
        {"answers after Escape", Stop::Escape, 200, Frame::First, false, "", nullptr, true, true},
        // The answer before it (no frame known: n.a.), the click that would
        // have ended the trial after it.
        {"Escape between the answer and the click on Next", Stop::Escape, 310, Frame::Never, true, "",
         "IDS_CHRONO_STOPPED_BEFORE_FRAME", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::FakeClock clock;
        platform::Clock* previous = platform::SetClock(&clock);
        {
            MorvathRun run;
            run.Script(
                PageScript("TRIAL_ORDER=<1-2>\nRESPONSE_FORMAT=<$RTIME><$RESPONSE1>\nRESPONSE_ITEM1=<ITEM answer>\n",
                           "X10=SHOW_TEMPLATE<page.htm>\n"
                           "X20=START_CHRONO\n"
                           "X30=GET_RESPONSES<NON_RESPONSE_AUTHORISED no>\n"));
            run.Page("page.htm", kTemplate);
            platform::ManualResetEvent stop;
            run.engine->SetStopEvent(&stop);
            ASSERT_EQ(run.Start(), 0) << run.Log();
            run.Click("COMMAND::INSTRUCTIONS_READ");
            const std::int64_t chrono = clock.NowNs();
            const auto at = [&](int ms) { return chrono + std::int64_t{ms} * 1'000'000; };
            run.Click("COMMAND::NEXT_TRIAL");
            ASSERT_EQ(run.page.frameStamps.size(), 1u);
            const std::uint64_t trialPage = run.page.screenPage;
            MorvathEventQueue& events = run.engine->GetEvents();
            const auto proof = [&] { events.PostFrameShown(run.page.frameStamps.back(), at(40)); };
            if (c.frame == Frame::First) {
                proof();
                run.Pump();
            }
            // The subject answers 300 ms in, and goes on; the engine looks
            // at 450 ms.
            clock.AdvanceMs(450);
            const auto answers = [&] {
                events.PostCommand(*pagetext::CommandFromLink("COMMAND::POST_RESPONSES", "answer=cat"), trialPage,
                                   at(300));
                events.PostCommand("NEXT_TRIAL", trialPage, at(320));
            };
            if (c.answersTaken) {
                answers();
                run.Pump();
                if (c.frame != Frame::First) {
                    EXPECT_EQ(run.ResponseFile(), "") << "the answer waits for its frame";
                }
            }
            switch (c.stop) {
                case Stop::None:
                    break;
                case Stop::Event:
                    stop.Set();
                    break;
                case Stop::Escape:
                    events.PostKey(PAGE_KEY_ESCAPE, at(c.stopMs));
                    break;
                case Stop::CloseBox:
                    events.PostCloseAsked(at(c.stopMs));
                    break;
            }
            if (!c.answersTaken) answers();
            if (c.frame == Frame::AfterStop) proof();
            run.Pump();
            EXPECT_EQ(run.ResponseFile(), c.line);
            const std::string log = run.Log();
            const std::string origin = "\t" + run.Text("IDS_START_CHRONO") + " (1) : ";
            if (c.origin) {
                EXPECT_NE(log.find(origin + run.Text(c.origin) + "\r"), std::string::npos) << log;
            } else {
                EXPECT_EQ(log.find(origin), std::string::npos) << log;
            }
            const std::string after = run.Text("IDS_COMMAND_AFTER_STOP");
            EXPECT_EQ(log.find(after + " : POST_RESPONSES") != std::string::npos, c.answerAfterStop) << log;
            EXPECT_EQ(log.find(after + " : NEXT_TRIAL") != std::string::npos, c.nextAfterStop) << log;
            EXPECT_EQ(log.find(run.Text("IDS_COMMAND_OF_PAGE_LEFT")), std::string::npos) << log;
            if (c.stop == Stop::None) {
                EXPECT_FALSE(run.engine->IsEnded());
            } else {
                // The cancel page, in place of the next trial's that the
                // answers began, and nothing more.
                EXPECT_TRUE(stop.IsSet());
                EXPECT_TRUE(run.engine->IsEnded());
                EXPECT_NE(run.page.screen->find(run.Text("IDS_EXPERIMENT_CANCELED")), std::string::npos);
                // The very text the window was given ready at the start, so
                // that it only comes in front: a text that differed by a
                // byte would be loaded on the subject's way out.
                EXPECT_EQ(run.page.readyRunnerTexts, std::vector<std::string>{*run.page.screen});
                EXPECT_FALSE(run.page.closed);
                const std::string canceled = run.Text("IDS_EXPERIMENT_CANCELED");
                EXPECT_EQ(log.find(canceled), log.rfind(canceled)) << log;
            }
        }
        platform::SetClock(previous);
    }
}

// A page on screen before START_CHRONO (a WAIT between them): the window
// proves the frame it was shown in, earlier than the command, and the clock
// runs from the command, never from before it.
TEST(EngineMorvathChrono, APageShownBeforeStartChronoIsTimedFromTheCommand) {
    platform::FakeClock clock;
    platform::Clock* previous = platform::SetClock(&clock);
    {
        MorvathRun run;
        run.Script(PageScript("TRIAL_ORDER=<1>\nRESPONSE_FORMAT=<$RTIME><$RESPONSE1>\nRESPONSE_ITEM1=<ITEM answer>\n",
                              "X10=SHOW_TEMPLATE<page.htm>\n"
                              "X20=WAIT<300>\n"
                              "X30=START_CHRONO\n"
                              "X40=GET_RESPONSES<NON_RESPONSE_AUTHORISED no>\n"));
        run.Page("page.htm", kTemplate);
        ASSERT_EQ(run.Start(), 0) << run.Log();
        run.Click("COMMAND::INSTRUCTIONS_READ");
        const std::int64_t shown = clock.NowNs() + 10'000'000;
        run.Click("COMMAND::NEXT_TRIAL");
        ASSERT_TRUE(run.engine->IsWaitPending());
        clock.AdvanceMs(300);
        run.ElapseWait();
        ASSERT_FALSE(run.page.frameStamps.empty());
        run.engine->GetEvents().PostFrameShown(run.page.frameStamps.back(), shown);
        run.Pump();
        clock.AdvanceMs(450);
        run.Click("COMMAND::POST_RESPONSES", "answer=cat");
        run.Click("COMMAND::NEXT_TRIAL");
        EXPECT_EQ(run.ResponseFile(), "450\tcat\t\r\n");
        run.engine->GetEvents().PostQuit();
        EXPECT_TRUE(run.engine->RunMessageLoop());
        const std::string log = run.Log();
        EXPECT_NE(log.find(run.Text("IDS_START_CHRONO") + " (1) : " + run.Text("IDS_CHRONO_FROM_COMMAND_SHOWN")),
                  std::string::npos)
            << log;
        // A proven page: not among the trials timed without a proof.
        EXPECT_NE(log.find(run.Text("IDS_CHRONO_FROM_COMMAND_COUNT") + " : 0 / 1"), std::string::npos) << log;
    }
    platform::SetClock(previous);
}

// The subject clicks the submit button and, a few ms later, presses Return
// on it, or clicks it twice: both posts reach the engine before the
// NEXT_TRIAL_AUTO the first one ran. The first answers the trial; the
// second changes neither its reaction time nor its answer, and runs no
// command of the trial again.
TEST(EngineMorvathChrono, ASecondPostOfAnAnsweredPageChangesNothing) {
    platform::FakeClock clock;
    platform::Clock* previous = platform::SetClock(&clock);
    {
        MorvathRun run;
        run.Script(PageScript("TRIAL_ORDER=<1-2>\nRESPONSE_FORMAT=<$RTIME><$RESPONSE1>\nRESPONSE_ITEM1=<ITEM answer>\n",
                              "X10=SHOW_TEMPLATE<page.htm>\n"
                              "X20=START_CHRONO\n"
                              "X30=GET_RESPONSES\n"
                              "X40=NEXT_TRIAL_AUTO\n"));
        run.Page("page.htm", kTemplate);
        ASSERT_EQ(run.Start(), 0) << run.Log();
        run.Click("COMMAND::INSTRUCTIONS_READ");
        const std::int64_t chrono = clock.NowNs();
        const auto at = [&](int ms) { return chrono + std::int64_t{ms} * 1'000'000; };
        run.Click("COMMAND::NEXT_TRIAL");
        ASSERT_FALSE(run.page.frameStamps.empty());
        const std::uint64_t trialPage = run.page.screenPage;
        MorvathEventQueue& events = run.engine->GetEvents();
        events.PostFrameShown(run.page.frameStamps.back(), at(40));
        run.Pump();
        clock.AdvanceMs(450);
        events.PostCommand(*pagetext::CommandFromLink("COMMAND::POST_RESPONSES", "answer=cat"), trialPage, at(300));
        events.PostCommand(*pagetext::CommandFromLink("COMMAND::POST_RESPONSES", "answer=dog"), trialPage, at(302));
        run.Pump();
        EXPECT_EQ(run.ResponseFile(), "260\tcat\t\r\n");
        EXPECT_NE(run.page.screenPage, trialPage) << "the second trial's page came once";
        EXPECT_NE(run.Log().find(run.Text("IDS_SECOND_POST_OF_ANSWERED_PAGE")), std::string::npos) << run.Log();
        run.engine->GetEvents().PostQuit();
        EXPECT_TRUE(run.engine->RunMessageLoop());
    }
    platform::SetClock(previous);
}

// The page window's thread can flush the page before the engine's thread
// gets from the page's command to START_CHRONO (a busy machine): that frame
// is the origin, as the list ran on with no time of the script's own. A
// pause between them (a WAIT, a box the subject reads) puts the clock at the
// command.
TEST(EngineMorvathChrono, AFrameFlushedWhileTheListRanOnToStartChronoIsTheOrigin) {
    // A box stays up until someone answers it.
    class SlowPrompt : public testsupport::RecordingPrompt {
    public:
        explicit SlowPrompt(platform::FakeClock& clock) : m_clock(clock) {}
        void BeforeAnswer() override { m_clock.AdvanceMs(2000); }

    private:
        platform::FakeClock& m_clock;
    };
    struct Case {
        const char* what;
        const char* between;  // commands between the page's change and START_CHRONO
        int frameMs;          // the window's flush, after the page's change
        const char* rtime;
        const char* origin;
    } cases[] = {
        {"nothing between", "", 1, "542", "IDS_CHRONO_FROM_FRAME"},
        {"a sound between", "X25=PLAY_SOUND<tone.wav>\n", 1, "542", "IDS_CHRONO_FROM_FRAME"},
        {"a box between", "X25=PLAY_SOUND<missing.wav>\n", 1, "540", "IDS_CHRONO_FROM_COMMAND_SHOWN"},
        // The box is up from 3 ms to 2003 ms: a frame flushed while it was
        // up is a frame before the box's time, which belongs to nobody's
        // reaction.
        {"a frame while a box between was up", "X25=PLAY_SOUND<missing.wav>\n", 1000, "540",
         "IDS_CHRONO_FROM_COMMAND_SHOWN"},
        {"a WAIT between", "X25=WAIT<300>\n", 1, "540", "IDS_CHRONO_FROM_COMMAND_SHOWN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::FakeClock clock;
        platform::Clock* previous = platform::SetClock(&clock);
        {
            MorvathRun run;
            SlowPrompt prompt(clock);
            run.Script(
                PageScript("TRIAL_ORDER=<1>\nRESPONSE_FORMAT=<$RTIME><$RESPONSE1>\nRESPONSE_ITEM1=<ITEM answer>\n",
                           std::string("X10=SHOW_TEMPLATE<page.htm>\n"
                                       "X20=REPLACE_STRING<WORD #WORD>\n") +
                               c.between +
                               "X30=START_CHRONO\n"
                               "X40=GET_RESPONSES<NON_RESPONSE_AUTHORISED no>\n"));
            run.Page("page.htm", kTemplate);
            run.StimulusFile("tone.wav", "sound");
            ASSERT_EQ(run.Start(), 0) << run.Log();
            run.Click("COMMAND::INSTRUCTIONS_READ");
            // The engine's thread takes 3 ms from the page's last change to
            // its next command; the window flushed the page 1 ms after it.
            const std::int64_t changed = clock.NowNs();
            run.page.onChange = [&] {
                if (run.page.calls.back() == "Replace") clock.AdvanceMs(3);
            };
            run.Click("COMMAND::NEXT_TRIAL");
            if (run.engine->IsWaitPending()) {
                clock.AdvanceMs(300);
                run.ElapseWait();
            }
            ASSERT_EQ(run.page.frameStamps.size(), 1u);
            run.engine->GetEvents().PostFrameShown(run.page.frameStamps.back(),
                                                   changed + std::int64_t{c.frameMs} * 1'000'000);
            run.Pump();
            clock.AdvanceMs(540);
            run.Click("COMMAND::POST_RESPONSES", "answer=cat");
            run.Click("COMMAND::NEXT_TRIAL");
            EXPECT_EQ(run.ResponseFile(), std::string(c.rtime) + "\tcat\t\r\n");
            run.engine->GetEvents().PostQuit();
            EXPECT_TRUE(run.engine->RunMessageLoop());
            const std::string log = run.Log();
            EXPECT_NE(log.find(run.Text("IDS_START_CHRONO") + " (1) : " + run.Text(c.origin) + "\r"), std::string::npos)
                << log;
        }
        platform::SetClock(previous);
    }
}

// A reaction ends at the subject's act, where the window saw it, not when
// the command has come through the browser and the queue; without such a
// stamp, at the command's arrival.
TEST(EngineMorvathChrono, TheReactionEndsAtTheSubjectsAct) {
    struct Case {
        const char* what;
        const char* chrono;
        // Milliseconds after the trial's page came: the act that armed the
        // clock (WITHCOMMAND; -1: no act known) and its arrival; the act of
        // the post (-1: none known) and its arrival.
        int armActMs, armArrivalMs, postActMs, postArrivalMs;
        const char* rtime;
    } cases[] = {
        {"page on screen, act known", "START_CHRONO", 0, 0, 500, 540, "500"},
        {"page on screen, act unknown", "START_CHRONO", 0, 0, -1, 540, "540"},
        {"armed and posted by acts", "START_CHRONO<WITHCOMMAND ID=2>", 100, 130, 700, 720, "600"},
        {"armed by arrival, posted by act", "START_CHRONO<WITHCOMMAND ID=2>", -1, 130, 700, 720, "570"},
        {"posted by an act made while the armed command was on its way", "START_CHRONO<WITHCOMMAND ID=2>", -1, 130, 120,
         150, "n.a."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::FakeClock clock;
        platform::Clock* previous = platform::SetClock(&clock);
        {
            MorvathRun run;
            const std::string events = "X10=SHOW_TEMPLATE<page.htm>\nX20=" + std::string(c.chrono) +
                                       "\nX30=GET_RESPONSES<NON_RESPONSE_AUTHORISED no>\n";
            run.Script(PageScript(
                "TRIAL_ORDER=<1>\nRESPONSE_FORMAT=<$RTIME><$RESPONSE1>\nRESPONSE_ITEM1=<ITEM answer>\n", events));
            run.Page("page.htm", kTemplate);
            run.StimulusFile("tone.wav", "sound");
            ASSERT_EQ(run.Start(), 0) << run.Log();
            run.Click("COMMAND::INSTRUCTIONS_READ");
            const std::int64_t shown = clock.NowNs();
            run.Click("COMMAND::NEXT_TRIAL");
            if (!run.page.frameStamps.empty())
                run.engine->GetEvents().PostFrameShown(run.page.frameStamps.back(), shown);
            const auto at = [&](int ms) { return ms < 0 ? std::int64_t{0} : shown + std::int64_t{ms} * 1'000'000; };
            clock.AdvanceMs(c.armArrivalMs);
            run.Click("COMMAND::{ID=2}PLAY_SOUND<tone.wav>", "", at(c.armActMs));
            clock.AdvanceMs(c.postArrivalMs - c.armArrivalMs);
            run.Click("COMMAND::POST_RESPONSES", "answer=cat", at(c.postActMs));
            run.Click("COMMAND::NEXT_TRIAL");
            EXPECT_EQ(run.ResponseFile(), std::string(c.rtime) + "\tcat\t\r\n");
        }
        platform::SetClock(previous);
    }
}

// START_CHRONO, then a write to the trial's page while it is still out of
// sight (loaded under the page shown, not yet proven and raised): the stamp
// asked at START_CHRONO may be answered with none (its proof cancelled by
// the write) or never, and the clock must not run from the command, while
// the page was covered. The engine asks again once the page is as the
// commands left it, and takes the first frame that shows the page. A page
// already on screen (before START_CHRONO, or after it and before the write)
// keeps its own frame.
TEST(EngineMorvathChrono, AWriteAfterStartChronoToAPageOutOfSightIsTimedFromItsFrame) {
    // The window's answer to a stamp: none yet, none ever (the page it was
    // asked for went), or a frame at that many ms after START_CHRONO.
    struct Answer {
        enum Kind { Nothing, Cancelled, At } kind = Nothing;
        int ms = 0;
    };
    struct Case {
        const char* what;
        const char* before;  // commands between the page and START_CHRONO
        Answer first;        // to the stamp START_CHRONO asked
        Answer second;       // to the one asked once the write was made
        const char* rtime;
        const char* origin;
    } cases[] = {
        {"the first stamp cancelled by the write",
         "",
         {Answer::Cancelled},
         {Answer::At, 60},
         "480",
         "IDS_CHRONO_FROM_FRAME"},
        {"the first stamp never answered", "", {Answer::Nothing}, {Answer::At, 60}, "480", "IDS_CHRONO_FROM_FRAME"},
        // The page came in front as it was before the write (2 ms after
        // START_CHRONO, 3 ms before the write): it was seen from then on.
        {"the page raised before the write reached it",
         "",
         {Answer::At, 2},
         {Answer::At, 60},
         "538",
         "IDS_CHRONO_FROM_FRAME"},
        // On screen at the WAIT, before START_CHRONO.
        {"the page on screen before START_CHRONO",
         "X20=WAIT<300>\n",
         {Answer::At, -290},
         {Answer::At, 60},
         "540",
         "IDS_CHRONO_FROM_COMMAND_SHOWN"},
        {"no frame by the answer", "", {Answer::Cancelled}, {Answer::Nothing}, "n.a.", "IDS_CHRONO_BEFORE_FRAME"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::FakeClock clock;
        platform::Clock* previous = platform::SetClock(&clock);
        {
            MorvathRun run;
            run.Script(
                PageScript("TRIAL_ORDER=<1>\nRESPONSE_FORMAT=<$RTIME><$RESPONSE1>\nRESPONSE_ITEM1=<ITEM answer>\n",
                           std::string("X10=SHOW_TEMPLATE<page.htm>\n") + c.before +
                               "X30=START_CHRONO\n"
                               "X40=REPLACE_STRING<WORD #WORD>\n"
                               "X50=GET_RESPONSES<NON_RESPONSE_AUTHORISED no>\n"));
            run.Page("page.htm", kTemplate);
            ASSERT_EQ(run.Start(), 0) << run.Log();
            run.Click("COMMAND::INSTRUCTIONS_READ");
            // The engine's thread takes 5 ms from START_CHRONO to the write.
            run.page.onStamp = [&] {
                if (run.page.frameStamps.size() == 1) clock.AdvanceMs(5);
            };
            run.Click("COMMAND::NEXT_TRIAL");
            if (run.engine->IsWaitPending()) {
                clock.AdvanceMs(300);
                run.ElapseWait();
            }
            const std::int64_t chrono = clock.NowNs() - 5'000'000;
            EXPECT_EQ(run.page.screen, run.page.body);
            ASSERT_GE(run.page.frameStamps.size(), 1u);
            EXPECT_EQ(run.page.frameStamps.size(), 2u) << "a stamp asked again after the write";
            const auto answer = [&](std::size_t stamp, const Answer& a) {
                if (stamp >= run.page.frameStamps.size()) return;
                const std::uint64_t serial = run.page.frameStamps[stamp];
                if (a.kind == Answer::Cancelled) run.engine->GetEvents().PostFrameUnproven(serial);
                if (a.kind == Answer::At)
                    run.engine->GetEvents().PostFrameShown(serial, chrono + std::int64_t{a.ms} * 1'000'000);
            };
            answer(0, c.first);
            answer(1, c.second);
            run.Pump();
            clock.AdvanceMs(535);
            run.Click("COMMAND::POST_RESPONSES", "answer=cat", chrono + 540'000'000);
            run.Click("COMMAND::NEXT_TRIAL");
            if (c.second.kind == Answer::Nothing) {
                // The answer waits for the frame asked for after the write,
                // until the window closes without one.
                EXPECT_EQ(run.ResponseFile(), "");
                run.engine->GetEvents().PostQuit();
                EXPECT_TRUE(run.engine->RunMessageLoop());
            }
            EXPECT_EQ(run.ResponseFile(), std::string(c.rtime) + "\tcat\t\r\n");
            const std::string log = run.Log();
            EXPECT_NE(log.find(run.Text("IDS_START_CHRONO") + " (1) : " + run.Text(c.origin) + "\r"), std::string::npos)
                << log;
        }
        platform::SetClock(previous);
    }
}

// A command a page's script gives of its own (a sound played from its load
// handler, which the window holds until the page is in front and hands on
// just before the frame that shows it) is no act of the subject's: the
// clock still waits for the page's frame. Only a command given by the
// subject's click or key, or the answer itself, before that frame leaves
// the trial without a reaction time.
TEST(EngineMorvathChrono, AScriptsOwnCommandIsNoActOfTheSubject) {
    struct Case {
        const char* what;
        const char* command;  // given before the page's frame
        int actMs;            // its act, after START_CHRONO; -1: a script's, with none
        const char* rtime;
        const char* origin;
    } cases[] = {
        {"a sound the page's script plays", "COMMAND::PLAY_SOUND<tone.wav>", -1, "500", "IDS_CHRONO_FROM_FRAME"},
        {"a sound the subject asked for", "COMMAND::PLAY_SOUND<tone.wav>", 10, "n.a.", "IDS_CHRONO_BEFORE_FRAME"},
        // The answer came before the page was on screen, whoever sent it.
        {"a form the page's script sends", "COMMAND::POST_RESPONSES", -1, "n.a.", "IDS_CHRONO_BEFORE_FRAME"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::FakeClock clock;
        platform::Clock* previous = platform::SetClock(&clock);
        {
            MorvathRun run;
            run.Script(
                PageScript("TRIAL_ORDER=<1>\nRESPONSE_FORMAT=<$RTIME><$RESPONSE1>\nRESPONSE_ITEM1=<ITEM answer>\n",
                           "X10=SHOW_TEMPLATE<page.htm>\n"
                           "X20=START_CHRONO\n"
                           "X30=GET_RESPONSES<NON_RESPONSE_AUTHORISED no>\n"));
            run.Page("page.htm", kTemplate);
            run.StimulusFile("tone.wav", "sound");
            ASSERT_EQ(run.Start(), 0) << run.Log();
            run.Click("COMMAND::INSTRUCTIONS_READ");
            const std::int64_t chrono = clock.NowNs();
            const auto at = [&](int ms) { return chrono + std::int64_t{ms} * 1'000'000; };
            run.Click("COMMAND::NEXT_TRIAL");
            ASSERT_EQ(run.page.frameStamps.size(), 1u);
            clock.AdvanceMs(20);
            const bool post = std::string(c.command) == "COMMAND::POST_RESPONSES";
            run.Click(c.command, post ? "answer=cat" : "", c.actMs < 0 ? 0 : at(c.actMs));
            run.engine->GetEvents().PostFrameShown(run.page.frameStamps.back(), at(40));
            run.Pump();
            if (!post) {
                clock.AdvanceMs(520);
                run.Click("COMMAND::POST_RESPONSES", "answer=cat", at(540));
            }
            run.Click("COMMAND::NEXT_TRIAL");
            EXPECT_EQ(run.ResponseFile(), std::string(c.rtime) + "\tcat\t\r\n");
            const std::string log = run.Log();
            EXPECT_NE(log.find(run.Text("IDS_START_CHRONO") + " (1) : " + run.Text(c.origin) + "\r"), std::string::npos)
                << log;
        }
        platform::SetClock(previous);
    }
}

TEST_F(EngineMorvathTest, TheReactionTimeRunsFromTheArmedCommandToTheLastPost) {
    platform::FakeClock clock;
    platform::Clock* previous = platform::SetClock(&clock);
    run.Script(
        PageScript("TRIAL_ORDER=<1>\nRESPONSE_FORMAT=<$RTIME><$RESPONSE1><$RESPONSE2>\n"
                   "RESPONSE_ITEM1=<ITEM answer>\nRESPONSE_ITEM2=<ITEM $ID_SUBMIT>\n",
                   "X10=START_CHRONO<WITHCOMMAND ID=2>\n"
                   "X20=SHOW_TEMPLATE<page.htm>\n"
                   "X30=GET_RESPONSES\n"));
    run.Page("page.htm", "<p>x</p>");
    run.StimulusFile("tone.wav", "sound");
    ASSERT_EQ(run.Start(), 0) << run.Log();
    run.Click("COMMAND::INSTRUCTIONS_READ");
    run.Click("COMMAND::NEXT_TRIAL");
    clock.AdvanceMs(300);
    run.Click("COMMAND::{ID=3}PLAY_SOUND<tone.wav>");  // another ID: no start
    clock.AdvanceMs(200);
    run.Click("COMMAND::{ID=2}PLAY_SOUND<tone.wav>");
    clock.AdvanceMs(400);
    run.Click("COMMAND::{ID=2}PLAY_SOUND<tone.wav>");  // started already
    clock.AdvanceMs(300);
    // An image button named go sends its coordinates.
    run.Click("COMMAND::POST_RESPONSES", "answer=cat&go.x=10&go.y=20");
    run.Click("COMMAND::NEXT_TRIAL");
    EXPECT_EQ(run.ResponseFile(), "700\tcat\tgo\t\r\n");
    platform::SetClock(previous);
}

}  // namespace
