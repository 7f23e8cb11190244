// The main runner's engine on fake devices and the fake clock: the
// simulation pass, the trial commands, the response window and a whole run,
// in no time and with every instant exact. The SDL devices have their own
// tests (devices/ beside these, tests/libdev).
#include "EngineZandrel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Clock.h"
#include "Events.h"
#include "FakeZandrelDevices.h"
#include "IniFile.h"
#include "Prompt.h"
#include "ScriptBase.h"
#include "TestEngine.h"
#include "TestSupport.h"
#include "WaveBuilder.h"

namespace {

using Clock = std::chrono::steady_clock;
using zandrelfakes::DeviceRecord;
using zandrelfakes::Key;

// A 2 by 2 bitmap.
std::string Bitmap() {
    using wavetest::Le16;
    using wavetest::Le32;
    std::string pixels(16, '\x40');
    std::string info = Le32(40) + Le32(2) + Le32(2) + Le16(1) + Le16(24) + Le32(0) + Le32(16) + Le32(2835) +
                       Le32(2835) + Le32(0) + Le32(0);
    return "BM" + Le32(54 + 16) + Le32(0) + Le32(54) + info + pixels;
}

std::string Script(const std::string& trials, const std::string& events, const std::string& settings = "") {
    int count = 0;
    for (size_t at = trials.find("TRIAL"); at != std::string::npos; at = trials.find("TRIAL", at + 1)) ++count;
    return "[INFORMATION]\r\nTITLE=T\r\nPURPOSE=P\r\nDATE=2024-01-01\r\nVERSION=1\r\nAUTHOR=A\r\n\r\n"
           "[TRIAL_DATA]\r\nFIELDS=<PICTURE><SOUND>\r\n" +
           trials + "\r\n[SETTINGS_GROUP1]\r\nTITLE=G\r\nTRIAL_ORDER=<1-" + std::to_string(count) +
           ">\r\nINPUT=<left CK_F><right CK_J>\r\n"
           "RESPONSE_FORMAT=<$TRIAL><$WAVEDURATION>\r\n" +
           settings + "\r\n[TRIAL_EVENTS]\r\n" + events;
}

long long MsOf(Clock::duration d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); }

// The fake clock is the platform's (the engine's pauses) and the stimuli's
// (WAIT, the response window, the devices' stamps).
class EngineZandrelTest : public ::testing::Test {
protected:
    EngineZandrelTest() : previous(platform::SetClock(&clock)) {}
    ~EngineZandrelTest() override { platform::SetClock(previous); }
    void SetUp() override {
        testsupport::WriteAll(sandbox.stimuli + "/a.bmp", Bitmap());
        testsupport::WriteAll(sandbox.stimuli + "/two.wav", "");
        record->soundLengths["two.wav"] = 2000;
        record->soundLengths["short.wav"] = 30;
    }
    void Configure(const std::string& script) { Configure(engine, script); }
    void Configure(EngineZandrel& e, const std::string& script) {
        sandbox.Configure(e, sandbox.WriteScript("t.spt", script));
        e.GetConfig().SetAuthoriseResponseOverwriting(1);
    }
    // The screen calls since the last look.
    std::vector<std::string> ScreenCalls() {
        std::vector<std::string> calls;
        calls.swap(record->screen);
        return calls;
    }
    Clock::time_point Now() { return zandrelfakes::Now(clock); }

    platform::FakeClock clock;
    platform::Clock* previous;
    std::shared_ptr<DeviceRecord> record = std::make_shared<DeviceRecord>(clock);
    enginetest::EngineSandbox sandbox;
    EngineZandrel engine{zandrelfakes::MakeFakeDevices(record)};
};

TEST_F(EngineZandrelTest, SimulationChecksEveryTrialAfterAFailedOne) {
    Configure(Script("TRIAL1=<a.bmp><two.wav>\r\nTRIAL2=<missing.bmp><two.wav>\r\nTRIAL3=<a.bmp><two.wav>\r\n",
                     "X10=DISPLAY_FILEBMP<#PICTURE>\r\nX20=PLAY_SOUND<#SOUND>\r\n"));
    EXPECT_EQ(engine.RunSimulation(), 1);
    std::string log = sandbox.LogText();
    size_t failed = log.find("!! @IDS_CANNOT_READ_FILE@ : '" + sandbox.stimuli + "/missing.bmp' !!");
    ASSERT_NE(failed, std::string::npos) << log;
    // The third trial is still simulated and logged.
    size_t third = log.find("3) TRIAL");
    ASSERT_NE(third, std::string::npos) << log;
    EXPECT_GT(third, failed);
    EXPECT_NE(log.find("\t@IDS_VISUAL_STIMULUS@ : '" + sandbox.stimuli + "/a.bmp'", third), std::string::npos);
    EXPECT_NE(log.find("!! @IDS_SIMULATION_FAILURE@ !!"), std::string::npos);
}

