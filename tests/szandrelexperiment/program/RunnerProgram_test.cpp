// The whole runner application in this process, as its main builds it (the
// application shell with the main runner's engine), headless: the settings in
// the settings store, the script on the command line, the subject's keys pushed
// into the device host.
#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <chrono>
#include <filesystem>
#include <functional>
#include <iterator>
#include <sstream>
#include <mutex>
#include <cstdlib>
#include <thread>

#include "Clock.h"
#include "LogExperiment.h"
#include "EngineZandrel.h"
#include "SettingsStore.h"
#include "RunnerEngine.h"
#include "SExpeApp.h"
#include "SZandrelInputData.h"
#include "SdlHost.h"
#include <QApplication>

#include "Folders.h"
#include "Process.h"
#include "Prompt.h"
#include "RecordingPlatform.h"
#include "TestSupport.h"
#include "ZandrelProgram.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
// One offscreen application and private folders for the whole program,
// set before anything reads them.
struct Environment {
    testsupport::TempDir root;
    std::string programFolder;
    std::string scripts;
    std::unique_ptr<QApplication> app;
};

Environment& Env() {
    static Environment* env = [] {
        auto* e = new Environment();
        testsupport::RemoveAtExit(e->root.path());
        const auto& r = e->root.path();
        for (const char* sub : {"config", "run", "tmp", "prog", "scripts"})
            std::filesystem::create_directories(r / sub);
        std::filesystem::permissions(r / "run", std::filesystem::perms::owner_all);
        ::setenv("XDG_CONFIG_HOME", (r / "config").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (r / "run").c_str(), 1);
        ::setenv("TMPDIR", (r / "tmp").c_str(), 1);
        ::setenv("ZANDREL_MACHINE_REGISTRY", (r / "config" / "machine.ini").c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        e->programFolder = (r / "prog").string() + "/";
        e->scripts = (r / "scripts").string() + "/";
        std::filesystem::copy_file(testsupport::FixturesDir() / "shell" / "PackageString.FRA",
                                   r / "prog" / "PackageString.FRA");
        static int argc = 1;
        static char name[] = "runner_program_test";
        static char* argv[] = {name, nullptr};
        e->app = std::make_unique<QApplication>(argc, argv);
        QApplication::setQuitOnLastWindowClosed(false);
        return e;
    }();
    return *env;
}

bool WaitFor(const std::function<bool()>& done, int timeoutMs) {
    const auto end = Clock::now() + milliseconds(timeoutMs);
    while (!done()) {
        if (Clock::now() > end) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents();
        std::this_thread::sleep_for(milliseconds(2));
    }
    return true;
}

using testsupport::RecordingLauncher;
using testsupport::RecordingPrompt;

const bool kHeadless = [] {
    ::setenv("SDL_VIDEODRIVER", "dummy", 0);
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    return true;
}();

void Tap(SDL_Scancode scancode, SDL_Keycode keycode) {
    for (bool pressed : {true, false}) {
        SDL_Event event{};
        event.type = pressed ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.state = pressed ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.scancode = scancode;
        event.key.keysym.sym = keycode;
        SDL_PushEvent(&event);
    }
}

// Presses one key in each acquisition of the input thread, in order; kNoKey
// lets an acquisition pass without a key.
class Subject {
public:
    struct Key {
        SDL_Scancode scancode;
        SDL_Keycode keycode;
    };
    static constexpr Key kNoKey{SDL_SCANCODE_UNKNOWN, SDLK_UNKNOWN};
    explicit Subject(std::vector<Key> keys) : m_keys(std::move(keys)) {
        m_thread = std::thread([this] {
            int count = SZandrelInputData::Instance().GetAcquisitionCount();
            for (const Key& key : m_keys) {
                ++count;
                auto end = Clock::now() + std::chrono::seconds(30);
                while (SZandrelInputData::Instance().GetAcquisitionCount() < count && !m_quit) {
                    if (Clock::now() > end) return;
                    std::this_thread::sleep_for(milliseconds(1));
                }
                if (m_quit) return;
                if (key.scancode == SDL_SCANCODE_UNKNOWN) continue;
                std::this_thread::sleep_for(milliseconds(60));
                Tap(key.scancode, key.keycode);
            }
        });
    }
    ~Subject() {
        m_quit = true;
        m_thread.join();
    }

private:
    std::vector<Key> m_keys;
    std::atomic<bool> m_quit{false};
    std::thread m_thread;
};

class RunnerProgram : public ::testing::Test {
protected:
    void SetUp() override {
        Env();
        // The engine's blanks, pauses and closing screens take no real time.
        m_previousClock = platform::SetClock(&m_clock);
        SdlHost::Instance();
        platform::SetProgramFolderForTests(Env().programFolder);
        stimuli = Env().root.file("stimuli");
        responses = Env().root.file("responses");
        std::filesystem::create_directories(stimuli);
        std::filesystem::create_directories(responses);
        // The configuration program's part: the subject and the folders in
        // the settings store.
        using platform::Hive;
        using platform::SettingsStore;
        const std::string key = "Software\\ORVIKdev\\ZandrelPackage";
        ASSERT_TRUE(SettingsStore::SetString(Hive::User, key, "SubjectCode", "PR01"));
        ASSERT_TRUE(SettingsStore::SetString(Hive::User, key, "SubjectGroup", "1"));
        ASSERT_TRUE(SettingsStore::SetString(Hive::User, key, "DirStimuli", stimuli));
        ASSERT_TRUE(SettingsStore::SetString(Hive::User, key, "DirResponse", responses));
        ASSERT_TRUE(SettingsStore::SetDword(Hive::User, key, "Keyboard", 1));
        ASSERT_TRUE(SettingsStore::SetDword(Hive::User, key, "Joystick", 0));
        ASSERT_TRUE(SettingsStore::SetDword(Hive::User, key, "AuthoriseResponseOverwriting", 1));
        script = Env().scripts + "prog.spt";
        testsupport::WriteAll(
            script,
            "[INFORMATION]\r\nTITLE=P\r\nPURPOSE=P\r\nDATE=2024-01-01\r\nVERSION=1\r\nAUTHOR=A\r\n\r\n"
            "[TRIAL_DATA]\r\nFIELDS=<WORD><ANSWER>\r\nTRIAL1=<one><left>\r\nTRIAL2=<two><right>\r\n\r\n"
            "[SETTINGS_GROUP1]\r\nTITLE=G\r\nTRIAL_ORDER=<1-2>\r\nINPUT=<left CK_F><right CK_J>\r\n"
            "CORRECT=<#ANSWER>\r\nRESPONSE_FORMAT=<$SUBJECT><#WORD><$RESPONSE><$RESP_STATUS>\r\n\r\n"
            "[TRIAL_EVENTS]\r\nX10=DISPLAY_TEXT<#WORD>\r\nX20=GET_INPUT<DELAY 3000>\r\n");
        testsupport::WriteAll(Env().scripts + "prog.txt", "Press a key.\r\n");
        std::filesystem::remove(responses + "/prog_PR011.rsp");
    }
    void TearDown() override {
        platform::SetProgramFolderForTests("");
        platform::SetClock(m_previousClock);
    }

    std::unique_ptr<SExpeApp> MakeApp() {
        return std::make_unique<SExpeApp>(RunnerIdentity::Zandrel(), MakeZandrelEngineFactory(), false);
    }

    std::string stimuli;
    std::string responses;
    std::string script;

private:
    platform::FakeClock m_clock;
    platform::Clock* m_previousClock = nullptr;
};

TEST_F(RunnerProgram, RunsTheScriptToItsResponseFileAndEnds) {
    RecordingPrompt prompt;
    RecordingLauncher launcher;
    auto app = MakeApp();
    {
        Subject subject({{SDL_SCANCODE_SPACE, ' '},  // instructions
                         {SDL_SCANCODE_SPACE, ' '},  // training phase without trials
                         {SDL_SCANCODE_SPACE, ' '},  // test prompt
                         {SDL_SCANCODE_F, 'f'},
                         {SDL_SCANCODE_F, 'f'}});
        ASSERT_TRUE(app->InitInstance({.file = script}));
        ASSERT_TRUE(WaitFor([&] { return app->HasEnded(); }, 60000));
    }
    EXPECT_EQ(testsupport::ReadAll(responses + "/prog_PR011.rsp"),
              "PR01\tone\tleft\tok\t\r\nPR01\ttwo\tleft\terr\t\r\n");
    EXPECT_TRUE(launcher.Started().empty());
    for (const auto& text : prompt.Texts()) ADD_FAILURE() << "box: " << text;
}

// The script that the editor's own test writes from nothing through its
// window (every settings key, keys captured in the key-choice dialog), run
// with the stimuli it names: a subject who answers right with keypad Enter,
// lets a window pass and answers wrong with left Shift.
TEST_F(RunnerProgram, RunsTheScriptTheEditorWroteFromNothing) {
    const auto fixtures = testsupport::FixturesDir() / "quilgenscript";
    const auto overwrite = std::filesystem::copy_options::overwrite_existing;
    const std::string lexical = Env().scripts + "lexical_decision.spt";
    std::filesystem::copy_file(fixtures / "lexical_decision.spt", lexical, overwrite);
    for (const auto& entry : std::filesystem::directory_iterator(fixtures / "lexical_decision"))
        std::filesystem::copy_file(entry.path(), std::filesystem::path(stimuli) / entry.path().filename(), overwrite);
    const std::string responseFile = responses + "/lexical_decision_PR011.rsp";
    std::filesystem::remove(responseFile);
    RecordingPrompt prompt;
    RecordingLauncher launcher;
    auto app = MakeApp();
    {
        Subject subject({{SDL_SCANCODE_SPACE, ' '},  // instructions
                         {SDL_SCANCODE_SPACE, ' '},  // training phase
                         {SDL_SCANCODE_Y, 'y'},      // brol: wrong, and no line in training
                         {SDL_SCANCODE_SPACE, ' '},  // test phase
                         {SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER},
                         Subject::kNoKey,
                         {SDL_SCANCODE_LSHIFT, SDLK_LSHIFT}});
        ASSERT_TRUE(app->InitInstance({.file = lexical}));
        ASSERT_TRUE(WaitFor([&] { return app->HasEnded(); }, 60000));
    }
    EXPECT_TRUE(launcher.Started().empty());
    for (const auto& text : prompt.Texts()) ADD_FAILURE() << "box: " << text;
    // $SUBJECT $TRIAL #WORD $RESPONSE $RESP_STATUS $RTIME and the text e2e,
    // each followed by a tab.
    struct Line {
        const char* head;
        bool answered;
    };
    const Line expected[] = {
        {"PR01\t1\tchat\tYES\tok\t", true}, {"PR01\t2\tbrol\txxx\txxx\t", false}, {"PR01\t3\tchien\tNO\terr\t", true}};
    std::istringstream file(testsupport::ReadAll(responseFile));
    std::size_t count = 0;
    for (std::string line; std::getline(file, line); ++count) {
        ASSERT_LT(count, std::size(expected)) << line;
        SCOPED_TRACE(line);
        const Line& want = expected[count];
        const std::string head = want.head;
        ASSERT_EQ(line.substr(0, head.size()), head);
        ASSERT_FALSE(line.empty());
        EXPECT_EQ(line.back(), '\r');
        const std::string rest = line.substr(head.size());
        const std::size_t tab = rest.find('\t');
        ASSERT_NE(tab, std::string::npos);
        const std::string time = rest.substr(0, tab);
        if (want.answered)
            EXPECT_TRUE(!time.empty() && time.find_first_not_of("0123456789") == std::string::npos) << time;
        else
            EXPECT_EQ(time, "n.a.");
        EXPECT_EQ(rest.substr(tab), "\te2e\t\r");
    }
    EXPECT_EQ(count, std::size(expected));
}

// Told to end by a signal, the runner ends as after Escape wherever the run
// stands: at the instructions the response file it created, still empty,
// goes; after the first trial's line that line stays, and the second trial's
// long response window ends at once rather than at its deadline. The log
// names the signal and is not opened in a viewer; the exit status is 1.
TEST_F(RunnerProgram, ASignalEndsTheRunAsEscapeDoes) {
    std::string text = testsupport::ReadAll(script);
    text.replace(text.find("DELAY 3000"), 10, "DELAY 600000");
    const std::string longWindows = Env().scripts + "signal.spt";
    testsupport::WriteAll(longWindows, text);
    testsupport::WriteAll(Env().scripts + "signal.txt", "Press a key.\r\n");
    const std::string responseFile = responses + "/signal_PR011.rsp";
    struct Case {
        const char* name;
        std::vector<Subject::Key> keys;
        std::string lines;  // in the file when the signal comes, and after
    };
    const Case cases[] = {
        {"at the instructions", {}, ""},
        {"after the first trial's line",
         {{SDL_SCANCODE_SPACE, ' '}, {SDL_SCANCODE_SPACE, ' '}, {SDL_SCANCODE_SPACE, ' '}, {SDL_SCANCODE_F, 'f'}},
         "PR01\tone\tleft\tok\t\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(responseFile);
        RecordingPrompt prompt;
        RecordingLauncher launcher;
        auto app = MakeApp();
        const int acquisitions = SZandrelInputData::Instance().GetAcquisitionCount();
        {
            Subject subject(c.keys);
            ASSERT_TRUE(app->InitInstance({.file = longWindows}));
            // The run waits for its next key: the instructions' key wait, or
            // the second trial's response window.
            const int waiting = acquisitions + static_cast<int>(c.keys.size()) + 1;
            ASSERT_TRUE(WaitFor(
                [&] {
                    return SZandrelInputData::Instance().GetAcquisitionCount() >= waiting &&
                           std::filesystem::exists(responseFile) && testsupport::ReadAll(responseFile) == c.lines;
                },
                60000));
            ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
            ASSERT_TRUE(WaitFor([&] { return app->HasEnded(); }, 60000));
        }
        EXPECT_EQ(app->GetExitCode(), 1);
        if (c.lines.empty()) {
            EXPECT_FALSE(std::filesystem::exists(responseFile)) << "an empty file of this start refuses the next";
        } else {
            EXPECT_EQ(testsupport::ReadAll(responseFile), c.lines);
        }
        EXPECT_TRUE(launcher.Started().empty());
        for (const auto& shown : prompt.Texts()) ADD_FAILURE() << "box: " << shown;
        const std::string log = testsupport::ReadAll(LogExperiment::GetInstance()->GetPath());
        EXPECT_NE(log.find("!! @IDS_RUN_ENDED_BY_SIGNAL@ SIGTERM !!"), std::string::npos) << log;
    }
}

TEST_F(RunnerProgram, EscapeOfTheSubjectAbortsShowsTheLogAndEnds) {
    RecordingPrompt prompt;
    RecordingLauncher launcher;
    auto app = MakeApp();
    {
        Subject subject({{SDL_SCANCODE_SPACE, ' '},
                         {SDL_SCANCODE_SPACE, ' '},
                         {SDL_SCANCODE_SPACE, ' '},
                         {SDL_SCANCODE_J, 'j'},
                         {SDL_SCANCODE_ESCAPE, SDLK_ESCAPE}});
        ASSERT_TRUE(app->InitInstance({.file = script}));
        ASSERT_TRUE(WaitFor([&] { return app->HasEnded(); }, 60000));
    }
    // The first trial's line only.
    EXPECT_EQ(testsupport::ReadAll(responses + "/prog_PR011.rsp"), "PR01\tone\tright\terr\t\r\n");
    auto started = launcher.Started();
    ASSERT_EQ(started.size(), 1u);
    EXPECT_NE(started[0].back().find("ZandrelExperiment.log"), std::string::npos);
}

}  // namespace
