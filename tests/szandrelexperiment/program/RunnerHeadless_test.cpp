// Whole runs of the main runner without a display: the runner's own
// verification and experiment thread procedures with its engine, the subject's
// keys pushed into the device host while the input thread acquires.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "Clock.h"
#include "EngineZandrel.h"
#include "Events.h"
#include "ExpeThreadParam.h"
#include "PackageConfig.h"
#include "Process.h"
#include "RunnerEngine.h"
#include "RunnerThreads.h"
#include "RunnerWindow.h"
#include "SZandrelInputData.h"
#include "SdlHost.h"
#include "TestEngine.h"
#include "TestSupport.h"
#include "WaveBuilder.h"
#include "ZandrelProgram.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

const bool kHeadless = [] {
    ::setenv("SDL_VIDEODRIVER", "dummy", 0);
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    return true;
}();

// A mono 8-bit wave of the given length.
std::string Wave(int ms) {
    const std::uint32_t rate = 8000;
    const std::string data(rate * static_cast<std::uint32_t>(ms) / 1000, '\x80');
    return wavetest::Riff(wavetest::Chunk("fmt ", wavetest::Fmt(1, 1, rate, 8)) + wavetest::Chunk("data", data));
}

class RecordingWindow : public RunnerWindow {
public:
    void PostProgress(int first, int second) override {
        std::lock_guard<std::mutex> lock(m_lock);
        progress.emplace_back(first, second);
        progressAtNs.push_back(platform::GetClock().NowNs());
    }
    void PostCommand(int command) override {
        std::lock_guard<std::mutex> lock(m_lock);
        commands.push_back(command);
    }
    std::vector<std::pair<int, int>> progress;
    // On the platform clock, which the engine's blanks and pauses run on.
    std::vector<std::int64_t> progressAtNs;
    std::vector<int> commands;

private:
    std::mutex m_lock;
};

void PushKey(SDL_Scancode scancode, SDL_Keycode keycode, bool pressed) {
    SDL_Event event{};
    event.type = pressed ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = pressed ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = scancode;
    event.key.keysym.sym = keycode;
    SDL_PushEvent(&event);
}

// Waits until the input thread has started its count-th acquisition.
bool WaitForAcquisition(int count, int timeoutMs) {
    auto end = Clock::now() + milliseconds(timeoutMs);
    while (Clock::now() < end) {
        if (SZandrelInputData::Instance().GetAcquisitionCount() >= count) return true;
        std::this_thread::sleep_for(milliseconds(1));
    }
    return false;
}

// Waits until that acquisition has ended (or a later one started).
bool WaitForAcquisitionEnd(int count, int timeoutMs) {
    auto end = Clock::now() + milliseconds(timeoutMs);
    while (Clock::now() < end) {
        SZandrelInputData& data = SZandrelInputData::Instance();
        if (data.GetAcquisitionCount() > count || data.GetState() != INPUT_STATE_ACQUIRING) return true;
        std::this_thread::sleep_for(milliseconds(1));
    }
    return false;
}

// What the subject does in one acquisition of the input thread.
struct SubjectStep {
    int afterMs;                // after the acquisition started
    std::function<void()> act;  // nullptr: no key at all
};

std::function<void()> Key(SDL_Scancode scancode, SDL_Keycode keycode) {
    return [=] {
        PushKey(scancode, keycode, true);
        PushKey(scancode, keycode, false);
    };
}

// Plays the steps, one per acquisition, on a thread of its own.
class Subject {
public:
    explicit Subject(std::vector<SubjectStep> steps) : m_steps(std::move(steps)) {
        m_thread = std::thread([this] {
            int count = SZandrelInputData::Instance().GetAcquisitionCount();
            for (const SubjectStep& step : m_steps) {
                ++count;
                if (!WaitForAcquisition(count, 30000)) return;
                // The window opened at the origin of its reaction times, a
                // little before this thread could see it open.
                auto started = SZandrelInputData::Instance().GetOrigin();
                startedAt.push_back(started);
                if (step.act) {
                    std::this_thread::sleep_until(started + milliseconds(step.afterMs));
                    pressedAfter.push_back(
                        static_cast<int>(std::chrono::duration_cast<milliseconds>(Clock::now() - started).count()));
                    step.act();
                } else {
                    pressedAfter.push_back(-1);
                }
                if (!WaitForAcquisitionEnd(count, 70000)) return;
                windowLength.push_back(
                    static_cast<int>(std::chrono::duration_cast<milliseconds>(Clock::now() - started).count()));
                ++done;
            }
        });
    }
    ~Subject() { m_thread.join(); }
    std::vector<int> pressedAfter;
    std::vector<int> windowLength;
    std::vector<Clock::time_point> startedAt;
    std::atomic<int> done{0};

private:
    std::vector<SubjectStep> m_steps;
    std::thread m_thread;
};

