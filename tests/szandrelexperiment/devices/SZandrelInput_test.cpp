#include "SZandrelInput.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "DirectInputBase.h"
#include "LibResourceString.h"
#include "LogExperiment.h"
#include "SdlHost.h"
#include "TestSupport.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

const bool kHeadless = [] {
    ::setenv("SDL_VIDEODRIVER", "dummy", 0);
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    return true;
}();

void PushKey(SDL_Scancode scancode, SDL_Keycode keycode, bool pressed) {
    SdlHost::Instance();
    SDL_Event event{};
    event.type = pressed ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = pressed ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = scancode;
    event.key.keysym.sym = keycode;
    ASSERT_GE(SDL_PushEvent(&event), 0) << SDL_GetError();
}

void Tap(SDL_Scancode scancode, SDL_Keycode keycode) {
    PushKey(scancode, keycode, true);
    PushKey(scancode, keycode, false);
}

long long MsSince(Clock::time_point t) { return std::chrono::duration_cast<milliseconds>(Clock::now() - t).count(); }

// A started input thread on the keyboard with the keys of a script.
class InputTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(input.Start(0, INPUT_DEVICE_KEYBOARD)) << input.GetErrorText();
        input.AddExpectedKey("CK_A");
        input.AddExpectedKey("CK_L");
        input.SetFilters(false);
    }
    SZandrelInput input;
};

TEST_F(InputTest, ExpectedKeyIsTakenWithItsTimeAndOnlyOnce) {
    input.SetFilters(true);
    ASSERT_TRUE(input.StartAcquisition());
    const auto origin = input.GetAcquisitionOrigin();
    Tap(SDL_SCANCODE_B, 'b');  // not an expected key
    EXPECT_FALSE(input.WaitForResponse(50, true, false));
    std::this_thread::sleep_for(milliseconds(120));
    const auto sinceOrigin = [&] { return std::chrono::duration_cast<milliseconds>(Clock::now() - origin).count(); };
    const long long before = sinceOrigin();
    Tap(SDL_SCANCODE_L, 'l');
    const long long after = sinceOrigin();
    EXPECT_TRUE(input.WaitForResponse(1000, true, false));
    EXPECT_FALSE(input.IsAcquiring());
    ASSERT_EQ(input.GetResponseCount(), 1);  // the release is not taken again
    EXPECT_EQ(input.GetFirstResponseName(), "CK_L");
    // Stamped when the key arrived (pushing it runs the stamping watch), not
    // when the experiment thread woke: the time lies within the push itself,
    // however busy the machine.
    EXPECT_GE(input.GetFirstResponseTime(), before);
    EXPECT_LE(input.GetFirstResponseTime(), after);
}