// Scripts that would run without what the lab meant are refused by the
// verification, each with its own log line.
TEST_F(EngineZandrelTest, VerificationRefusesScriptsThatWouldRunWrong) {
    // A wave the sound refuses to measure, without a reason and with one
    // (the sound's own tests, and the table of every wave fixture through
    // both runners, say which files and why).
    testsupport::WriteAll(sandbox.stimuli + "/slow.wav", "");
    testsupport::WriteAll(sandbox.stimuli + "/mulaw.wav", "");
    record->soundRefusals["mulaw.wav"] = "format: tag 0x0007 (Mu-law), only PCM and IEEE float play";
    struct Case {
        const char* name;
        std::string events;
        std::string order;  // replaces the trial order
        std::string line;   // expected in the log
    };
    const Case cases[] = {
        {"parameters without a command", "X10=<#PICTURE>\r\n", "",
         "!! @IDS_SYNTAX_ERROR@ : @IDS_SECTION@ [TRIAL_EVENTS] @IDS_KEY@ X10= !!"},
        {"options without a command", "X10={ID=2}<DELAY 100>\r\n", "",
         "!! @IDS_SYNTAX_ERROR@ : @IDS_SECTION@ [TRIAL_EVENTS] @IDS_KEY@ X10={ID=2} !!"},
        {"key name with a blank", "X 10=DISPLAY_TEXT<#1>\r\n", "",
         "!! @IDS_SYNTAX_ERROR@ : @IDS_SECTION@ [TRIAL_EVENTS] @IDS_KEY@ X 10=DISPLAY_TEXT<#1> !!"},
        {"trial order of words", "X10=DISPLAY_TEXT<x>\r\n", "TRIAL_ORDER=<first second>",
         "!! TRIAL_ORDER <first second> : @IDS_TRIAL_COUNT@ = 0 !!"},
        {"trial order without a number", "X10=DISPLAY_TEXT<x>\r\n", "TRIAL_ORDER=<abc>",
         "!! TRIAL_ORDER <abc> : @IDS_TRIAL_COUNT@ = 0 !!"},
        {"wave the sound refuses", "X10=PLAY_SOUND<slow.wav>\r\n", "",
         "!! @IDS_CANNOT_PLAY_FILE@ '" + sandbox.stimuli + "/slow.wav' [-1 ms] !!"},
        {"wave the sound refuses, its reason", "X10=PLAY_SOUND<mulaw.wav>\r\n", "",
         "!! @IDS_WAVE_NOT_PLAYABLE@ (format: tag 0x0007 (Mu-law), only PCM and IEEE float play) : '" +
             sandbox.stimuli + "/mulaw.wav' !!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string script = Script("TRIAL1=<a.bmp><two.wav>\r\n", c.events);
        if (!c.order.empty()) script.replace(script.find("TRIAL_ORDER=<1-1>"), 17, c.order);
        const size_t before = sandbox.LogText().size();
        EngineZandrel fresh(zandrelfakes::MakeFakeDevices(record));
        sandbox.Configure(fresh, sandbox.WriteScript("t.spt", script));
        EXPECT_EQ(fresh.RunSimulation(), 1);
        const std::string log = sandbox.LogText().substr(before);
        EXPECT_NE(log.find(c.line), std::string::npos) << log;
        sandbox.RemoveResponseFile(fresh);
    }
}

// A response file that a failed verification created itself goes again, so
// the subject's next attempt is not refused because of it; one that was there
// before stays as the pass left it.
TEST_F(EngineZandrelTest, FailedVerificationRemovesTheResponseFileItCreated) {
    struct Case {
        const char* name;
        bool fileBefore;
        const char* picture;
        int result;
        bool fileAfter;
    };
    const Case cases[] = {
        {"failed, no file before", false, "missing.bmp", 1, false},
        {"failed, file before", true, "missing.bmp", 1, true},
        {"passed, no file before", false, "a.bmp", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineZandrel fresh(zandrelfakes::MakeFakeDevices(record));
        sandbox.Configure(fresh,
                          sandbox.WriteScript("t.spt", Script(std::string("TRIAL1=<") + c.picture + "><two.wav>\r\n",
                                                              "X10=DISPLAY_FILEBMP<#PICTURE>\r\n")));
        fresh.GetConfig().SetAuthoriseResponseOverwriting(1);
        const std::string path = sandbox.ResponsePath(fresh);
        std::filesystem::remove(path);
        if (c.fileBefore) {
            testsupport::WriteAll(path, "kept\r\n");
            sandbox.prompt.Answer(platform::IDYES);
        }
        EXPECT_EQ(fresh.RunSimulation(), c.result) << sandbox.LogText();
        EXPECT_EQ(std::filesystem::exists(path), c.fileAfter);
        std::filesystem::remove(path);
    }
}

// Each simulated trial reads the script dozens of times; the file system is
// asked about it a fixed number of times per pass, however many trials there
// are. The platform clock stands still, so no interval of the pass runs out.
TEST_F(EngineZandrelTest, VerificationAsksAboutTheScriptAFixedNumberOfTimesWhateverItsLength) {
    const int lengths[] = {2, 40};
    unsigned long checks[2] = {};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(lengths[i]);
        std::string trials;
        for (int t = 1; t <= lengths[i]; ++t) trials += "TRIAL" + std::to_string(t) + "=<a.bmp><two.wav>\r\n";
        EngineZandrel fresh(zandrelfakes::MakeFakeDevices(record));
        const std::string events = "X10=DISPLAY_FILEBMP<#PICTURE>\r\nX20=PLAY_SOUND<#SOUND>\r\n";
        sandbox.Configure(fresh, sandbox.WriteScript("t" + std::to_string(i) + ".spt", Script(trials, events)));
        fresh.GetConfig().SetAuthoriseResponseOverwriting(1);
        const unsigned long before = platform::IniFile::CheckCount();
        EXPECT_EQ(fresh.RunSimulation(), 0) << sandbox.LogText();
        checks[i] = platform::IniFile::CheckCount() - before;
        sandbox.RemoveResponseFile(fresh);
    }
    EXPECT_GT(checks[0], 0u);
    EXPECT_EQ(checks[1], checks[0]);
}

TEST_F(EngineZandrelTest, MissingFinalMessageFileFailsTheSimulation) {
    Configure(Script("TRIAL1=<a.bmp><two.wav>\r\nTRIAL2=<a.bmp><two.wav>\r\nTRIAL3=<a.bmp><two.wav>\r\n",
                     "X10=DISPLAY_FILEBMP<#PICTURE>\r\n", "FINAL_MESSAGE_FORMAT=<gone.txt><FONT Arial>\r\n"));
    EXPECT_EQ(engine.RunSimulation(), 1);
    EXPECT_EQ(sandbox.LogText().find("@IDS_SIMULATION_SUCCESS@"), std::string::npos);
    bool box = false;
    for (const auto& shown : sandbox.prompt.Boxes())
        if (shown.text.find("@IDS_CANNOT_SHOW_FINAL_MESSAGE@") != std::string::npos) box = true;
    EXPECT_TRUE(box);
}

// The segment the script asks for is the one the sound measures (the sound's
// own tests measure it on the file).
TEST_F(EngineZandrelTest, SoundSegmentsGiveTheWaveDuration) {
    struct Case {
        const char* params;
        const char* asked;  // begin and end handed to the sound
        int duration;
    };
    const Case cases[] = {
        {"", "0 -1", 2000},
        {"<TIME_BEGIN 500><DURATION 1000>", "500 1500", 1000},
        {"<TIME_BEGIN 500><TIME_END 800>", "500 800", 300},
        {"<TIME_BEGIN 1500><TIME_END 5000>", "1500 5000", 500},  // the sound cuts it at the end of the data
        {"<TIME_END 800><DURATION 100>", "0 100", 100},          // DURATION wins over TIME_END
        {"<TIME_END -3>", "0 -1", 2000},                         // no end: to the end of the file
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.params);
        Configure(Script("TRIAL1=<a.bmp><two.wav>\r\n", std::string("X10=PLAY_SOUND<two.wav>") + c.params + "\r\n"));
        engine.SetVerification(true);
        ASSERT_TRUE(engine.PrepareRun(true)) << sandbox.LogText();
        record->sound.clear();
        EXPECT_EQ(engine.BeginTrial(0, false), 0);
        EXPECT_EQ(record->sound, std::vector<std::string>{std::string("measure two.wav ") + c.asked});
        EXPECT_EQ(engine.ExpandResponseVariable("$wavEduration"), std::to_string(c.duration));
        sandbox.RemoveResponseFile(engine);
    }
}