// A sandbox with the runner's settings, the stimuli and a recorded viewer.
class RunnerRun : public ::testing::Test {
protected:
    void SetUp() override {
        // The engine's blanks, pauses and closing screens take no real time;
        // the subject's windows and WAITs still do.
        m_previousClock = platform::SetClock(&clock);
        SdlHost::Instance();
        program = sandbox.dir.file("program");
        std::filesystem::create_directories(program);
        testsupport::WriteAll(program + "/session.wav", Wave(50));
        // No notify.wav beside the program: the phases go on without it.
        testsupport::WriteAll(sandbox.stimuli + "/tone.wav", Wave(120));
        testsupport::WriteAll(sandbox.stimuli + "/good.wav", Wave(60));
        m_previousLauncher = platform::SetLauncherForTests([this](const std::vector<std::string>& argv, bool, int*) {
            std::lock_guard<std::mutex> lock(m_launchLock);
            launched.push_back(argv);
            return true;
        });
    }
    void TearDown() override {
        platform::SetLauncherForTests(m_previousLauncher);
        platform::SetClock(m_previousClock);
    }

    PackageConfig Config(bool joystick) {
        PackageConfig config;
        config.SetSubjectCode("AB12", false);
        config.SetSubjectGroup("1", false);
        config.SetDirStimuli(sandbox.stimuli.c_str(), false);
        config.SetDirResponse(sandbox.responses.c_str(), false);
        config.SetAuthoriseResponseOverwriting(1);
        config.SetKeyboard(1);
        config.SetJoystick(joystick ? 1 : 0);
        config.SetProgramDirectory(program);
        return config;
    }

    // The two passes as the runner's document runs them; the run only after
    // a successful verification. Returns the commands posted.
    // betweenPasses runs after a verification that passed, before the run.
    std::vector<int> RunBoth(const std::string& script, const PackageConfig& config,
                             const std::function<void(EXPE_THREAD_PARAM&)>& betweenPasses = {}) {
        platform::ManualResetEvent stopVerif, stopRegular, verifEnded, regularEnded, created;
        EXPE_THREAD_PARAM block;
        block.scriptPath = script;
        block.mainWindow = &window;
        block.stopVerif = &stopVerif;
        block.stopRegular = &stopRegular;
        block.threadVerifKilled = &verifEnded;
        block.threadRegularKilled = &regularEnded;
        block.config = &config;
        block.responseFileCreated = &created;
        EngineFactory factory = MakeZandrelEngineFactory();
        // A run whose keys went astray waits for ever at a key wait: it is
        // stopped as the runner window's Escape would, and the test fails.
        platform::ManualResetEvent finished;
        std::thread watchdog([&] {
            if (!finished.Wait(60000)) {
                stopVerif.Set();
                stopRegular.Set();
            }
        });
        VerificationThreadProc(&block, factory);
        if (window.commands.back() == ID_VERIFICATION_DONE) {
            if (betweenPasses) betweenPasses(block);
            ExperimentThreadProc(&block, factory);
        }
        finished.Set();
        watchdog.join();
        return window.commands;
    }

    std::vector<std::vector<std::string>> Lines(const std::string& path) {
        std::vector<std::vector<std::string>> lines;
        std::string text = testsupport::ReadAll(path);
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find("\r\n", start);
            if (end == std::string::npos) end = text.size();
            std::string line = text.substr(start, end - start);
            std::vector<std::string> fields;
            // Every field is followed by a tab: an empty text follows the last tab.
            size_t f = 0;
            for (;;) {
                size_t tab = line.find('\t', f);
                if (tab == std::string::npos) {
                    fields.push_back(line.substr(f));
                    break;
                }
                fields.push_back(line.substr(f, tab - f));
                f = tab + 1;
            }
            lines.push_back(fields);
            start = end + 2;
        }
        return lines;
    }

    platform::FakeClock clock;
    enginetest::EngineSandbox sandbox;
    std::string program;
    RecordingWindow window;
    std::mutex m_launchLock;
    std::vector<std::vector<std::string>> launched;

