// The web-page runner as its program puts it together: the shell's
// verification with the runner's engine, then its own experiment thread with
// the real one-voice player (SDL's dummy audio) and a page window, here the
// fake one, clicked through by a scripted subject.
#include "MorvathProgram.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "Clock.h"
#include "EngineMorvath.h"
#include "LibRegistry.h"
#include "LibResourceString.h"
#include "MorvathFakes.h"
#include "PackageConfig.h"
#include "RunnerDispatcher.h"
#include "SExpeApp.h"
#include "SExpeDoc.h"
#include "SdlHost.h"
#include "ShellTestSupport.h"

namespace {

using shelltest::Env;
using shelltest::WaitFor;

const std::string kExample = std::string(ZANDREL_EXAMPLES_DIR) + "/words";

class MorvathProgramTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { SdlHost::UseForAudioOnly(); }

    void SetUp() override {
        Env();
        platform::SetProgramFolderForTests(Env().programFolder);
        ASSERT_TRUE(m_strings.Init(SExpeApp::STRING_SECTIONS, (Env().programFolder + "PackageString.FRA").c_str()));
        new LibRegistry("ZandrelPackage", "ORVIKdev");  // becomes the process-wide registry
        PackageConfig config;
        config.SetSubjectCode("AB12", true);
        config.SetSubjectGroup("1", true);
        config.SetDirStimuli((kExample + "/stimuli").c_str(), true);
        config.SetDirResponse(m_responses.path().string().c_str(), true);
    }
    void TearDown() override { platform::SetProgramFolderForTests(""); }

    LibResourceString m_strings;
    testsupport::TempDir m_responses;
    shelltest::RecordingLauncher m_launcher;
    shelltest::RecordingPrompt m_prompt;
};

TEST_F(MorvathProgramTest, TheExampleRunsToItsEndThroughTheShellAndEndsWith9993) {
    // The subject: at the instructions, start and leave the phase page; at
    // each word, answer "yes" and go on (past the training's end, the test
    // phase page too); after the last word, the final page's link.
    morvathtest::PageRecord page;
    std::atomic<int> words{0};
    std::vector<std::string> folders;
    std::mutex foldersLock;
    PageWindowFactory pages = [&](EngineMorvath& engine, MorvathEventQueue& events) -> std::unique_ptr<PageWindow> {
        {
            std::lock_guard lock(foldersLock);
            folders = PageCommandFolders(engine);
        }
        // Each command comes from the page it is clicked on: the one just
        // asked for, or the runner's page that follows it.
        page.onNavigate = [&events, &words, &page](const std::string& path) {
            const std::uint64_t shown = page.bodyPage;
            if (path.ends_with("/intro.htm")) {
                events.PostCommand("INSTRUCTIONS_READ", shown);
                events.PostCommand("NEXT_TRIAL", shown + 1);
                return;
            }
            const int n = ++words;
            events.PostCommand("POST_RESPONSES <answer=yes>", shown);
            events.PostCommand("NEXT_TRIAL", shown);
            if (n == 1) events.PostCommand("NEXT_TRIAL", shown + 1);  // the test phase's page
            if (n == 5) events.PostCommand("FINISHED", shown + 1);
        };
        // The window proves each page START_CHRONO times at once: the
        // answers, already queued, wait for that frame.
        page.onStamp = [&events, &page] {
            events.PostFrameShown(page.frameStamps.back(), platform::GetClock().NowNs());
        };
        return std::make_unique<morvathtest::FakePageWindow>(events, page);
    };

    std::vector<int> commands;
    SExpeDoc* doc = nullptr;
    RunnerDispatcher dispatcher([](int, int) {},
                                [&](int command) {
                                    commands.push_back(command);
                                    doc->OnCommand(command);
                                });
    SExpeDoc document(MakeEngineFactory<EngineMorvath>(), &dispatcher);
    doc = &document;
    document.SetExperimentProc(MakeMorvathExperimentProc(pages));
    bool closed = false;
    QObject::connect(&document, &SExpeDoc::closeRequested, [&] { document.OnCloseDocument(); });
    QObject::connect(&document, &SExpeDoc::closed, [&] { closed = true; });
    ASSERT_TRUE(document.OnOpenDocument((kExample + "/words.ksc").c_str()));
    ASSERT_TRUE(WaitFor([&] { return closed; }, 30000));

    EXPECT_EQ(commands, (std::vector<int>{ID_VERIFICATION_DONE, ID_EXPERIMENT_ABORTED}));
    EXPECT_TRUE(m_launcher.Started().empty());  // the log is never shown
    // Every run ends with 9993; this one went to its end.
    EXPECT_EQ(document.GetExitCode(), 0);
    EXPECT_EQ(words.load(), 5);
    EXPECT_TRUE(page.closed);
    {
        std::lock_guard lock(foldersLock);
        EXPECT_EQ(folders, (std::vector<std::string>{kExample, kExample + "/stimuli"}));
    }
    // The tone of every word played on the device: no box about a sound.
    for (const shelltest::Box& box : m_prompt.Boxes()) ADD_FAILURE() << box.text;
    // Four test trials, one line each, "yes" to every word.
    const std::string lines = testsupport::ReadAll(m_responses.path().string() + "/words_AB121.rsp");
    auto count = [&lines](const std::string& part) {
        int n = 0;
        for (std::size_t at = 0; (at = lines.find(part, at)) != std::string::npos; ++at) ++n;
        return n;
    };
    EXPECT_EQ(count("\r\n"), 4) << lines;
    EXPECT_EQ(count("AB12\t"), 4) << lines;
    EXPECT_EQ(count("\tyes\t"), 4) << lines;
}

}  // namespace