// WAIT holds the list for its time on the stimulus clock, exactly; zero and
// a negative time fail it.
TEST_F(EngineZandrelTest, WaitOfZeroOrLessFailsTheListAndLaterSuccessClearsIt) {
    struct Case {
        const char* events;
        int result;
        int waited;  // ms of the stimulus clock
    };
    const Case cases[] = {
        {"X10=WAIT<0>\r\n", -1, 0},
        {"X10=WAIT<-5>\r\n", -1, 0},  // not an endless sleep
        {"X10=WAIT<0>\r\nX20=WAIT<20>\r\n", 0, 20},
        {"X10=WAIT<20>\r\nX20=PLAY_SOUND<none.wav>\r\n", -1, 20},
        // A stimulus that failed stays failed: a later WAIT clears only a
        // failed WAIT or CLEAR_SCREEN.
        {"X10=PLAY_SOUND<none.wav>\r\nX20=WAIT<20>\r\n", -1, 20},
        {"X10=WAIT<7200000>\r\n", 0, 3600 * 1000},  // an absurd WAIT is cut at an hour
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.events);
        Configure(Script("TRIAL1=<a.bmp><two.wav>\r\n", c.events));
        ASSERT_TRUE(engine.PrepareRun(false)) << sandbox.LogText();
        const Clock::time_point start = Now();
        EXPECT_EQ(engine.BeginTrial(0, false), c.result);
        EXPECT_EQ(MsOf(Now() - start), c.waited);
        sandbox.RemoveResponseFile(engine);
    }
}