private:
    platform::Launcher m_previousLauncher;
    platform::Clock* m_previousClock = nullptr;
};

// Trial data: the word, the expected category, the response delay and the
// wait after GET_INPUT (WAIT 1 when the window follows at once).
std::string Script(const std::string& trials, const std::string& trialOrder, const std::string& extra = "") {
    return "[INFORMATION]\r\nTITLE=Run\r\nPURPOSE=Check\r\nDATE=2024-01-01\r\nVERSION=1\r\nAUTHOR=Lab\r\n\r\n"
           "[TRIAL_DATA]\r\nFIELDS=<WORD><ANSWER><DELAY><AFTER>\r\n" +
           trials + "\r\n[SETTINGS_GROUP1]\r\nTITLE=G1\r\n" + trialOrder +
           "INPUT=<left CK_F><right CK_J><left BK_01>\r\n"
           "CORRECT=<#ANSWER>\r\n"
           "RESPONSE_FORMAT=<$TRIAL><#WORD><$RESPONSE><$RESP_STATUS><$RTIME><$WAVEDURATION>\r\n" +
           extra +
           "\r\n[TRIAL_EVENTS]\r\n"
           "X10=CLEAR_SCREEN<0x000080>\r\n"
           "X20=DISPLAY_TEXT<#WORD>\r\n"
           "X30=PLAY_SOUND<tone.wav><DURATION 100>\r\n"
           "X40=GET_INPUT<DELAY #DELAY>\r\n"
           "X50=WAIT<#AFTER>\r\n";
}

