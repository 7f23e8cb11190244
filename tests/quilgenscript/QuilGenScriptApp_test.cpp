/*
 * Tests the editor application's start, end and command line: a start fails with an error box when
 * no language file is found or the given script cannot be opened, a start empties the runner's log
 * and opens an untitled script, and the chosen look carries to the next start. Closing a modified
 * script ends the program unless Cancel is answered, each session seeds the random generator once,
 * and the command line yields one script path. Each test starts the app with Start, answers boxes
 * through m_prompt, and resets m_app to end one session before the next.
 */
#include "EditorTestSupport.h"

#include <QSignalSpy>

#include "DataRandom.h"
#include "LogExperiment.h"
#include "Random.h"
#include "TrialOrderChoice.h"

namespace {

using editortest::EditorTest;

TEST_F(EditorTest, WithoutALanguageFileNothingOpens) {
    const std::string empty = (m_dir.path() / "empty").string() + "/";
    std::filesystem::create_directories(empty);
    // The program folder points at an empty folder for this start only and is set back before any
    // assertion can return, so later tests find their language file again.
    platform::SetProgramFolderForTests(empty);
    const bool started = Start();
    platform::SetProgramFolderForTests(editortest::Env().programFolder);
    EXPECT_FALSE(started);
    EXPECT_EQ(m_app->GetMainFrame(), nullptr);
    ASSERT_FALSE(m_prompt.Boxes().empty());
    const auto box = m_prompt.Boxes().back();
    // The path the suite's configuration names: no language was found.
    EXPECT_EQ(box.text.rfind("Ressource file not found " + empty + "PackageString.", 0), 0u) << box.text;
    EXPECT_EQ(box.icon, platform::PromptIcon::Error);
}

TEST_F(EditorTest, StartingEmptiesTheRunnersLogAndOpensANewScript) {
    ASSERT_TRUE(Start());
    const std::string log = LogExperiment::GetInstance()->GetPath();
    EXPECT_NE(log.find("ZandrelExperiment.log"), std::string::npos);
    // Resetting m_app ends the first session, so the log can be filled from outside and the second
    // start shown to empty it.
    m_app.reset();
    testsupport::WriteAll(log, "a run's lines\n");
    ASSERT_TRUE(Start());
    EXPECT_EQ(testsupport::ReadAll(log), "");
    EXPECT_TRUE(Frame()->isVisible());
    EXPECT_EQ(Frame()->windowTitle().toStdString(), "@IDS_UNTITLED@ - QuilGenScript");
    EXPECT_EQ(Field(1001), "07/03/2016");
    EXPECT_EQ(Field(1002), "9.9.9.9");
    for (int id : {1003, 1004, 1005, 1006}) EXPECT_EQ(Field(id), "") << id;
    for (int id : {501, 502, 503, 504, 505, 506, 1007, 1008, 1009}) EXPECT_NE(Control(id), nullptr) << id;
    EXPECT_NE(Frame()->findChild<QWidget*>("d101"), nullptr);
}

TEST_F(EditorTest, AScriptThatCannotBeOpenedEndsTheStart) {
    EXPECT_FALSE(Start({m_dir.file("missing.spt")}));
    ASSERT_EQ(m_prompt.Boxes().size(), 1u);
    EXPECT_NE(m_prompt.Boxes()[0].text.find("missing.spt"), std::string::npos);
}

TEST_F(EditorTest, TheLookChosenIsTheLookOfTheNextStart) {
    ASSERT_TRUE(Start());
    uitest::Command(Frame(), 208)->trigger();
    m_app.reset();
    ASSERT_TRUE(Start());
    EXPECT_EQ(Frame()->GetApplicationLook(), 208u);
    EXPECT_TRUE(uitest::Command(Frame(), 208)->isChecked());
    // A look set by calling OnApplicationLook with 212, which none of the listed commands is,
    // leaves every listed command unchecked after the next start.
    Frame()->OnApplicationLook(212);
    m_app.reset();
    ASSERT_TRUE(Start());
    for (int id : {205, 206, 207, 208, 209, 210, 215, 216, 217, 218})
        EXPECT_FALSE(uitest::Command(Frame(), id)->isChecked()) << id;
}

// The question before changes are lost is a box with its own event loop:
// the window's end, whatever the answer and whichever way it was closed,
// ends the program; Cancel keeps both.
TEST_F(EditorTest, ClosingAModifiedScriptEndsTheProgramWhateverTheAnswer) {
    const struct {
        int answer;
        bool byMenu;
        bool ends;
    } cases[] = {
        {platform::IDYES, true, true},
        {platform::IDNO, true, true},
        {platform::IDNO, false, true},
        {platform::IDCANCEL, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.answer) + (c.byMenu ? " menu" : " close box"));
        Open(editortest::F1());
        Type(1003, "x");
        ASSERT_TRUE(Doc()->IsModified());
        QSignalSpy ended(m_app.get(), &CQuilGenScriptApp::ended);
        // AnswerLikeABox makes the prompt act as a box with its own event loop; it is switched off
        // again before each case resets the app.
        m_prompt.AnswerLikeABox();
        m_prompt.Answer(c.answer);
        if (c.byMenu)
            uitest::Command(Frame(), CMainFrame::ID_APP_EXIT)->trigger();
        else
            Frame()->close();
        if (c.ends) {
            // The end comes through the event loop, so the test waits for one ended signal rather
            // than checking at once.
            EXPECT_TRUE(uitest::WaitFor([&] { return ended.count() == 1; }));
            EXPECT_FALSE(Frame()->isVisible());
        } else {
            // Flush runs the pending events, so an end that came late would still show in the
            // count.
            uitest::Flush();
            EXPECT_EQ(ended.count(), 0);
            EXPECT_TRUE(Frame()->isVisible());
        }
        m_prompt.AnswerLikeABox(false);
        m_app.reset();
    }
}

