// The web-page example of the manual, in either language, copied as a reader
// copies it: the blocks of the page "MorvathConfig and web-page experiments"
// that name a file (their title) become that file, and the run goes through
// them as the subject would, by their own links and forms: a change to the
// runner that the manual's text no longer matches fails here.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <string>

#include "Clock.h"
#include "EngineMorvath.h"
#include "MorvathFakes.h"
#include "PictureBytes.h"
#include "TestSupport.h"

namespace {

using morvathtest::MorvathRun;

// The characters the manual writes as references inside its blocks.
std::string Unescaped(std::string text) {
    const std::pair<const char*, const char*> kReferences[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&amp;", "&"}};
    for (const auto& [reference, character] : kReferences) {
        for (size_t at = text.find(reference); at != std::string::npos; at = text.find(reference, at + 1))
            text.replace(at, std::string(reference).size(), character);
    }
    return text;
}

// The manual's example files: file name -> text.
std::map<std::string, std::string> ExampleFiles(const std::string& language) {
    const std::string page =
        testsupport::ReadAll(std::string(ZANDREL_MANUAL_DIR) + "/Manual_" + language + "/morvathconfig.htm");
    std::map<std::string, std::string> files;
    const std::regex block(R"re(<pre id="example-[a-z]+" title="([^"]+)">([\s\S]*?)</pre>)re");
    for (std::sregex_iterator it(page.begin(), page.end(), block), end; it != end; ++it)
        files[(*it)[1]] = Unescaped((*it)[2]);
    return files;
}

std::string Upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// The value of the first attribute `name` of the page's text that holds
// `holding` (in any case), as the browser hands it to the page's script
// (references decoded); "" when none.
std::string Attribute(const std::string& body, const std::string& name, const std::string& holding) {
    const std::regex attribute(name + R"re(="([^"]*)")re", std::regex::icase);
    for (std::sregex_iterator it(body.begin(), body.end(), attribute), end; it != end; ++it) {
        const std::string value = Unescaped((*it)[1]);
        if (Upper(value).find(Upper(holding)) != std::string::npos) return value;
    }
    return std::string();
}

// The answer a careful subject gives to the picture on the page.
std::string AnswerFor(const std::string& body) {
    if (body.find("cat.png") != std::string::npos) return "YES";
    if (body.find("chair.png") != std::string::npos) return "NO";
    return std::string();
}

class ManualExample : public ::testing::TestWithParam<const char*> {};

TEST_P(ManualExample, RunsToItsEndAsTheManualSays) {
    const std::map<std::string, std::string> files = ExampleFiles(GetParam());
    ASSERT_EQ(files.size(), 4u) << "the script, the instructions and two trial pages";
    ASSERT_TRUE(files.count("animals.ksc"));
    ASSERT_TRUE(files.count("intro.htm"));
    ASSERT_TRUE(files.count("stimuli/links.htm"));
    ASSERT_TRUE(files.count("stimuli/form.htm"));

    MorvathRun run;
    run.Script(files.at("animals.ksc"));
    // The instructions lie beside the script, the pages and pictures in the
    // stimuli folder.
    testsupport::WriteAll(run.sandbox.scripts + "/intro.htm", files.at("intro.htm"));
    run.Page("links.htm", files.at("stimuli/links.htm"));
    run.Page("form.htm", files.at("stimuli/form.htm"));
    run.StimulusFile("cat.png", picturebytes::Gif(1));
    run.StimulusFile("chair.png", picturebytes::Gif(1));
    ASSERT_EQ(run.Verify(), 0) << run.Log();
    ASSERT_EQ(run.Start(), 0) << run.Log();
    // The window proves each page START_CHRONO times as soon as it is asked:
    // an answer waits for its page's frame, as with a real window.
    run.page.onStamp = [&run] {
        run.engine->GetEvents().PostFrameShown(run.page.frameStamps.back(), platform::GetClock().NowNs());
    };

    // The instruction page's link starts the trials; the test phase's page
    // (the runner's own) waits for its link.
    ASSERT_TRUE(run.page.body.has_value());
    const std::string start = Attribute(*run.page.body, "href", "INSTRUCTIONS_READ");
    ASSERT_FALSE(start.empty()) << *run.page.body;
    run.Click(start);
    const std::string phase = Attribute(*run.page.body, "href", "COMMAND::");
    ASSERT_NE(phase.find("NEXT_TRIAL"), std::string::npos) << *run.page.body;
    run.Click(phase);

    // Each trial page is answered once, by its link or by its form; the next
    // trial comes by itself.
    std::set<std::string> ways;
    for (int trial = 0; trial < 2; ++trial) {
        SCOPED_TRACE(trial);
        const std::string body = *run.page.body;
        const std::string answer = AnswerFor(body);
        ASSERT_FALSE(answer.empty()) << "the picture's name is in the page: " << body;
        const std::string action = Attribute(body, "action", "COMMAND::");
        if (action.empty()) {
            // The link whose answer is the right one, however it is written:
            // the runner decides whether it names the item.
            std::string link;
            for (const char* separator : {" ", "="})
                if (link.empty()) link = Attribute(body, "href", "POST_RESPONSES<ANIMAL" + (separator + answer) + ">");
            ASSERT_FALSE(link.empty()) << body;
            ways.insert("link");
            run.Click(link);
        } else {
            // As the browser posts the checked radio button.
            ASSERT_NE(Attribute(body, "method", "post"), "") << body;
            ASSERT_NE(body.find("name=\"ANIMAL\" value=\"" + answer + "\""), std::string::npos) << body;
            ways.insert("form");
            run.Click(action, "ANIMAL=" + answer);
        }
        EXPECT_TRUE(run.TakeBoxes().empty()) << run.Log();
    }
    EXPECT_EQ(ways, (std::set<std::string>{"form", "link"}));

    // The runner's final page, and its link out.
    EXPECT_TRUE(run.engine->IsRunCompleted()) << run.Log();
    const std::string quit = Attribute(*run.page.body, "href", "COMMAND::");
    ASSERT_NE(quit.find("FINISHED"), std::string::npos) << *run.page.body;
    run.Click(quit);
    EXPECT_TRUE(run.page.closed);

    // One line per trial, in the run's random order; the reaction times are
    // the fake window's and only have their place.
    const std::string response = run.ResponseFile();
    const std::regex line(R"re(AB12\t([12])\t(cat|chair)\.png\t(YES|NO)\tok\t(n\.a\.|[0-9]+)\t\r\n)re");
    std::set<std::string> trials;
    for (std::sregex_iterator it(response.begin(), response.end(), line), end; it != end; ++it)
        trials.insert((*it)[1].str() + (*it)[2].str() + (*it)[3].str());
    EXPECT_EQ(trials, (std::set<std::string>{"1catYES", "2chairNO"})) << response;
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, ManualExample, ::testing::Values("ENG", "FRA"));

// What the manual says a reader's first guesses do: a link's address reaches
// the runner in capitals, so an answer named in small letters names no item;
// a form keeps its fields as they are.
TEST(ManualExampleGuesses, ALinkIsReadInCapitalsAFormAsItIs) {
    const std::map<std::string, std::string> files = ExampleFiles("ENG");
    ASSERT_TRUE(files.count("animals.ksc"));
    std::string script = files.at("animals.ksc");
    const std::string item = "<ITEM ANIMAL><VALUES YES NO>";
    ASSERT_NE(script.find(item), std::string::npos);
    script.replace(script.find(item), item.size(), "<ITEM animal><VALUES yes no>");
    const std::string order = "TRIAL_ORDER=<RANDOM 1-2>";
    ASSERT_NE(script.find(order), std::string::npos);
    script.replace(script.find(order), order.size(), "TRIAL_ORDER=<1-2>");

    MorvathRun run;
    run.Script(script);
    run.Page("links.htm", files.at("stimuli/links.htm"));
    run.Page("form.htm", files.at("stimuli/form.htm"));
    ASSERT_EQ(run.Start(), 0) << run.Log();
    // The window proves each page START_CHRONO times as soon as it is asked:
    // an answer waits for its page's frame, as with a real window.
    run.page.onStamp = [&run] {
        run.engine->GetEvents().PostFrameShown(run.page.frameStamps.back(), platform::GetClock().NowNs());
    };
    run.Click("COMMAND::INSTRUCTIONS_READ");
    run.Click("COMMAND::NEXT_TRIAL");
    run.TakeBoxes();
    // The link of the first trial: the field ANIMAL of no item.
    run.Click("COMMAND::POST_RESPONSES<animal yes>");
    const std::vector<std::string> boxes = run.TakeBoxes();
    ASSERT_FALSE(boxes.empty());
    EXPECT_NE(boxes.front().find(run.Text("IDS_UNKNOWN_RESPONSE_ITEM") + ": ANIMAL"), std::string::npos)
        << boxes.front();
    // A form sent without method="post": its fields come in its address,
    // which names no command.
    run.Click("COMMAND::POST_RESPONSES?animal=yes");
    const std::vector<std::string> unknown = run.TakeBoxes();
    ASSERT_FALSE(unknown.empty());
    EXPECT_NE(unknown.front().find(run.Text("IDS_UNKNOWN_COMMAND")), std::string::npos) << unknown.front();
    // The same trial's answer from a posted form, in small letters, is taken.
    run.Click("COMMAND::POST_RESPONSES", "animal=yes");
    EXPECT_TRUE(run.TakeBoxes().empty());
    run.Click("COMMAND::POST_RESPONSES", "animal=no");
    EXPECT_NE(run.ResponseFile().find("AB12\t1\tcat.png\tyes\t"), std::string::npos) << run.ResponseFile();
}

}  // namespace