TEST_F(RunnerRun, AnswersOfEveryKindBecomeTheResponseFile) {
    int index = -1;
    SDL_Joystick* pad = nullptr;
    SdlHost::Instance().Run([&] {
        index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 0, 4, 0);
        if (index >= 0) pad = SDL_JoystickOpen(index);
    });
    ASSERT_NE(pad, nullptr) << "no virtual joystick in this SDL";
    auto button = [pad](bool down) {
        return [pad, down] { SdlHost::Instance().Run([&] { SDL_JoystickSetVirtualButton(pad, 0, down ? 1 : 0); }); };
    };
    std::string script = sandbox.WriteScript(
        "run.spt", Script("TRIAL1=<table><left><3000><1>\r\n"
                          "TRIAL2=<blorf><right><3000><1>\r\n"
                          "TRIAL3=<chair><left><400><900>\r\n"
                          "TRIAL4=<mouse><left><3000><1>\r\n"
                          "TRIAL5=<house><right><400><1>\r\n"
                          "TRIAL6=<cloud><left><3000><1>\r\n",
                          "TRAINING_ORDER=<6>\r\nTRIAL_ORDER=<1-5>\r\n", "SOUND_FEEDBACK=<POSITIVE good.wav>\r\n"));
    std::function<void()> releaseButton = button(false);
    std::function<void()> tapButton = [&] {
        button(true)();
        std::this_thread::sleep_for(milliseconds(60));
        releaseButton();
    };
    std::vector<int> commands;
    {
        Subject subject({
            {50, Key(SDL_SCANCODE_SPACE, ' ')},  // instructions
            {50, Key(SDL_SCANCODE_SPACE, ' ')},  // training prompt
            {150, Key(SDL_SCANCODE_F, 'f')},     // training trial
            {50, Key(SDL_SCANCODE_SPACE, ' ')},  // test prompt
            {180, Key(SDL_SCANCODE_F, 'f')},     // correct
            {250, Key(SDL_SCANCODE_F, 'f')},     // wrong: right expected
            {150, Key(SDL_SCANCODE_F, 'f')},     // inside the window; the list ends after it
            {120, tapButton},                    // joystick button 1: left
            {0, nullptr},                        // no answer: the window lasts its delay
        });
        commands = RunBoth(script, Config(true));
        ASSERT_EQ(subject.done.load(), 9) << sandbox.LogText();
        // The unanswered window lasted its delay.
        EXPECT_GE(subject.windowLength[8], 400);
        EXPECT_LT(subject.windowLength[8], 700);
        // Without PAUSE: 500 ms after a trial, then the 1000 ms blank of the
        // next one before its commands. The run posts the trial's end, then
        // the next trial's start (the status line's Escape hint) after the
        // pause, then its end after the blank; WAIT and the response window
        // take no time of the platform clock.
        for (int trial = 0; trial < 4; ++trial) {
            // The run's post, after the verification's one.
            auto posted = std::find(window.progress.rbegin(), window.progress.rend(), std::make_pair(trial, 5));
            ASSERT_NE(posted, window.progress.rend());
            const size_t at = window.progress.size() - 1 - static_cast<size_t>(posted - window.progress.rbegin());
            ASSERT_LT(at + 2, window.progress.size());
            EXPECT_EQ(window.progress[at + 1], std::make_pair(PROGRESS_SHOW_ESC, PROGRESS_SHOW_ESC));
            EXPECT_EQ(window.progress[at + 2], std::make_pair(PROGRESS_CLEAR_STATUS, PROGRESS_CLEAR_STATUS));
            EXPECT_EQ((window.progressAtNs[at + 1] - window.progressAtNs[at]) / 1'000'000, 500)
                << "after trial " << trial + 1;
            EXPECT_EQ((window.progressAtNs[at + 2] - window.progressAtNs[at + 1]) / 1'000'000, 1000)
                << "trial " << trial + 2;
        }
        for (int i : {2, 4, 5, 6, 7}) EXPECT_GE(subject.pressedAfter[i], 0);

        ASSERT_EQ(commands, (std::vector<int>{ID_VERIFICATION_DONE, ID_EXPERIMENT_DONE})) << sandbox.LogText();
        const std::string rsp = sandbox.responses + "/run_AB121.rsp";
        auto lines = Lines(rsp);
        // Every field but the reaction time is exact; "*" stands for it.
        const std::vector<std::vector<std::string>> expected = {
            {"1", "table", "left", "ok", "*", "100", ""},    {"2", "blorf", "left", "err", "*", "100", ""},
            {"3", "chair", "left", "ok", "*", "100", ""},    {"4", "mouse", "left", "ok", "*", "100", ""},
            {"5", "house", "xxx", "xxx", "n.a.", "100", ""},
        };
        ASSERT_EQ(lines.size(), expected.size()) << testsupport::ReadAll(rsp);
        const int stepOf[4] = {4, 5, 6, 7};
        for (size_t t = 0; t < expected.size(); ++t) {
            ASSERT_EQ(lines[t].size(), expected[t].size()) << testsupport::ReadAll(rsp);
            for (size_t f = 0; f < expected[t].size(); ++f) {
                if (expected[t][f] == "*") continue;
                EXPECT_EQ(lines[t][f], expected[t][f]) << "trial " << t + 1 << " field " << f;
            }
            if (t < 4) {
                // From the start of the acquisition to the key.
                int rt = std::atoi(lines[t][4].c_str());
                int pressed = subject.pressedAfter[stepOf[t]];
                EXPECT_GE(rt, pressed - 3) << "trial " << t + 1;
                EXPECT_LE(rt, pressed + 25) << "trial " << t + 1;
            }
        }
    }
    SdlHost::Instance().Run([&] {
        SDL_JoystickClose(pad);
        SDL_JoystickDetachVirtual(index);
    });
    std::string log = sandbox.LogText();
    EXPECT_NE(log.find(program + "/notify.wav"), std::string::npos) << log;
    EXPECT_TRUE(launched.empty());
}

// The window ends at its deadline also when the command list goes on after
// it: a key in between answers nothing, and the next window is not disturbed.
TEST_F(RunnerRun, AKeyAfterTheDeadlineDuringTheListIsNoAnswer) {
    std::string script = sandbox.WriteScript(
        "late.spt",
        Script("TRIAL1=<table><left><300><900>\r\nTRIAL2=<chair><left><3000><1>\r\n", "TRIAL_ORDER=<1-2>\r\n"));
    std::vector<int> commands;
    {
        Subject subject({
            {30, Key(SDL_SCANCODE_SPACE, ' ')},  // instructions
            {30, Key(SDL_SCANCODE_SPACE, ' ')},  // the training phase has no trials: still a key
            {30, Key(SDL_SCANCODE_SPACE, ' ')},  // test prompt
            {600, Key(SDL_SCANCODE_F, 'f')},     // after the 300 ms window, during the WAIT
            {100, Key(SDL_SCANCODE_F, 'f')},
        });
        commands = RunBoth(script, Config(false));
        EXPECT_EQ(subject.done.load(), 5);
    }
    ASSERT_EQ(commands, (std::vector<int>{ID_VERIFICATION_DONE, ID_EXPERIMENT_DONE})) << sandbox.LogText();
    std::string rsp = sandbox.responses + "/late_AB121.rsp";
    auto lines = Lines(rsp);
    ASSERT_EQ(lines.size(), 2u) << testsupport::ReadAll(rsp);
    EXPECT_EQ(lines[0], (std::vector<std::string>{"1", "table", "xxx", "xxx", "n.a.", "100", ""}));
    EXPECT_EQ(lines[1][2], "left");
    EXPECT_EQ(lines[1][3], "ok");
}