TEST_F(InputTest, AnyKeyFilterTakesEveryKeyAndEscapeStaysExpected) {
    struct Case {
        bool onlyExpected;
        SDL_Scancode scancode;
        SDL_Keycode keycode;
        const char* name;
        bool taken;
    };
    const Case cases[] = {
        {false, SDL_SCANCODE_B, 'b', "CK_B", true},
        {true, SDL_SCANCODE_B, 'b', "", false},
        {true, SDL_SCANCODE_A, 'a', "CK_A", true},
        {true, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, "VK_ESCAPE", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        input.SetFilters(c.onlyExpected);
        ASSERT_TRUE(input.StartAcquisition());
        Tap(c.scancode, c.keycode);
        EXPECT_EQ(input.WaitForResponse(c.taken ? 1000 : 80, true, true), c.taken);
        EXPECT_EQ(input.GetFirstResponseName(), c.name);
        EXPECT_EQ(input.IsEscapeCollected(), std::strcmp(c.name, "VK_ESCAPE") == 0);
        EXPECT_EQ(input.GetResponseCount(), 0);  // emptied by the Escape test
    }
}

TEST_F(InputTest, NoSignalOfOneAcquisitionEndsTheNext) {
    ASSERT_TRUE(input.StartAcquisition());
    Tap(SDL_SCANCODE_A, 'a');
    std::this_thread::sleep_for(milliseconds(60));  // taken and signalled, never waited for
    ASSERT_TRUE(input.StopAcquisition());
    ASSERT_TRUE(input.StartAcquisition());
    EXPECT_FALSE(input.WaitForResponse(100, true, true));
    EXPECT_EQ(input.GetResponseCount(), 0);
}

TEST_F(InputTest, ResponseWindowEndsAtItsDeadlineAndStopsTheAcquisition) {
    ASSERT_TRUE(input.StartAcquisition());
    auto start = Clock::now();
    EXPECT_FALSE(input.WaitForResponse(300, true, true));
    long long waited = MsSince(start);
    EXPECT_GE(waited, 300);
    EXPECT_LT(waited, 900);
    EXPECT_FALSE(input.IsAcquiring());
    // A key after the window's end is not its answer.
    Tap(SDL_SCANCODE_A, 'a');
    std::this_thread::sleep_for(milliseconds(60));
    EXPECT_EQ(input.GetResponseCount(), 0);
    // The window closed without a handshake; a stop still gets one.
    EXPECT_TRUE(input.StopAcquisition());
    EXPECT_EQ(SZandrelInputData::Instance().GetState(), INPUT_STATE_IDLE);
}

// The input thread sleeps between reads; a stop, and a key to hand over, wake
// it. Round after round, each handshake is answered and each key handed over
// with the thread back to idle. How quickly is the timing benchmark's to
// measure ("acquisition start handshake", "key to engine").
TEST_F(InputTest, StopsAndKeysAreAnsweredRoundAfterRound) {
    for (int round = 0; round < 15; ++round) {
        ASSERT_TRUE(input.StartAcquisition());
        ASSERT_TRUE(input.StopAcquisition());

        ASSERT_TRUE(input.StartAcquisition());
        Tap(SDL_SCANCODE_A, 'a');
        ASSERT_TRUE(input.WaitForResponse(1000, true, false));
        EXPECT_EQ(input.GetFirstResponseName(), "CK_A");
        EXPECT_FALSE(input.IsAcquiring());
        EXPECT_EQ(SZandrelInputData::Instance().GetState(), INPUT_STATE_IDLE);
    }
}

TEST_F(InputTest, WaitUntilAnInstantNeverEndsBeforeIt) {
    for (int round = 0; round < 10; ++round) {
        ASSERT_TRUE(input.StartAcquisition());
        const auto opened = input.GetAcquisitionOrigin();
        EXPECT_LE(opened, Clock::now());
        const auto deadline = opened + milliseconds(3) + std::chrono::microseconds(137 * round);
        EXPECT_FALSE(input.WaitForResponseUntil(deadline, true, true));
        EXPECT_GE(Clock::now(), deadline);
        EXPECT_FALSE(input.IsAcquiring());
    }
}

// A window that ran out is closed without waiting for the thread; the next
// window, opened at once, still gets its key, with nothing of the last one.
TEST_F(InputTest, AWindowClosedOnTimeOutLeavesTheNextKeyToTheNextWindow) {
    for (int round = 0; round < 20; ++round) {
        ASSERT_TRUE(input.StartAcquisition());
        EXPECT_FALSE(input.WaitForResponseUntil(input.GetAcquisitionOrigin() + milliseconds(2), true, true));
        ASSERT_TRUE(input.StartAcquisition());
        Tap(SDL_SCANCODE_L, 'l');
        ASSERT_TRUE(input.WaitForResponse(1000, true, false));
        EXPECT_EQ(input.GetResponseCount(), 1);
        EXPECT_EQ(input.GetFirstResponseName(), "CK_L");
        EXPECT_GE(input.GetFirstResponseTime(), 0);
        EXPECT_LT(input.GetFirstResponseTime(), 500);
    }
}

TEST_F(InputTest, StartWhileAnAcquisitionRunsStartsAFreshOne) {
    ASSERT_TRUE(input.StartAcquisition());
    Tap(SDL_SCANCODE_A, 'a');
    std::this_thread::sleep_for(milliseconds(60));
    // The window's deadline passed with the acquisition still running.
    auto start = Clock::now();
    EXPECT_TRUE(input.StartAcquisition());
    EXPECT_LT(MsSince(start), 400);
    EXPECT_EQ(input.GetResponseCount(), 0);
    Tap(SDL_SCANCODE_L, 'l');
    EXPECT_TRUE(input.WaitForResponse(1000, true, false));
    EXPECT_EQ(input.GetFirstResponseName(), "CK_L");
}

TEST_F(InputTest, KeyHeldAtTheStartIsTakenWhenReleased) {
    PushKey(SDL_SCANCODE_A, 'a', true);
    std::this_thread::sleep_for(milliseconds(30));
    ASSERT_TRUE(input.StartAcquisition());
    EXPECT_FALSE(input.WaitForResponse(50, false, false));
    PushKey(SDL_SCANCODE_A, 'a', false);
    EXPECT_TRUE(input.WaitForResponse(1000, true, false));
    EXPECT_EQ(input.GetFirstResponseName(), "CK_A");
}

TEST_F(InputTest, KeyWaitStartsItsOwnAcquisition) {
    EXPECT_FALSE(input.WaitAnyKey());
    EXPECT_TRUE(input.IsAcquiring());
    Tap(SDL_SCANCODE_Z, 'z');
    EXPECT_TRUE(input.WaitAnyKey(1000));
    EXPECT_FALSE(input.IsAcquiring());
    EXPECT_EQ(input.GetFirstResponseName(), "CK_Z");
}

TEST(SZandrelInputEvents, AKeyTakenInAReadIsSignalledEvenWhenALaterEventIsRefused) {
    SZandrelInputData& data = SZandrelInputData::Instance();
    data.Reset();
    data.SetFilters(false, true);
    DirectInputBase read;
    auto origin = Clock::now();
    INDATA press{};
    std::snprintf(press.name, sizeof press.name, "%s", "CK_Q");
    press.state = 1;
    press.stamp = origin + milliseconds(42);
    INDATA release = press;
    release.state = 2;
    release.stamp = origin + milliseconds(90);
    INDATA none = press;
    none.state = 0;
    read.AddEvent(&press);
    read.AddEvent(&release);
    read.AddEvent(&none);
    EXPECT_TRUE(SZandrelInput::OfferEvents(read, origin));
    ASSERT_EQ(data.GetCount(), 1);
    EXPECT_EQ(data.GetTime(0), 42);
    // A read made only of refused events signals nothing.
    EXPECT_FALSE(SZandrelInput::OfferEvents(read, origin));
    data.Reset();
}

// The keyboard's buffer also holds keys from before the window opened (while
// idle, or after the last window closed): they are no answer to it.
TEST(SZandrelInputEvents, KeysStampedBeforeTheWindowOpenedAreNotOffered) {
    SZandrelInputData& data = SZandrelInputData::Instance();
    data.Reset();
    data.SetFilters(false, true);
    DirectInputBase read;
    auto origin = Clock::now();
    INDATA early{};
    std::snprintf(early.name, sizeof early.name, "%s", "CK_Q");
    early.state = 1;
    early.stamp = origin - std::chrono::microseconds(1);
    INDATA onTime = early;
    std::snprintf(onTime.name, sizeof onTime.name, "%s", "CK_W");
    onTime.stamp = origin;
    read.AddEvent(&early);
    read.AddEvent(&onTime);
    EXPECT_TRUE(SZandrelInput::OfferEvents(read, origin));
    ASSERT_EQ(data.GetCount(), 1);
    EXPECT_EQ(data.GetName(0), "CK_W");
    EXPECT_EQ(data.GetTime(0), 0);
    data.Reset();
}

// Keys the keyboard could not hold between two reads: those that came while
// a window was open are counted, and the run's log says how many in one line
// when the input ends with the run (never a line per key, never the
// terminal); those it dropped while idle, before any window, answer nothing
// and are not counted.
TEST(SZandrelInputLostKeys, TheRunsLogCountsTheKeysItsWindowsLost) {
    testsupport::TempDir dir;
    testsupport::WriteAll(dir.file("PackageString.ENG"),
                          "[STRING_EXPERIMENT]\r\nIDS_KEYS_LOST_IN_WINDOWS=Keys lost\r\n");
    LibResourceString strings;
    ASSERT_TRUE(strings.Init("STRING_EXPERIMENT", dir.file("PackageString.ENG").c_str()));
    LogExperiment::SetFolderOverride(dir.path().string());
    LogExperiment log;
    ASSERT_TRUE(log.Create("input.log", true));

    // 20 transitions (F1..F10 pressed and released) for a buffer of 16:
    // the oldest 4 are dropped.
    auto pressTen = [] {
        for (int i = 0; i < 10; ++i) Tap(static_cast<SDL_Scancode>(SDL_SCANCODE_F1 + i), SDLK_F1 + i);
    };
    struct Case {
        const char* name;
        int windows;           // acquisitions, each with 20 transitions waiting at its start
        bool pressedInWindow;  // after the window's origin, else before it
        const char* logged;    // "" when nothing is
    };
    const Case cases[] = {
        {"before the window", 1, false, ""},
        {"in one window", 1, true, "!! Keys lost : 4 !!\r\n"},
        {"in two windows", 2, true, "!! Keys lost : 8 !!\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::WriteAll(log.GetPath(), "");
        testing::internal::CaptureStderr();
        {
            SZandrelInput input;
            ASSERT_TRUE(input.Start(0, INPUT_DEVICE_KEYBOARD)) << input.GetErrorText();
            input.SetFilters(false);
            for (int w = 0; w < c.windows; ++w) {
                // The thread is idle: nothing reads the keyboard until the
                // acquisition starts, which reads all that waits at once.
                if (w > 0) {
                    ASSERT_TRUE(input.StopAcquisition());
                }
                if (!c.pressedInWindow) pressTen();
                const Clock::time_point origin = Clock::now();
                if (c.pressedInWindow) pressTen();
                ASSERT_TRUE(input.StartAcquisition(origin));
            }
            // Ends the thread, which reads what waited before it ends.
            input.Quit();
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(testsupport::ReadAll(log.GetPath()), c.logged);
    }
    LogExperiment::SetFolderOverride("");
}

TEST(SZandrelInputStart, DevicesDecideTheStart) {
    SZandrelInput input;
    // Neither device: the thread idles and never produces a key.
    EXPECT_TRUE(input.Start(0, 0));
    EXPECT_TRUE(input.IsRunning());
    EXPECT_TRUE(input.StartAcquisition());
    EXPECT_FALSE(input.WaitForResponse(50, true, true));

    auto start = Clock::now();
    input.Quit();
    EXPECT_FALSE(input.IsRunning());
    EXPECT_LT(MsSince(start), 1000);  // an idle thread ends at the first request

    int pads = 0;
    SdlHost::Instance().Run([&] { pads = SDL_NumJoysticks(); });
    if (pads > 0) GTEST_SKIP() << "a joystick is attached to this machine";
    EXPECT_FALSE(input.Start(0, INPUT_DEVICE_KEYBOARD | INPUT_DEVICE_JOYSTICK));
    EXPECT_EQ(input.GetErrorText(), "!! No Joystick connected. !!");
    EXPECT_FALSE(input.IsRunning());
}

// A virtual joystick of 8 buttons, attached and opened on the device host;
// detached when done (or earlier, to pull it out under a running input).
struct VirtualPad {
    int index = -1;
    SDL_Joystick* pad = nullptr;
    VirtualPad() {
        SdlHost::Instance().Run([&] {
            index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 0, 8, 0);
            if (index >= 0) pad = SDL_JoystickOpen(index);
        });
    }
    ~VirtualPad() { Detach(); }
    void SetButton(int button, bool down) {
        SdlHost::Instance().Run([&] { SDL_JoystickSetVirtualButton(pad, button, down ? 1 : 0); });
    }
    void Detach() {
        SdlHost::Instance().Run([&] {
            if (pad) SDL_JoystickClose(pad);
            if (index >= 0) SDL_JoystickDetachVirtual(index);
        });
        pad = nullptr;
        index = -1;
    }
};

TEST(SZandrelInputJoystick, HeldButtonGivesOneEvent) {
    VirtualPad joystick;
    if (!joystick.pad) GTEST_SKIP() << "no virtual joystick in this SDL";
    SZandrelInput input;
    ASSERT_TRUE(input.Start(0, INPUT_DEVICE_KEYBOARD | INPUT_DEVICE_JOYSTICK)) << input.GetErrorText();
    input.AddExpectedKey("BK_03");
    input.SetFilters(true);
    ASSERT_TRUE(input.StartAcquisition());
    joystick.SetButton(2, true);
    EXPECT_TRUE(input.WaitForResponse(1000, false, false));
    std::this_thread::sleep_for(milliseconds(100));  // held: read again and again
    EXPECT_EQ(input.GetResponseCount(), 1);
    EXPECT_EQ(input.GetFirstResponseName(), "BK_03");
    input.StopAcquisition();
    joystick.SetButton(2, false);
}

TEST(SZandrelInputJoystick, KeysAreStillTakenAfterTheJoystickIsLost) {
    VirtualPad joystick;
    if (!joystick.pad) GTEST_SKIP() << "no virtual joystick in this SDL";
    SZandrelInput input;
    ASSERT_TRUE(input.Start(0, INPUT_DEVICE_KEYBOARD | INPUT_DEVICE_JOYSTICK)) << input.GetErrorText();
    input.SetFilters(false);
    ASSERT_TRUE(input.StartAcquisition());
    joystick.Detach();
    std::this_thread::sleep_for(milliseconds(50));
    // The key wait goes on with the keyboard.
    EXPECT_FALSE(input.WaitAnyKey(50));
    Tap(SDL_SCANCODE_K, 'k');
    EXPECT_TRUE(input.WaitAnyKey(1000));
    EXPECT_EQ(input.GetFirstResponseName(), "CK_K");
    // And the next acquisition starts as usual.
    EXPECT_TRUE(input.StartAcquisition());
    Tap(SDL_SCANCODE_L, 'l');
    EXPECT_TRUE(input.WaitForResponse(1000, true, false));
    EXPECT_EQ(input.GetFirstResponseName(), "CK_L");
}

}  // namespace