// The Random button's lists come from the editor thread's generator, which
// every process starts at the same state: each session seeds it once, at its
// start, so that two sessions never draw the same lists.
TEST_F(EditorTest, EachSessionDrawsRandomListsOfItsOwn) {
    // draw orders 20 trials taken all together and returns the drawn list, so the list follows
    // from the generator's state at the call.
    const auto draw = [] {
        TrialOrderChoice choice(20);
        choice.block = TrialOrderChoice::kAllTrials;
        DataRandom random;
        const char* message = nullptr;
        EXPECT_TRUE(choice.DrawRandomList(random, &message));
        return choice.list;
    };
    const auto listOfSeed = [&](unsigned seed) {
        platform::SRand(seed);
        return draw();
    };
    // The list every session drew while nothing seeded the thread.
    const std::string unseeded = listOfSeed(1);
    std::vector<std::string> lists;
    for (unsigned seed : {0x5eed1u, 0x5eed2u}) {
        int asked = 0;
        // The seed source is replaced to count how often a start asks for a seed and to hand it a
        // known one.
        m_seedSource = [&] {
            ++asked;
            return seed;
        };
        // Seed 1 is set before each start, so the drawn list can differ from the unseeded one only
        // through the seeding the start does.
        platform::SRand(1);
        ASSERT_TRUE(Start());
        EXPECT_EQ(asked, 1);
        lists.push_back(draw());
        EXPECT_EQ(lists.back(), listOfSeed(seed)) << seed;
        EXPECT_NE(lists.back(), unseeded);
        m_app.reset();
    }
    EXPECT_NE(lists[0], lists[1]);
}

TEST_F(EditorTest, TheCommandLineTakesTheScriptWhole) {
    struct Case {
        std::vector<std::string> args;
        std::string path;
    } cases[] = {
        {{}, ""},
        {{"a b.spt"}, "a b.spt"},
        {{"--", "-style.spt"}, "-style.spt"},
        {{"--"}, ""},
    };
    // An empty list gives no file, a name with a space stays one path, after "--" a name starting
    // with "-" is taken as the file, and "--" alone gives none.
    for (const Case& c : cases)
        EXPECT_EQ(ProgramStart::Read(c.args, CQuilGenScriptApp::StartCommandLine()).file, c.path);
}

}  // namespace