// A sound that reads but cannot be played fails its trial, although the WAIT
// after it succeeds: the run ends without a line for that trial. The
// verification refuses such a file, so it is replaced after the verification.
TEST_F(RunnerRun, ASoundThatFailsMidTrialEndsTheRunWithoutItsLine) {
    // 4-bit ADPCM: the file reads, the device cannot play its data.
    using wavetest::Le16;
    using wavetest::Le32;
    const std::string fmt = Le16(2) + Le16(1) + Le32(8000) + Le32(4000) + Le16(256) + Le16(4);
    const std::string chunks = wavetest::Chunk("fmt ", fmt) + wavetest::Chunk("data", std::string(1024, '\0'));
    std::string script =
        sandbox.WriteScript("mid.spt", Script("TRIAL1=<table><left><3000><200>\r\n", "TRIAL_ORDER=<1>\r\n"));
    std::vector<int> commands;
    {
        Subject subject({
            {30, Key(SDL_SCANCODE_SPACE, ' ')},
            {30, Key(SDL_SCANCODE_SPACE, ' ')},
            {30, Key(SDL_SCANCODE_SPACE, ' ')},
            {100, Key(SDL_SCANCODE_F, 'f')},
        });
        commands = RunBoth(script, Config(false), [&](EXPE_THREAD_PARAM&) {
            testsupport::WriteAll(sandbox.stimuli + "/tone.wav", wavetest::Riff(chunks));
        });
    }
    EXPECT_EQ(commands, (std::vector<int>{ID_VERIFICATION_DONE, ID_EXPERIMENT_ABORTED})) << sandbox.LogText();
    // No line: the empty file this start created goes with the run.
    EXPECT_FALSE(std::filesystem::exists(sandbox.responses + "/mid_AB121.rsp"));
    EXPECT_NE(sandbox.LogText().find("!! @IDS_CANNOT_PLAY_FILE@ '" + sandbox.stimuli + "/tone.wav' !!"),
              std::string::npos);
}

TEST_F(RunnerRun, EscapeDuringATrialAbortsWithoutItsLineAndShowsTheLog) {
    std::string script =
        sandbox.WriteScript("esc.spt", Script("TRIAL1=<table><left><3000><1>\r\nTRIAL2=<blorf><right><3000><1>\r\n"
                                              "TRIAL3=<chair><left><3000><1>\r\n",
                                              "TRIAL_ORDER=<1-3>\r\n"));
    std::vector<int> commands;
    {
        Subject subject({
            {30, Key(SDL_SCANCODE_SPACE, ' ')},  // instructions
            {30, Key(SDL_SCANCODE_SPACE, ' ')},  // the training phase has no trials: still a key
            {30, Key(SDL_SCANCODE_SPACE, ' ')},  // test prompt
            {100, Key(SDL_SCANCODE_J, 'j')},     // trial 1
            {100, Key(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE)},
        });
        commands = RunBoth(script, Config(false));
        EXPECT_EQ(subject.done.load(), 5);
    }
    EXPECT_EQ(commands, (std::vector<int>{ID_VERIFICATION_DONE, ID_EXPERIMENT_ABORTED}));
    std::string rsp = sandbox.responses + "/esc_AB121.rsp";
    auto lines = Lines(rsp);
    ASSERT_EQ(lines.size(), 1u) << testsupport::ReadAll(rsp);
    EXPECT_EQ(lines[0][1], "table");
    EXPECT_EQ(lines[0][2], "right");
    // The log goes to the text viewer, once.
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_NE(launched[0].back().find("ZandrelExperiment.log"), std::string::npos);
    EXPECT_NE(sandbox.LogText().find("@IDS_EXPERIMENT_CANCELED@"), std::string::npos);
}