TEST_F(EngineZandrelTest, ResponseWindowIsWaitedInSlicesToItsDeadline) {
    Configure(Script("TRIAL1=<a.bmp><two.wav>\r\n", "X10=GET_INPUT<DELAY 2500>\r\n"));
    ASSERT_TRUE(engine.PrepareRun(false)) << sandbox.LogText();
    ASSERT_TRUE(engine.GetInput().Start(0, INPUT_DEVICE_KEYBOARD));
    const Clock::time_point start = Now();
    int r = engine.BeginTrial(0, false);
    EXPECT_EQ(r, 2500);
    std::vector<int> left;
    while (r > 0) {
        r = engine.WaitResponse(r);
        left.push_back(r);
    }
    EXPECT_EQ(left, (std::vector<int>{1500, 500, 0}));
    EXPECT_EQ(MsOf(Now() - start), 2500);
    // The last slice stopped the acquisition: the next window opens at once.
    EXPECT_FALSE(engine.GetInput().IsAcquiring());
    EXPECT_EQ(engine.BeginTrial(0, false), 2500);
}

// The window lasts DELAY from its origin: what the command list took after
// it opened is taken off its rest, a list that ran past it leaves it closed
// late, and a key after its end, taken while the list still ran, answers
// nothing. Nor does a key stamped before its origin (the subject pressing
// ahead of the stimulus): the window goes on and takes the first key inside
// it, never a "correct answer" without a time.
TEST_F(EngineZandrelTest, ResponseWindowEndsAtItsDelayFromTheOrigin) {
    struct Case {
        const char* events;
        std::vector<Key> keys;
        int left;          // BeginTrial's result
        int ended;         // ms from the origin to the window's end
        const char* line;  // the response line's answer and time (xxx n.a.: none)
    };
    const Case cases[] = {
        {"X10=GET_INPUT<DELAY 9>\r\nX20=WAIT<2>\r\n", {}, 7, 9, "\txxx\tn.a.\t"},
        {"X10=GET_INPUT<DELAY 9>\r\nX20=WAIT<2>\r\n", {{"CK_J", 5}}, 7, 5, "\tright\t5\t"},
        {"X10=GET_INPUT<DELAY 9>\r\nX20=WAIT<2>\r\n", {{"CK_F", 1}}, 7, 2, "\tleft\t1\t"},
        {"X10=GET_INPUT<DELAY 3>\r\nX20=WAIT<5>\r\n", {{"CK_F", 2}}, 0, 5, "\tleft\t2\t"},
        {"X10=GET_INPUT<DELAY 3>\r\nX20=WAIT<5>\r\n", {{"CK_F", 4}}, 0, 5, "\txxx\tn.a.\t"},
        {"X10=GET_INPUT<DELAY 3>\r\nX20=WAIT<5>\r\n", {}, 0, 5, "\txxx\tn.a.\t"},
        {"X10=GET_INPUT<DELAY 1000>\r\n", {{"CK_J", -1}, {"CK_F", 300}}, 1000, 300, "\tleft\t300\t"},
        {"X10=GET_INPUT<DELAY 1000>\r\n", {{"CK_J", -1}}, 1000, 1000, "\txxx\tn.a.\t"},
        {"X10=GET_INPUT<DELAY 3>\r\nX20=WAIT<5>\r\n", {{"CK_F", -1}}, 0, 5, "\txxx\tn.a.\t"},
    };
    std::string trials;
    for (size_t t = 1; t <= std::size(cases); ++t) trials += "TRIAL" + std::to_string(t) + "=<a.bmp><two.wav>\r\n";
    int t = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.events);
        SCOPED_TRACE(c.keys.empty() ? std::string("no key") : c.keys[0].name + " at " + std::to_string(c.keys[0].ms));
        std::string script = Script(trials, c.events);
        script.replace(script.find("<$TRIAL><$WAVEDURATION>"), 23, "<$TRIAL><$RESPONSE><$RTIME>");
        Configure(script);
        ASSERT_TRUE(engine.PrepareRun(false)) << sandbox.LogText();
        ASSERT_TRUE(engine.GetInput().Start(0, INPUT_DEVICE_KEYBOARD));
        record->answers.assign(c.keys.begin(), c.keys.end());
        int r = engine.BeginTrial(t, false);
        EXPECT_EQ(r, c.left);
        if (r == 0) engine.CloseLateResponseWindow();  // as the trial loop does
        while (r > 0) r = engine.WaitResponse(r);
        EXPECT_EQ(MsOf(Now() - engine.GetInput().GetAcquisitionOrigin()), c.ended);
        EXPECT_FALSE(engine.GetInput().IsAcquiring());
        EXPECT_TRUE(engine.EndTrial(false));
        EXPECT_NE(testsupport::ReadAll(sandbox.ResponsePath(engine)).find(c.line), std::string::npos)
            << testsupport::ReadAll(sandbox.ResponsePath(engine));
        sandbox.RemoveResponseFile(engine);
        ++t;
    }
}

