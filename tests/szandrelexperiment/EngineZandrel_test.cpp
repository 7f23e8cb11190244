// The main runner's engine without a window: the simulation pass, the trial
// commands and the response window.
#include "EngineZandrel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Clock.h"
#include "IniFile.h"
#include "Prompt.h"
#include "ScriptBase.h"
#include "SdlHost.h"
#include "ZandrelView.h"
#include "TestEngine.h"
#include "TestSupport.h"

namespace {

using Clock = std::chrono::steady_clock;

const bool kHeadless = [] {
    ::setenv("SDL_VIDEODRIVER", "dummy", 0);
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    return true;
}();

std::string Le32(std::uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}
std::string Le16(std::uint16_t v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }

std::string Wave(int ms) {
    const std::uint32_t rate = 8000;
    std::string data(rate * static_cast<std::uint32_t>(ms) / 1000, '\x80');
    std::string fmt = Le16(1) + Le16(1) + Le32(rate) + Le32(rate) + Le16(1) + Le16(8);
    std::string chunks = "fmt " + Le32(16) + fmt + "data" + Le32(static_cast<std::uint32_t>(data.size())) + data;
    return "RIFF" + Le32(static_cast<std::uint32_t>(4 + chunks.size())) + "WAVE" + chunks;
}

// A 2 by 2 bitmap.
std::string Bitmap() {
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

class EngineZandrelTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::WriteAll(sandbox.stimuli + "/a.bmp", Bitmap());
        testsupport::WriteAll(sandbox.stimuli + "/two.wav", Wave(2000));
    }
    void Configure(const std::string& script) {
        sandbox.Configure(engine, sandbox.WriteScript("t.spt", script));
        engine.GetConfig().SetAuthoriseResponseOverwriting(1);
    }
    enginetest::EngineSandbox sandbox;
    EngineZandrel engine;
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
    // A 2 KB wave whose header declares 1 Hz.
    std::string data(2048, '\0');
    std::string fmt = Le16(1) + Le16(1) + Le32(1) + Le32(2) + Le16(2) + Le16(16);
    std::string chunks = "fmt " + Le32(16) + fmt + "data" + Le32(2048) + data;
    testsupport::WriteAll(sandbox.stimuli + "/slow.wav",
                          "RIFF" + Le32(static_cast<std::uint32_t>(4 + chunks.size())) + "WAVE" + chunks);
    // A mu-law file: measured once, it failed only when the run played it.
    testsupport::WriteAll(sandbox.stimuli + "/mulaw.wav",
                          testsupport::ReadAll((testsupport::FixturesDir() / "signals" / "mulaw.wav").string()));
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
        {"wave at 1 Hz", "X10=PLAY_SOUND<slow.wav>\r\n", "",
         "!! @IDS_CANNOT_PLAY_FILE@ '" + sandbox.stimuli + "/slow.wav' [-1 ms] !!"},
        {"wave at 1 Hz, its reason", "X10=PLAY_SOUND<slow.wav>\r\n", "",
         "!! @IDS_WAVE_NOT_PLAYABLE@ (rate: 1 Hz, 1000 to 384000 Hz play) : '" + sandbox.stimuli + "/slow.wav' !!"},
        {"mu-law wave", "X10=PLAY_SOUND<mulaw.wav>\r\n", "",
         "!! @IDS_WAVE_NOT_PLAYABLE@ (format: tag 0x0007 (Mu-law), only PCM and IEEE float play) : '" +
             sandbox.stimuli + "/mulaw.wav' !!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string script = Script("TRIAL1=<a.bmp><two.wav>\r\n", c.events);
        if (!c.order.empty()) script.replace(script.find("TRIAL_ORDER=<1-1>"), 17, c.order);
        const size_t before = sandbox.LogText().size();
        EngineZandrel fresh;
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
        EngineZandrel fresh;
        sandbox.Configure(fresh,
                          sandbox.WriteScript("t.spt", Script(std::string("TRIAL1=<") + c.picture + "><two.wav>\r\n",
                                                              "X10=DISPLAY_FILEBMP<#PICTURE>\r\n")));
        fresh.GetConfig().SetAuthoriseResponseOverwriting(1);
        const std::string path = sandbox.ResponsePath(fresh);
        std::filesystem::remove(path);
        if (c.fileBefore) {
            testsupport::WriteAll(path, "kept\r\n");
            sandbox.prompt.answers.push_back(platform::IDYES);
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
    struct ClockInstalled {
        platform::FakeClock clock;
        platform::Clock* previous = platform::SetClock(&clock);
        ~ClockInstalled() { platform::SetClock(previous); }
    } installed;
    const int lengths[] = {2, 40};
    unsigned long checks[2] = {};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(lengths[i]);
        std::string trials;
        for (int t = 1; t <= lengths[i]; ++t) trials += "TRIAL" + std::to_string(t) + "=<a.bmp><two.wav>\r\n";
        EngineZandrel fresh;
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
    for (const auto& shown : sandbox.prompt.boxes)
        if (shown.text.find("@IDS_CANNOT_SHOW_FINAL_MESSAGE@") != std::string::npos) box = true;
    EXPECT_TRUE(box);
}

TEST_F(EngineZandrelTest, SoundSegmentsGiveTheWaveDuration) {
    struct Case {
        const char* params;
        int duration;
    };
    const Case cases[] = {
        {"", 2000},
        {"<TIME_BEGIN 500><DURATION 1000>", 1000},
        {"<TIME_BEGIN 500><TIME_END 800>", 300},
        {"<TIME_BEGIN 1500><TIME_END 5000>", 500},  // cut at the end of the data
        {"<TIME_END 800><DURATION 100>", 100},      // DURATION wins over TIME_END
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.params);
        Configure(Script("TRIAL1=<a.bmp><two.wav>\r\n", std::string("X10=PLAY_SOUND<two.wav>") + c.params + "\r\n"));
        engine.SetVerification(true);
        ASSERT_TRUE(engine.PrepareRun(true)) << sandbox.LogText();
        EXPECT_EQ(engine.BeginTrial(0, false), 0);
        EXPECT_EQ(engine.ExpandResponseVariable("$wavEduration"), std::to_string(c.duration));
        sandbox.RemoveResponseFile(engine);
    }
}

TEST_F(EngineZandrelTest, WaitOfZeroOrLessFailsTheListAndLaterSuccessClearsIt) {
    struct Case {
        const char* events;
        int result;
    };
    const Case cases[] = {
        {"X10=WAIT<0>\r\n", -1},
        {"X10=WAIT<-5>\r\n", -1},  // not an endless sleep
        {"X10=WAIT<0>\r\nX20=WAIT<20>\r\n", 0},
        {"X10=WAIT<20>\r\nX20=PLAY_SOUND<none.wav>\r\n", -1},
        // A stimulus that failed stays failed: a later WAIT clears only a
        // failed WAIT or CLEAR_SCREEN.
        {"X10=PLAY_SOUND<none.wav>\r\nX20=WAIT<20>\r\n", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.events);
        Configure(Script("TRIAL1=<a.bmp><two.wav>\r\n", c.events));
        ASSERT_TRUE(engine.PrepareRun(false)) << sandbox.LogText();
        auto start = Clock::now();
        EXPECT_EQ(engine.BeginTrial(0, false), c.result);
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
        sandbox.RemoveResponseFile(engine);
    }
}

TEST_F(EngineZandrelTest, ResponseWindowIsWaitedInSlicesToItsDeadline) {
    Configure(Script("TRIAL1=<a.bmp><two.wav>\r\n", "X10=GET_INPUT<DELAY 2500>\r\n"));
    ASSERT_TRUE(engine.PrepareRun(false)) << sandbox.LogText();
    ASSERT_TRUE(engine.GetInput().Start(0, INPUT_DEVICE_KEYBOARD));
    engine.GetInput().SetFilters(true);
    auto start = Clock::now();
    int r = engine.BeginTrial(0, false);
    EXPECT_GT(r, 2000);
    EXPECT_LE(r, 2500);
    std::vector<int> left;
    while (r > 0) {
        r = engine.WaitResponse(r);
        left.push_back(r);
    }
    auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    ASSERT_EQ(left.size(), 3u);
    EXPECT_GT(left[0], 1000);
    EXPECT_LE(left[0], 1500);
    EXPECT_EQ(left[2], 0);
    EXPECT_GE(waited, 2490);
    EXPECT_LT(waited, 3400);  // not a further slice
    // The last slice stopped the acquisition: the next window opens at once.
    EXPECT_FALSE(engine.GetInput().IsAcquiring());
    auto again = Clock::now();
    EXPECT_GT(engine.BeginTrial(0, false), 0);
    EXPECT_LT(Clock::now() - again, std::chrono::milliseconds(1000));
}

TEST_F(EngineZandrelTest, ResponseWindowNeverEndsBeforeItsDelayFromTheOrigin) {
    // Short windows, with a WAIT inside, where a deadline kept in whole
    // milliseconds would end many of them up to one millisecond early.
    std::string trials;
    for (int t = 1; t <= 40; ++t) trials += "TRIAL" + std::to_string(t) + "=<a.bmp><two.wav>\r\n";
    Configure(Script(trials, "X10=GET_INPUT<DELAY 9>\r\nX20=WAIT<2>\r\n"));
    ASSERT_TRUE(engine.PrepareRun(false)) << sandbox.LogText();
    SZandrelInput& input = engine.GetInput();
    ASSERT_TRUE(input.Start(0, INPUT_DEVICE_KEYBOARD));
    input.SetFilters(true);
    for (int t = 0; t < 40; ++t) {
        SCOPED_TRACE(t);
        int r = engine.BeginTrial(t, false);
        // On a busy machine the window may already be over when the command
        // list ends (0: closed as a late window); it must never end early.
        ASSERT_GE(r, 0);
        EXPECT_LE(r, 7);                               // the WAIT took its share
        if (r == 0) engine.CloseLateResponseWindow();  // as the trial loop does
        while (r > 0) r = engine.WaitResponse(r);
        auto ended = Clock::now();
        EXPECT_EQ(r, 0);
        EXPECT_FALSE(input.IsAcquiring());
        EXPECT_GE(ended - input.GetAcquisitionOrigin(), std::chrono::milliseconds(9));
        EXPECT_LT(ended - input.GetAcquisitionOrigin(), std::chrono::milliseconds(500));
        sandbox.RemoveResponseFile(engine);
    }
}

TEST_F(EngineZandrelTest, GetInputWithoutTheInputThreadFails) {
    Configure(Script("TRIAL1=<a.bmp><two.wav>\r\n", "X10=GET_INPUT<DELAY 100>\r\n"));
    ASSERT_TRUE(engine.PrepareRun(false)) << sandbox.LogText();
    EXPECT_EQ(engine.BeginTrial(0, false), -1);
    EXPECT_NE(sandbox.LogText().find("!! @IDS_INPUT_DOWN@ !!"), std::string::npos);
}

// The colour of the presented page at a point, as 0xRRGGBB.
std::uint32_t PixelAt(EngineZandrel& engine, int x, int y) {
    std::vector<std::uint32_t> pixels;
    int w = 0, h = 0;
    if (!engine.GetView() ||
        !SdlHost::Instance().GetPresentedFrame(engine.GetView()->GetDisplayWindow(), &pixels, &w, &h) || x >= w ||
        y >= h)
        return 0xDEADBEEF;
    return pixels[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] & 0xFFFFFF;
}

TEST_F(EngineZandrelTest, ScreenCommandsReachTheView) {
    SdlHost::Instance().SetFrameCapture(true);
    struct Case {
        const char* events;
        std::uint32_t corner;  // colour at the top left after the list
    };
    const Case cases[] = {
        {"X10=CLEAR_SCREEN<0x0000FF>\r\n", 0x0000FF},
        {"X10=CLEAR_SCREEN<0xFF0000>\r\n", 0xFF0000},
        {"X10=CLEAR_SCREEN<0x1FF0000>\r\n", 0xFF0000},                       // bits above the colour are dropped
        {"X10=CLEAR_SCREEN<0xFF0000>\r\nX20=CLEAR_SCREEN<>\r\n", 0xFF0000},  // empty: nothing happens
        // A picture fills the page with the image background first.
        {"X10=CLEAR_SCREEN<0xFF0000>\r\nX20=DISPLAY_FILEBMP<#PICTURE>\r\n", 0x00FF00},
        // A text page covers the picture with the text background.
        {"X10=DISPLAY_FILEBMP<#PICTURE>\r\nX20=DISPLAY_TEXT<word>\r\n", 0x000080},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.events);
        Configure(Script("TRIAL1=<a.bmp><two.wav>\r\n", c.events,
                         "IMAGE_FORMAT=<BKCOLOR 0x00FF00>\r\nTEXT_FORMAT=<BKCOLOR 0x000080><TXTCOLOR 0xFFFFFF>\r\n"));
        ASSERT_TRUE(engine.PrepareRun(false)) << sandbox.LogText();
        ASSERT_TRUE(engine.StartViewer());
        ASSERT_TRUE(engine.ResetDevices());
        EXPECT_EQ(engine.BeginTrial(0, false), 0) << sandbox.LogText();
        EXPECT_EQ(PixelAt(engine, 0, 0), c.corner);
        engine.StopDevices();
        EXPECT_EQ(engine.GetView(), nullptr);
        sandbox.RemoveResponseFile(engine);
    }
    SdlHost::Instance().SetFrameCapture(false);
}