TEST_F(RunnerRun, StartFailuresEndTheRunWithTheirMessage) {
    int pads = 0;
    SdlHost::Instance().Run([&] {
        SDL_JoystickUpdate();
        pads = SDL_NumJoysticks();
    });
    if (pads > 0) GTEST_SKIP() << "a joystick is attached to this machine";
    std::string script =
        sandbox.WriteScript("pad.spt", Script("TRIAL1=<table><left><3000><1>\r\n", "TRIAL_ORDER=<1>\r\n"));
    EXPECT_EQ(RunBoth(script, Config(true)), (std::vector<int>{ID_VERIFICATION_DONE, ID_EXPERIMENT_ABORTED}));
    bool joystickBox = false;
    for (const auto& box : sandbox.prompt.Boxes())
        if (box.text == "@IDS_NO_JOYSTICK_CONNECTED@. @IDS_CHECK_CONNEXION@") joystickBox = true;
    EXPECT_TRUE(joystickBox);
    EXPECT_FALSE(std::filesystem::exists(sandbox.responses + "/pad_AB121.rsp"));
    EXPECT_EQ(launched.size(), 1u);
}

// Escape at the instructions: a response file this start created holds no
// line and goes, so that the subject's next start is not refused; a file
// that was there before (its replacement agreed to) stays as it was: only a
// line of the run would have replaced it. So too
// when the stop comes between the passes (the strip's Escape, a signal):
// the run stops before it has prepared anything, and the file the
// verification created still goes.
TEST_F(RunnerRun, EscapeAtTheInstructionsRemovesOnlyAnEmptyFileOfItsOwnMaking) {
    std::string script =
        sandbox.WriteScript("ins.spt", Script("TRIAL1=<table><left><3000><1>\r\n", "TRIAL_ORDER=<1>\r\n"));
    const std::string rsp = sandbox.responses + "/ins_AB121.rsp";
    const struct {
        const char* name;
        bool existed;
        bool stoppedBetweenPasses;
    } cases[] = {
        {"no file before", false, false},
        {"a file was there", true, false},
        {"stopped between the passes", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool existed = c.existed;
        window.commands.clear();
        std::filesystem::remove(rsp);
        if (existed) {
            testsupport::WriteAll(rsp, "old\t\r\n");
            sandbox.prompt.Answer(platform::IDYES);
        }
        std::vector<int> commands;
        if (c.stoppedBetweenPasses) {
            commands = RunBoth(script, Config(false), [](EXPE_THREAD_PARAM& block) { block.stopRegular->Set(); });
        } else {
            Subject subject({{30, Key(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE)}});
            commands = RunBoth(script, Config(false));
            EXPECT_EQ(subject.done.load(), 1);
        }
        EXPECT_EQ(commands, (std::vector<int>{ID_VERIFICATION_DONE, ID_EXPERIMENT_ABORTED})) << sandbox.LogText();
        EXPECT_EQ(std::filesystem::exists(rsp), existed);
        if (existed) {
            EXPECT_EQ(testsupport::ReadAll(rsp), "old\t\r\n") << "a yes then an Escape keeps the earlier data";
        }
    }
}

TEST_F(RunnerRun, AWaveThatDoesNotReadFailsTheVerification) {
    testsupport::WriteAll(sandbox.stimuli + "/tone.wav", "RIFF\x04\x00\x00\x00WAVE");
    std::string script = sandbox.WriteScript(
        "bad.spt",
        Script("TRIAL1=<table><left><3000><1>\r\nTRIAL2=<blorf><right><3000><1>\r\n", "TRIAL_ORDER=<1-2>\r\n"));
    EXPECT_EQ(RunBoth(script, Config(false)), (std::vector<int>{ID_VERIFICATION_FAILED}));
    std::string log = sandbox.LogText();
    std::string line = "!! @IDS_CANNOT_PLAY_FILE@ '" + sandbox.stimuli + "/tone.wav' [-1 ms] !!";
    // Every trial is checked: the line comes once per trial.
    size_t first = log.find(line);
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_NE(log.find(line, first + 1), std::string::npos) << log;
    EXPECT_NE(log.find("!! @IDS_SIMULATION_FAILURE@ !!"), std::string::npos);
    EXPECT_EQ(launched.size(), 1u);
}

}  // namespace
