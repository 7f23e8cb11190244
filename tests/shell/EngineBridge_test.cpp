// The shell driving the engine framework's scripted test engine through a whole
// session: the settings read once by the document, the verification pass, then
// the run that writes the response file.
#include <gtest/gtest.h>

#include "LibRegistry.h"
#include "LibResourceString.h"
#include "PackageConfig.h"
#include "RunnerDispatcher.h"
#include "SExpeApp.h"
#include "SExpeDoc.h"
#include "ShellTestSupport.h"
#include "TestEngine.h"

namespace {

using shelltest::Env;
using shelltest::WaitFor;

// Before each test, sets up a fresh sandbox and program folder and writes the settings a runner
// reads, as the configuration program would.
class EngineBridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Env() prepares the shared test environment; the next line reads its programFolder.
        Env();
        platform::SetProgramFolderForTests(Env().programFolder);
        // The shell's strings come from PackageString.FRA in that folder, and SetUp stops here if
        // they cannot be loaded.
        ASSERT_TRUE(m_strings.Init(SExpeApp::STRING_SECTIONS, (Env().programFolder + "PackageString.FRA").c_str()));
        m_sandbox = std::make_unique<enginetest::EngineSandbox>();
        new LibRegistry("ZandrelPackage", "ORVIKdev");  // becomes the process-wide registry
        // What the configuration program writes before it starts a runner.
        PackageConfig config;
        config.SetSubjectCode("AB12", true);
        config.SetSubjectGroup("1", true);
        // The stimuli and response folders point into the sandbox, so the run's response file
        // lands where the first test reads it.
        config.SetDirStimuli(m_sandbox->stimuli.c_str(), true);
        config.SetDirResponse(m_sandbox->responses.c_str(), true);
    }
    void TearDown() override {
        // The sandbox goes first; then the program-folder override is cleared so that later tests
        // see none.
        m_sandbox.reset();
        platform::SetProgramFolderForTests("");
    }

    // Runs one session of the document on a script; true when it closed.
    bool RunSession(const std::string& script) {
        // The factory copies only this pointer, so every engine it builds reads the sandbox's one
        // fixed clock.
        enginetest::FixedClock* clock = &m_sandbox->clock;
        EngineFactory factory = [clock] {
            auto engine = std::make_unique<EngineAdapter<enginetest::TestEngine>>();
            engine->engine().SetClock(clock);
            return std::unique_ptr<RunnerEngine>(std::move(engine));
        };
        SExpeDoc* doc = nullptr;
        // Progress posts are ignored; each command goes to the document's OnCommand.
        RunnerDispatcher dispatcher([](int, int) {}, [&](int command) { doc->OnCommand(command); });
        SExpeDoc document(factory, &dispatcher);
        doc = &document;
        bool closed = false;
        // The document's own close request is answered by closing it, and closed ends the wait
        // below.
        QObject::connect(&document, &SExpeDoc::closeRequested, [&] { document.OnCloseDocument(); });
        QObject::connect(&document, &SExpeDoc::closed, [&] { closed = true; });
        // If the script cannot be opened, no session starts and nothing is awaited.
        if (!document.OnOpenDocument(script.c_str())) return false;
        m_experimentStarted = false;
        // False means the document did not close within the bound of 20000.
        const bool ok = WaitFor([&] { return closed; }, 20000);
        // Read before return, while the document still exists.
        m_experimentStarted = document.IsExperimentStarted();
        return ok;
    }

    LibResourceString m_strings;
    std::unique_ptr<enginetest::EngineSandbox> m_sandbox;
    // Records the programs the shell starts: the first test expects none, and the second expects
    // exactly one, whose last argument is the log path.
    shelltest::RecordingLauncher m_launcher;
    bool m_experimentStarted = false;
};

TEST_F(EngineBridgeTest, SessionVerifiesThenRunsAndWritesOneLinePerTestTrial) {
    const std::string script = m_sandbox->WriteScript("words.spt", enginetest::SmallScript("<$TRIAL>"));
    ASSERT_TRUE(RunSession(script));
    EXPECT_TRUE(m_experimentStarted);
    EXPECT_TRUE(m_launcher.Started().empty()) << m_sandbox->LogText();
    // The name is the script's base name followed by the subject code and group set in SetUp:
    // words + AB12 + 1 gives words_AB121.rsp.
    const std::string responses = testsupport::ReadAll(m_sandbox->responses + "/words_AB121.rsp");
    // Three lines, one per test trial, numbered 1 to 3, each followed by a tab and ended by CR LF.
    EXPECT_EQ(responses, "1\t\r\n2\t\r\n3\t\r\n");
}

TEST_F(EngineBridgeTest, ScriptThatFailsVerificationShowsTheLogAndNeverRuns) {
    // A script with nothing but an INFORMATION section and its TITLE.
    const std::string script = m_sandbox->WriteScript("broken.spt", "[INFORMATION]\r\nTITLE=Broken\r\n");
    // The session still closes, so RunSession returns true even though nothing ran.
    ASSERT_TRUE(RunSession(script));
    EXPECT_FALSE(m_experimentStarted);
    const auto started = m_launcher.Started();
    ASSERT_EQ(started.size(), 1u);
    // The program started is given the experiment log's path as its last argument.
    EXPECT_EQ(started[0].back(), LogExperiment::GetInstance()->GetPath());
    EXPECT_NE(m_sandbox->LogText().find("!"), std::string::npos);
}

}  // namespace