// The reaction times of a window opened right after a page count from the
// instant that page went to the display, whatever the present did after it
// (a renderer pacing itself to the refresh used to delay the origin by up to
// a refresh, so every answer came out that much too short); after a WAIT they
// count from the window's opening. A picture is one page, shown once.
TEST_F(EngineZandrelTest, ResponseOriginIsTheHandOverOfTheLastPage) {
    struct Case {
        const char* events;
        int presents;       // pages shown by the list
        int originAfterMs;  // -1: the origin is the last hand-over itself
    };
    const Case cases[] = {
        {"X10=CLEAR_SCREEN<0x000000>\r\nX20=DISPLAY_TEXT<word>\r\nX30=GET_INPUT<DELAY 50>\r\n", 2, -1},
        {"X10=DISPLAY_TEXT<one>\r\nX20=DISPLAY_TEXT<two>\r\nX30=GET_INPUT<DELAY 50>\r\n", 2, -1},
        {"X10=DISPLAY_FILEBMP<#PICTURE>\r\nX20=GET_INPUT<DELAY 50>\r\n", 1, -1},
        {"X10=DISPLAY_TEXT<word>\r\nX20=PLAY_SOUND<#SOUND>\r\nX30=GET_INPUT<DELAY 50>\r\n", 1, -1},
        {"X10=DISPLAY_TEXT<word>\r\nX20=WAIT<5>\r\nX30=GET_INPUT<DELAY 50>\r\n", 1, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.events);
        Configure(Script("TRIAL1=<a.bmp><two.wav>\r\n", c.events));
        ASSERT_TRUE(engine.PrepareRun(false)) << sandbox.LogText();
        ASSERT_TRUE(engine.StartViewer());
        ASSERT_TRUE(engine.StartSoundSystem());
        ASSERT_TRUE(engine.ResetDevices());
        SZandrelInput& input = engine.GetInput();
        ASSERT_TRUE(input.Start(0, INPUT_DEVICE_KEYBOARD));
        input.SetFilters(true);
        DirectDraw& display = engine.GetView()->GetDisplay();
        const std::uint64_t before = display.GetPresentCount();
        int r = engine.BeginTrial(0, false);
        EXPECT_EQ(display.GetPresentCount() - before, static_cast<std::uint64_t>(c.presents));
        const Clock::time_point handOver = display.GetLastPresent();
        if (c.originAfterMs < 0)
            EXPECT_EQ(input.GetAcquisitionOrigin(), handOver);
        else
            EXPECT_GE(input.GetAcquisitionOrigin(), handOver + std::chrono::milliseconds(c.originAfterMs));
        // The window lasts DELAY from that origin.
        if (r == 0) engine.CloseLateResponseWindow();
        while (r > 0) r = engine.WaitResponse(r);
        EXPECT_GE(Clock::now() - input.GetAcquisitionOrigin(), std::chrono::milliseconds(50));
        engine.StopDevices();
        sandbox.RemoveResponseFile(engine);
    }
}