TEST_F(EngineZandrelTest, GetInputWithoutTheInputStartedFails) {
    Configure(Script("TRIAL1=<a.bmp><two.wav>\r\n", "X10=GET_INPUT<DELAY 100>\r\n"));
    ASSERT_TRUE(engine.PrepareRun(false)) << sandbox.LogText();
    EXPECT_EQ(engine.BeginTrial(0, false), -1);
    EXPECT_NE(sandbox.LogText().find("!! @IDS_INPUT_DOWN@ !!"), std::string::npos);
}

// What each screen command asks of the screen: colours turned from the
// script's 0xRRGGBB into the screen's 0x00BBGGRR, a picture on the image
// background in one page.
TEST_F(EngineZandrelTest, ScreenCommandsReachTheScreen) {
    using Calls = std::vector<std::string>;
    struct Case {
        const char* events;
        Calls calls;
        int result;
    };
    const Case cases[] = {
        {"X10=CLEAR_SCREEN<0x0000FF>\r\n", {"fill 0xFF0000", "flip"}, 0},
        {"X10=CLEAR_SCREEN<0xFF0000>\r\n", {"fill 0x0000FF", "flip"}, 0},
        {"X10=CLEAR_SCREEN<0x1FF0000>\r\n", {"fill 0x0000FF", "flip"}, 0},  // bits above the colour are dropped
        {"X10=CLEAR_SCREEN<>\r\n", {}, 0},                                  // empty: nothing happens
        {"X10=DISPLAY_FILEBMP<#PICTURE>\r\n", {"fill 0x00FF00", "bitmap a.bmp", "flip"}, 0},
        {"X10=DISPLAY_TEXT<one\\ntwo>\r\n", {"text one\\ntwo", "flip"}, 0},
        {"X10=DISPLAY_FILEBMP<gone.bmp>\r\n", {"fill 0x00FF00", "bitmap gone.bmp"}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.events);
        Configure(Script("TRIAL1=<a.bmp><two.wav>\r\n", c.events, "IMAGE_FORMAT=<BKCOLOR 0x00FF00>\r\n"));
        ASSERT_TRUE(engine.PrepareRun(false)) << sandbox.LogText();
        ASSERT_TRUE(engine.StartViewer());
        ASSERT_TRUE(engine.ResetDevices());
        ScreenCalls();
        EXPECT_EQ(engine.BeginTrial(0, false), c.result) << sandbox.LogText();
        Calls calls;
        for (const std::string& call : ScreenCalls())
            if (call != "format") calls.push_back(call);
        EXPECT_EQ(calls, c.calls);
        engine.StopDevices();
        EXPECT_EQ(engine.GetView(), nullptr);
        EXPECT_FALSE(record->screenOpen);
        sandbox.RemoveResponseFile(engine);
    }
}

// The stimulus window takes the screen above the runner's strip; no screen,
// or one that cannot open, stops the run, and the terminal is told how to
// run it where keys can reach it (the dummy video driver cannot get any).
TEST_F(EngineZandrelTest, ViewerNeedsAScreen) {
    struct Case {
        int height;
        bool opens;
        bool started;
    };
    const Case cases[] = {{600, true, true}, {EngineZandrel::STRIP_HEIGHT, true, false}, {600, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.height) + (c.opens ? " opens" : " does not open"));
        ZandrelDevices devices = zandrelfakes::MakeFakeDevices(record, 800, c.height);
        int askedHeight = -1;
        auto open = devices.openScreen;
        devices.openScreen = [&](int w, int h) -> std::unique_ptr<StimulusScreen> {
            askedHeight = h;
            return c.opens ? open(w, h) : nullptr;
        };
        EngineZandrel fresh(std::move(devices));
        Configure(fresh, Script("TRIAL1=<a.bmp><two.wav>\r\n", "X10=DISPLAY_TEXT<x>\r\n"));
        ASSERT_TRUE(fresh.PrepareRun(false)) << sandbox.LogText();
        testing::internal::CaptureStderr();
        EXPECT_EQ(fresh.StartViewer(), c.started);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(fresh.GetView() != nullptr, c.started);
        if (c.started) {
            EXPECT_EQ(said, "");
        } else {
            EXPECT_NE(said.find("Run it on a desktop, or under Xvfb as examples/run-demo.sh does.\n"),
                      std::string::npos)
                << said;
            EXPECT_EQ(said.find("dummy"), std::string::npos) << said;
        }
        if (c.height > EngineZandrel::STRIP_HEIGHT) {
            EXPECT_EQ(askedHeight, c.height - EngineZandrel::STRIP_HEIGHT);
        }
        sandbox.RemoveResponseFile(fresh);
    }
}