TEST_F(EngineZandrelTest, FeedbackSoundPlaysAtFullVolumeAndTrialVolumeStays) {
    testsupport::WriteAll(sandbox.stimuli + "/short.wav", Wave(30));
    Configure(Script("TRIAL1=<a.bmp><short.wav>\r\nTRIAL2=<a.bmp><short.wav>\r\n",
                     "X10=PLAY_SOUND<#SOUND><VOLUME -20>\r\n", ""));
    ASSERT_TRUE(engine.PrepareRun(false)) << sandbox.LogText();
    ASSERT_TRUE(engine.StartSoundSystem());
    EXPECT_EQ(engine.BeginTrial(0, false), 0);
    EXPECT_EQ(engine.GetSound().GetVolume(), -2000);  // kept for the next sounds
    EXPECT_EQ(engine.ExpandResponseVariable("$WAVEDURATION"), "30");
    EXPECT_TRUE(engine.PlayFeedbackSound((sandbox.stimuli + "/short.wav").c_str()));
    EXPECT_EQ(engine.GetSound().GetVolume(), 0);
    EXPECT_FALSE(engine.PlayFeedbackSound((sandbox.stimuli + "/none.wav").c_str()));
    EXPECT_NE(sandbox.LogText().find("!! @IDS_SOUND_FEEDBACK@ : @IDS_CANNOT_PLAY_FILE@ '" + sandbox.stimuli +
                                     "/none.wav' [-1 ms] !!"),
              std::string::npos);
}

}  // namespace