// A machine without a sound device: the run does not start, and its box says
// how to run without sound, not only the terminal nobody at a launcher sees.
// Any other device's box is as it was.
TEST_F(EngineZandrelTest, NoSoundDeviceSaysHowToRunWithoutSound) {
    // The input's own box, then its step's.
    const std::string kNoInput = "@IDS_NO_JOYSTICK_CONNECTED@. @IDS_CHECK_CONNEXION@";
    struct Case {
        const char* name;
        bool sound;
        bool input;
        std::vector<std::string> boxes;
    } cases[] = {
        {"no sound device", false, true, {"@IDS_CANNOT_START_SOUND_SYSTEM@\n@IDS_NO_SOUND_DEVICE_ADVICE@"}},
        {"no input", true, false, {kNoInput, "@IDS_CANNOT_START_INPUT@"}},
        {"neither",
         false,
         false,
         {"@IDS_CANNOT_START_SOUND_SYSTEM@\n@IDS_NO_SOUND_DEVICE_ADVICE@", kNoInput, "@IDS_CANNOT_START_INPUT@"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto devices = std::make_shared<DeviceRecord>(clock);
        devices->soundStarts = c.sound;
        devices->inputStarts = c.input;
        EngineZandrel fresh(zandrelfakes::MakeFakeDevices(devices));
        Configure(fresh, Script("TRIAL1=<a.bmp><two.wav>\r\n", "X10=DISPLAY_TEXT<x>\r\n"));
        ASSERT_TRUE(fresh.PrepareRun(false)) << sandbox.LogText();
        sandbox.prompt.Clear();
        const std::size_t logged = sandbox.LogText().size();
        testing::internal::CaptureStderr();
        EXPECT_FALSE(fresh.StartDevices());
        const std::string said = testing::internal::GetCapturedStderr();
        // A step's box ends with where the log is (the input's own box,
        // shown by its device, does not).
        std::vector<std::string> boxes = c.boxes;
        for (std::string& box : boxes)
            if (box != kNoInput) box += "\n@IDS_LOG_FILE@ : " + LogExperiment::GetInstance()->GetPath();
        EXPECT_EQ(sandbox.prompt.Texts(), boxes);
        const std::string log = sandbox.LogText().substr(logged);
        EXPECT_EQ(log.find("\t@IDS_NO_SOUND_DEVICE_ADVICE@\r\n") != std::string::npos, !c.sound) << log;
        EXPECT_EQ(said.find("SDL_AUDIODRIVER=dummy") != std::string::npos, !c.sound) << said;
        fresh.StopDevices();
        sandbox.RemoveResponseFile(fresh);
    }
}

// Once per run, when its view opens, the log says whether the pages wait
// for the display's vertical sync, and the display's refresh rate: a lab's
// check of its display's timing.
TEST_F(EngineZandrelTest, TheRunsLogSaysHowItsPagesMeetTheDisplay) {
    struct Case {
        bool sync;
        int hz;
        const char* line;
    } cases[] = {
        {true, 60, "\t@IDS_PRESENTS_WAIT_FOR_SYNC@ ; @IDS_DISPLAY_REFRESH_RATE@ : 60 Hz\r\n"},
        {false, 144, "\t@IDS_PRESENTS_WITHOUT_SYNC@ ; @IDS_DISPLAY_REFRESH_RATE@ : 144 Hz\r\n"},
        {false, 0, "\t@IDS_PRESENTS_WITHOUT_SYNC@ ; @IDS_DISPLAY_REFRESH_RATE@ : @IDS_REFRESH_RATE_UNKNOWN@\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        record->presentsWaitForSync = c.sync;
        record->refreshRate = c.hz;
        EngineZandrel fresh(zandrelfakes::MakeFakeDevices(record));
        Configure(fresh, Script("TRIAL1=<a.bmp><two.wav>\r\n", "X10=DISPLAY_TEXT<x>\r\n"));
        ASSERT_TRUE(fresh.PrepareRun(false)) << sandbox.LogText();
        // As the run's device start has it.
        fresh.SetLogVerbose(true);
        const size_t from = sandbox.LogText().size();
        ASSERT_TRUE(fresh.StartViewer());
        const std::string log = sandbox.LogText().substr(from);
        EXPECT_NE(log.find(c.line), std::string::npos) << log;
        EXPECT_EQ(log.find(c.line), log.rfind(c.line)) << log;
        sandbox.RemoveResponseFile(fresh);
    }
}

// The reaction times of a window opened right after a page count from the
// instant that page went to the display, not from the return of the present
// after it; after a WAIT they count from the window's opening. A picture is
// one page, shown once.
TEST_F(EngineZandrelTest, ResponseOriginIsTheHandOverOfTheLastPage) {
    struct Case {
        const char* events;
        int presents;      // pages shown by the list
        bool fromTheLast;  // the origin is the last hand-over; else none (now)
    };
    const Case cases[] = {
        {"X10=CLEAR_SCREEN<0x000000>\r\nX20=DISPLAY_TEXT<word>\r\nX30=GET_INPUT<DELAY 50>\r\n", 2, true},
        {"X10=DISPLAY_TEXT<one>\r\nX20=DISPLAY_TEXT<two>\r\nX30=GET_INPUT<DELAY 50>\r\n", 2, true},
        {"X10=DISPLAY_FILEBMP<#PICTURE>\r\nX20=GET_INPUT<DELAY 50>\r\n", 1, true},
        {"X10=DISPLAY_TEXT<word>\r\nX20=PLAY_SOUND<#SOUND>\r\nX30=GET_INPUT<DELAY 50>\r\n", 1, true},
        {"X10=DISPLAY_TEXT<word>\r\nX20=WAIT<5>\r\nX30=GET_INPUT<DELAY 50>\r\n", 1, false},
        {"X10=GET_INPUT<DELAY 50>\r\n", 0, true},  // the page before the list
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.events);
        Configure(Script("TRIAL1=<a.bmp><two.wav>\r\n", c.events));
        ASSERT_TRUE(engine.PrepareRun(false)) << sandbox.LogText();
        ASSERT_TRUE(engine.StartViewer());
        ASSERT_TRUE(engine.StartSoundSystem());
        ASSERT_TRUE(engine.ResetDevices());
        ASSERT_TRUE(engine.GetInput().Start(0, INPUT_DEVICE_KEYBOARD));
        record->origins.clear();
        const int before = record->presents;
        int r = engine.BeginTrial(0, false);
        EXPECT_EQ(record->presents - before, c.presents);
        ASSERT_EQ(record->origins.size(), 1u);
        if (c.fromTheLast && c.presents > 0) {
            EXPECT_EQ(record->origins[0], std::optional<Clock::time_point>(record->lastPresent));
        } else if (!c.fromTheLast) {
            EXPECT_EQ(record->origins[0], std::nullopt);
        }
        // The window lasts DELAY from that origin.
        EXPECT_EQ(r, 50 - MsOf(Now() - engine.GetInput().GetAcquisitionOrigin()));
        while (r > 0) r = engine.WaitResponse(r);
        EXPECT_EQ(MsOf(Now() - engine.GetInput().GetAcquisitionOrigin()), 50);
        engine.StopDevices();
        sandbox.RemoveResponseFile(engine);
    }
}

TEST_F(EngineZandrelTest, FeedbackSoundPlaysAtFullVolumeAndTrialVolumeStays) {
    testsupport::WriteAll(sandbox.stimuli + "/short.wav", "");
    Configure(Script("TRIAL1=<a.bmp><short.wav>\r\nTRIAL2=<a.bmp><short.wav>\r\n",
                     "X10=PLAY_SOUND<#SOUND><VOLUME -20>\r\n", ""));
    ASSERT_TRUE(engine.PrepareRun(false)) << sandbox.LogText();
    ASSERT_TRUE(engine.StartSoundSystem());
    EXPECT_EQ(engine.BeginTrial(0, false), 0);
    EXPECT_EQ(record->volume, -20);  // kept by the sound for the next sounds
    EXPECT_EQ(engine.ExpandResponseVariable("$WAVEDURATION"), "30");
    EXPECT_TRUE(engine.PlayFeedbackSound((sandbox.stimuli + "/short.wav").c_str()));
    EXPECT_EQ(record->volume, 0);
    EXPECT_FALSE(engine.PlayFeedbackSound((sandbox.stimuli + "/none.wav").c_str()));
    EXPECT_NE(sandbox.LogText().find("!! @IDS_SOUND_FEEDBACK@ : @IDS_CANNOT_PLAY_FILE@ '" + sandbox.stimuli +
                                     "/none.wav' [-1 ms] !!"),
              std::string::npos);
}

// Each command is taken apart once, when the script is read; what a "#"
// reference names is taken from each trial's own row, in the simulation and
// in the run, going back to an earlier row as well. A reference that names
// no column is reported at its command, at every trial, and stays as written.
TEST_F(EngineZandrelTest, EveryParameterTakesItsTrialsRow) {
    testsupport::WriteAll(sandbox.stimuli + "/b.bmp", Bitmap());
    testsupport::WriteAll(sandbox.stimuli + "/short.wav", "");
    // Columns: picture, sound, word, colour, wait, sound start, volume, delay.
    Configure(
        Script("TRIAL1=<a.bmp><two.wav><cat><0x0000FF><40><100><-10><250>\r\n"
               "TRIAL2=<b.bmp><short.wav><dog><0xFF0000><15><0><-3><90>\r\n",
               "X10=CLEAR_SCREEN<#4>\r\nX20=DISPLAY_TEXT<#3>\r\nX30=DISPLAY_TEXT<#9>\r\n"
               "X40=DISPLAY_FILEBMP<#picture>\r\n"
               "X50=PLAY_SOUND<#SOUND><TIME_BEGIN #6><VOLUME #7><DURATION 20>\r\n"
               "X60=WAIT<#5>\r\nX70=GET_INPUT<DELAY #8>\r\n",
               "IMAGE_FORMAT=<BKCOLOR 0x00FF00>\r\n"));
    struct Row {
        int row;  // also the trial's place in the order <1-2>
        std::string word, picture, sound, fill;
        int volume, waited, delay;
    };
    const Row rows[] = {
        {0, "cat", "a.bmp", "two.wav 100 120", "fill 0xFF0000", -10, 40, 250},
        {1, "dog", "b.bmp", "short.wav 0 20", "fill 0x0000FF", -3, 15, 90},
        {0, "cat", "a.bmp", "two.wav 100 120", "fill 0xFF0000", -10, 40, 250},
    };

    engine.SetVerification(true);
    ASSERT_TRUE(engine.PrepareRun(true)) << sandbox.LogText();
    for (const Row& r : rows) {
        SCOPED_TRACE("simulation, row " + std::to_string(r.row));
        const size_t from = sandbox.LogText().size();
        record->sound.clear();
        EXPECT_EQ(engine.BeginTrial(r.row, false), 0);
        const std::string log = sandbox.LogText().substr(from);
        const std::string lines[] = {
            "@IDS_VISUAL_STIMULUS@ : '" + r.word + "'",
            "!! #9 : @IDS_WRONG_PARAM@ (max=#8)",
            "@IDS_VISUAL_STIMULUS@ : '#9'",
            "@IDS_VISUAL_STIMULUS@ : '" + sandbox.stimuli + "/" + r.picture + "'",
            "@IDS_AUDIO_STIMULUS@ '" + sandbox.stimuli + "/" + r.sound.substr(0, r.sound.find(' ')) + "' [20 ms]",
        };
        size_t at = 0;
        for (const std::string& line : lines) {
            at = log.find(line, at);
            ASSERT_NE(at, std::string::npos) << line << "\n" << log;
        }
        EXPECT_EQ(record->sound, std::vector<std::string>{"measure " + r.sound});
    }
    sandbox.RemoveResponseFile(engine);

    engine.SetVerification(false);
    ASSERT_TRUE(engine.PrepareRun(false)) << sandbox.LogText();
    ASSERT_TRUE(engine.StartViewer());
    ASSERT_TRUE(engine.StartSoundSystem());
    ASSERT_TRUE(engine.ResetDevices());
    ASSERT_TRUE(engine.GetInput().Start(0, INPUT_DEVICE_KEYBOARD));
    // Pages take no time here: the clock moves by the WAIT and the window.
    record->presentReturns = std::chrono::milliseconds(0);
    for (const Row& r : rows) {
        SCOPED_TRACE("run, row " + std::to_string(r.row));
        ScreenCalls();
        record->sound.clear();
        const Clock::time_point start = Now();
        // The WAIT before GET_INPUT: the window counts from its opening.
        int left = engine.BeginTrial(r.row, false);
        EXPECT_EQ(left, r.delay);
        EXPECT_EQ(MsOf(Now() - start), r.waited);
        while (left > 0) left = engine.WaitResponse(left);
        EXPECT_EQ(MsOf(Now() - start), r.waited + r.delay);
        std::vector<std::string> calls;
        for (const std::string& call : ScreenCalls())
            if (call != "format") calls.push_back(call);
        EXPECT_EQ(calls, (std::vector<std::string>{r.fill, "flip", "text " + r.word, "flip", "text #9", "flip",
                                                   "fill 0x00FF00", "bitmap " + r.picture, "flip"}));
        EXPECT_EQ(record->sound, std::vector<std::string>{"play " + r.sound});
        EXPECT_EQ(record->volume, r.volume);
    }
    engine.StopDevices();
    sandbox.RemoveResponseFile(engine);
}

// A whole run on the fake devices: the instructions, a key to start each
// phase, the training trial and the test trials with the subject's keys
// (one too late for its window), each answer in the response file with its
// reaction time from the page, and the closing screen.
TEST_F(EngineZandrelTest, AWholeRunTakesEachAnswerFromItsPage) {
    Configure(enginetest::SmallScript("<$TRIAL><$RESPONSE><$RTIME><$CORRECT>"));
    record->waitKeys = {"CK_SPACE", "CK_SPACE", "CK_SPACE"};
    record->answers = {{"CK_J", 300}, {"CK_F", 450}, {"CK_F", 2500}, {"CK_J", 120}};
    EXPECT_EQ(engine.RunExperiment(), 0) << sandbox.LogText();
    EXPECT_EQ(record->deviceMask, INPUT_DEVICE_KEYBOARD);
    EXPECT_EQ(record->expected, (std::vector<std::string>{"CK_F", "CK_J"}));
    EXPECT_TRUE(record->waitKeys.empty());
    EXPECT_TRUE(record->answers.empty());
    // The training trial is not recorded; the second test trial's key came
    // after its window and answers nothing.
    EXPECT_EQ(testsupport::ReadAll(sandbox.ResponsePath(engine)),
              "1\tleft\t450\tleft\t\r\n2\txxx\tn.a.\tright\t\r\n3\tright\t120\tleft\t\r\n");
    EXPECT_FALSE(record->screenOpen);
    EXPECT_FALSE(record->inputStarted);
}

}  // namespace
