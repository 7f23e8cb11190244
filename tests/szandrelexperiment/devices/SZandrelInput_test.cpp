#include "SZandrelInput.h"

#include <SDL.h>
#include <gtest/gtest.h>
// After the test framework: X's headers define names it uses (None).
#include <SDL_syswm.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "Clock.h"
#include "DirectInputBase.h"
#include "LibResourceString.h"
#include "LogExperiment.h"
#include "SdlHost.h"
#include "ServerKeyStamps.h"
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

// Milliseconds of the steady clock, which an X server of this machine stamps
// its events with.
std::uint64_t ServerMs(Clock::time_point t) {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<milliseconds>(t.time_since_epoch()).count());
}

// An event of the X server as it reaches the device host: of type
// KeyPress or KeyRelease with the server's stamp, or another (FocusIn).
void PushServerEvent(int type, std::uint64_t serverMs = 0) {
    SdlHost::Instance();
    SDL_SysWMmsg msg{};
    SDL_VERSION(&msg.version);
    msg.subsystem = SDL_SYSWM_X11;
    msg.msg.x11.event.type = type;
    if (type == KeyPress || type == KeyRelease) msg.msg.x11.event.xkey.time = serverMs;
    SDL_Event event{};
    event.type = SDL_SYSWMEVENT;
    event.syswm.msg = &msg;
    ASSERT_GE(SDL_PushEvent(&event), 0) << SDL_GetError();
}

// A key as the X server delivers it: its X event, with the server's stamp,
// reaches the device host just before SDL's key event made of it.
void PushServerKey(SDL_Scancode scancode, SDL_Keycode keycode, bool pressed, std::uint64_t serverMs) {
    PushServerEvent(pressed ? KeyPress : KeyRelease, serverMs);
    PushKey(scancode, keycode, pressed);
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

// Through the device host: the subject held A before the window opened; its
// release in the window answers nothing, the next key does.
TEST_F(InputTest, KeyHeldAtTheStartIsNoAnswerWhenReleased) {
    PushKey(SDL_SCANCODE_A, 'a', true);
    std::this_thread::sleep_for(milliseconds(30));
    ASSERT_TRUE(input.StartAcquisition());
    EXPECT_FALSE(input.WaitForResponse(50, false, false));
    PushKey(SDL_SCANCODE_A, 'a', false);
    PushKey(SDL_SCANCODE_B, 'b', true);
    EXPECT_TRUE(input.WaitForResponse(1000, true, false));
    EXPECT_EQ(input.GetFirstResponseName(), "CK_B");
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
    SZandrelInput::WindowKeys window(origin);
    EXPECT_TRUE(SZandrelInput::OfferEvents(read, window));
    ASSERT_EQ(data.GetCount(), 1);
    EXPECT_EQ(data.GetTime(0), 42);
    // A read made only of refused events signals nothing.
    EXPECT_FALSE(SZandrelInput::OfferEvents(read, window));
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
    SZandrelInput::WindowKeys window(origin);
    EXPECT_TRUE(SZandrelInput::OfferEvents(read, window));
    ASSERT_EQ(data.GetCount(), 1);
    EXPECT_EQ(data.GetName(0), "CK_W");
    EXPECT_EQ(data.GetTime(0), 0);
    data.Reset();
}

// A subject who holds a key, or presses it just before the stimulus comes,
// anticipates: the key was down before there was anything to answer, so its
// release, however soon after the origin, is no answer either. The events of
// a window come in reads of several; each case gives them in order, in ms
// from the origin, with the window's filters.
TEST(SZandrelInputEvents, AKeyDownWhenTheWindowOpenedAnswersWithNeitherItsPressNorItsRelease) {
    struct Event {
        const char* name;
        int state;  // 1 pressed, 2 released
        double ms;
        bool newRead;  // the read before it ended here
    };
    struct Taken {
        const char* name;
        int ms;
    };
    struct Case {
        const char* what;
        bool noRepeat;
        std::vector<Event> events;
        std::vector<Taken> taken;
    } cases[] = {
        {"pressed 0.3 ms before the origin, released 0.2 ms after it",
         true,
         {{"CK_F", 1, -0.3, false}, {"CK_F", 2, 0.2, false}},
         {}},
        {"held through the onset, released in a later read",
         true,
         {{"CK_F", 1, -200, false}, {"CK_F", 2, 40, true}},
         {}},
        {"released with no press seen (dropped, or an earlier window's)", false, {{"CK_F", 2, 15, false}}, {}},
        {"pressed and released in the window: the press",
         true,
         {{"CK_F", 1, 5.5, false}, {"CK_F", 2, 60, true}},
         {{"CK_F", 5}}},
        {"pressed and released in the window, repeats kept: both",
         false,
         {{"CK_F", 1, 5.5, false}, {"CK_F", 2, 60, true}},
         {{"CK_F", 5}, {"CK_F", 60}}},
        {"one key held from before, another pressed after: only the other",
         false,
         {{"CK_F", 1, -50, false}, {"CK_J", 1, 120, true}, {"CK_F", 2, 130, false}, {"CK_J", 2, 180, true}},
         {{"CK_J", 120}, {"CK_J", 180}}},
        {"held from before, released, pressed again: the new press",
         true,
         {{"CK_F", 1, -10, false}, {"CK_F", 2, 1, false}, {"CK_F", 1, 150, true}},
         {{"CK_F", 150}}},
    };
    SZandrelInputData& data = SZandrelInputData::Instance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        data.Reset();
        data.SetFilters(false, c.noRepeat);
        const auto origin = Clock::now();
        SZandrelInput::WindowKeys window(origin);
        DirectInputBase read;
        const auto offer = [&] {
            SZandrelInput::OfferEvents(read, window);
            read.ClearEvents(false);
        };
        for (const Event& e : c.events) {
            if (e.newRead) offer();
            INDATA event{};
            std::snprintf(event.name, sizeof event.name, "%s", e.name);
            event.state = e.state;
            event.stamp =
                origin + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(e.ms));
            read.AddEvent(&event);
        }
        offer();
        ASSERT_EQ(data.GetCount(), static_cast<int>(c.taken.size()));
        for (std::size_t i = 0; i < c.taken.size(); ++i) {
            EXPECT_EQ(data.GetName(static_cast<int>(i)), c.taken[i].name);
            EXPECT_EQ(data.GetTime(static_cast<int>(i)), c.taken[i].ms);
        }
    }
    data.Reset();
}

// A key pressed while the device host was busy (drawing, presenting) reaches
// it late: the X server's stamp dates it, and one pressed before the window
// opened answers nothing, however late it came. The stamp tells the key's
// millisecond only, so a key answers when its whole millisecond lies from the
// origin on: one of the origin's own millisecond may have come before the
// origin (on either side of it, its stamp is the same) and answers with
// neither its press nor its release. The host's pump is driven by a fake
// clock; each key is released a while later, and repeats are taken, so that
// the release answers exactly when its press did.
TEST(SZandrelInputKeyTimes, AKeyIsTimedByTheServersStampNotByItsPump) {
    constexpr std::int64_t MS = 1'000'000;
    // Origins 0.3 and 0.7 ms into a millisecond of the server's clock.
    constexpr std::int64_t AT_0_3 = 1000 * MS + 300'000;
    constexpr std::int64_t AT_0_7 = 1000 * MS + 700'000;
    enum Stamp { NONE, PRESS, RELEASE };
    struct Case {
        const char* what;
        std::int64_t originNs;
        Stamp stamp;             // the X event just before the key, if any
        std::uint64_t serverMs;  // its stamp
        std::int64_t pumpedNs;   // when the host got the key, after the origin
        bool taken;
        int rtMs;
        bool byServer;
    } cases[] = {
        {"stamped 1 ms before the origin, pumped 5 ms after it", AT_0_3, PRESS, 999, 5 * MS, false, 0, false},
        {"stamped 1 ms before the origin, pumped a second after it", AT_0_3, PRESS, 999, 1000 * MS, false, 0, false},
        {"in the origin's millisecond, dated 0.2 ms after the origin", AT_0_3, PRESS, 1000, 5 * MS, false, 0, false},
        {"in the origin's millisecond, dated 0.2 ms before the origin", AT_0_7, PRESS, 1000, 5 * MS, false, 0, false},
        {"in the origin's millisecond, pumped 0.1 ms after the origin", AT_0_3, PRESS, 1000, 100'000, false, 0, false},
        {"the origin at the start of the stamp's millisecond", 1000 * MS, PRESS, 1000, 5 * MS, true, 0, true},
        {"the origin 1 ns into the stamp's millisecond", 1000 * MS + 1, PRESS, 1000, 5 * MS, false, 0, false},
        {"the origin at the last ns of the stamp's millisecond", 1001 * MS - 1, PRESS, 1000, 5 * MS, false, 0, false},
        {"the millisecond after the origin's, the origin 1 ns into its own", 1000 * MS + 1, PRESS, 1001, 5 * MS, true,
         1, true},
        {"the millisecond after the origin's, the origin at its last ns", 1001 * MS - 1, PRESS, 1001, 5 * MS, true, 0,
         true},
        {"stamped 3 ms after the origin, pumped a frame later", AT_0_3, PRESS, 1003, 19 * MS, true, 3, true},
        {"stamped 250 ms after the origin, pumped at once", AT_0_3, PRESS, 1250, 250 * MS + 600'000, true, 250, true},
        {"a stamp of another clock: pumped 5 ms after the origin", AT_0_3, PRESS, 3'000'000'000, 5 * MS, true, 5,
         false},
        {"a stamp from the future: pumped 5 ms after the origin", AT_0_3, PRESS, 1010, 5 * MS, true, 5, false},
        {"a stamp over 5 s old: pumped 5 ms after the origin", AT_0_3, PRESS, (1ull << 32) - 4002, 5 * MS, true, 5,
         false},
        {"a key of no X event (SDL made it up): its pump", AT_0_3, NONE, 0, 7 * MS, true, 7, false},
        {"a key of no X event pumped at the origin itself", AT_0_3, NONE, 0, 0, true, 0, false},
        {"the stamp of a release is not a press's", AT_0_3, RELEASE, 999, 5 * MS, true, 5, false},
    };
    SZandrelInputData& data = SZandrelInputData::Instance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        data.Reset();
        data.SetFilters(false, false);
        platform::FakeClock clock(c.originNs);
        const Clock::time_point origin{std::chrono::nanoseconds(clock.NowNs())};
        ServerKeyStamps host;
        if (c.stamp != NONE) host.ServerKey(c.serverMs, c.stamp == PRESS);
        clock.Advance(c.pumpedNs);
        const platform::ActInstant pressed = host.Date(true, clock.NowNs());
        // Released 80 ms later, stamped by the server 1 ms before its pump.
        clock.Advance(80 * MS);
        host.ServerKey(static_cast<std::uint64_t>(clock.NowNs() / MS - 1), false);
        const platform::ActInstant released = host.Date(false, clock.NowNs());
        ASSERT_TRUE(released.fromStamp);

        DirectInputBase read;
        const auto add = [&read](const platform::ActInstant& act, int state) {
            INDATA key{};
            std::snprintf(key.name, sizeof key.name, "%s", "CK_F");
            key.state = state;
            key.stamp = Clock::time_point(std::chrono::nanoseconds(act.ns));
            key.serverStamp = act.fromStamp;
            read.AddEvent(&key);
        };
        add(pressed, 1);
        add(released, 2);
        SZandrelInput::KeyDating taken;
        SZandrelInput::WindowKeys window(origin);
        EXPECT_EQ(SZandrelInput::OfferEvents(read, window, &taken), c.taken);
        const int count = data.GetCount();
        EXPECT_EQ(count, c.taken ? 2 : 0);
        if (!c.taken || count != 2) continue;
        EXPECT_EQ(data.GetTime(0), c.rtMs);
        EXPECT_EQ(taken.byServer, c.byServer ? 2u : 1u);
        EXPECT_EQ(taken.atArrival, c.byServer ? 0u : 1u);
    }
    data.Reset();
}

// The same through the device host: a key whose X event the server stamped
// before the window's origin is no answer, also when it reaches the input
// after the window opened; the next, stamped after it, answers with the time
// of its stamp. A key without an X event is timed at its arrival.
TEST_F(InputTest, TheDeviceHostTimesAKeyByItsXEventsStamp) {
    // A window opened 200 ms ago, at the start of a server millisecond.
    const Clock::time_point now = Clock::now();
    const Clock::time_point origin = std::chrono::floor<milliseconds>(now) - milliseconds(200);
    ASSERT_TRUE(input.StartAcquisition(origin));
    PushServerKey(SDL_SCANCODE_F, 'f', true, ServerMs(origin) - 1);
    PushServerKey(SDL_SCANCODE_F, 'f', false, ServerMs(origin) - 1);
    PushServerKey(SDL_SCANCODE_J, 'j', true, ServerMs(origin) + 40);
    ASSERT_TRUE(input.WaitForResponse(5000, true, false));
    ASSERT_EQ(input.GetResponseCount(), 1);
    EXPECT_EQ(input.GetFirstResponseName(), "CK_J");
    EXPECT_EQ(input.GetFirstResponseTime(), 40);
    PushKey(SDL_SCANCODE_J, 'j', false);

    const Clock::time_point next = Clock::now();
    ASSERT_TRUE(input.StartAcquisition(next));
    const long long before = MsSince(next);
    PushKey(SDL_SCANCODE_K, 'k', true);
    const long long after = MsSince(next);
    ASSERT_TRUE(input.WaitForResponse(5000, true, false));
    EXPECT_EQ(input.GetFirstResponseName(), "CK_K");
    EXPECT_GE(input.GetFirstResponseTime(), before);
    EXPECT_LE(input.GetFirstResponseTime(), after);
    PushKey(SDL_SCANCODE_K, 'k', false);
}

// A key SDL makes up when its window gets the focus (one found held) comes
// after the focus event, not after a key event of the server: it is dated at
// its arrival, never by the stamp of an earlier key event SDL made nothing
// of, which would date it before the window and refuse it.
TEST_F(InputTest, AKeyAfterTheFocusIsNotDatedByAnEarlierKeyEventsStamp) {
    const Clock::time_point origin = std::chrono::floor<milliseconds>(Clock::now()) - milliseconds(200);
    ASSERT_TRUE(input.StartAcquisition(origin));
    // A key event of which SDL made no transition, then the focus.
    PushServerEvent(KeyPress, ServerMs(origin) - 1);
    PushServerEvent(FocusIn);
    PushKey(SDL_SCANCODE_K, 'k', true);
    // Behind it a key that answers in any case, so that a refusal shows at
    // once.
    PushServerKey(SDL_SCANCODE_J, 'j', true, ServerMs(origin) + 40);
    ASSERT_TRUE(input.WaitForResponse(5000, true, false));
    ASSERT_GE(input.GetResponseCount(), 1);
    EXPECT_EQ(input.GetFirstResponseName(), "CK_K");
    EXPECT_GE(input.GetFirstResponseTime(), 200);
    PushKey(SDL_SCANCODE_K, 'k', false);
    PushKey(SDL_SCANCODE_J, 'j', false);
}

// A run's log in a folder of its own, with the experiment's texts given
// (lines of NAME=text), for the lines the input thread writes when it ends.
struct RunLog {
    testsupport::TempDir dir;
    LibResourceString strings;
    LogExperiment log;
    bool ready = false;
    explicit RunLog(const std::string& texts) {
        testsupport::WriteAll(dir.file("PackageString.ENG"), "[STRING_EXPERIMENT]\r\n" + texts);
        LogExperiment::SetFolderOverride(dir.path().string());
        ready =
            strings.Init("STRING_EXPERIMENT", dir.file("PackageString.ENG").c_str()) && log.Create("input.log", true);
    }
    ~RunLog() { LogExperiment::SetFolderOverride(""); }
};

// Keys the keyboard could not hold between two reads: those that came while
// a window was open are counted, and the run's log says how many in one line
// when the input ends with the run (never a line per key, never the
// terminal); those it dropped while idle, before any window, answer nothing
// and are not counted.
TEST(SZandrelInputLostKeys, TheRunsLogCountsTheKeysItsWindowsLost) {
    RunLog run("IDS_KEYS_LOST_IN_WINDOWS=Keys lost\r\nIDS_KEY_TIMES_AT_ARRIVAL=Timed at arrival\r\n");
    ASSERT_TRUE(run.ready);
    LogExperiment& log = run.log;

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
        // The 8 presses left are taken (their releases are repeats), timed
        // at their arrival: a test's keys come with no X server stamp.
        {"in one window", 1, true, "!! Keys lost : 4 !!\r\n\tTimed at arrival : 8 / 8\r\n"},
        {"in two windows", 2, true, "!! Keys lost : 8 !!\r\n\tTimed at arrival : 16 / 16\r\n"},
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
}

// Once per run, the log says how the keys taken were timed: by the X
// server's stamps, or (some of them) at their arrival.
TEST(SZandrelInputKeyTimes, TheRunsLogSaysOnceHowItsKeysWereTimed) {
    RunLog run("IDS_KEY_TIMES_FROM_SERVER=Timed by the X server\r\nIDS_KEY_TIMES_AT_ARRIVAL=Timed at arrival\r\n");
    ASSERT_TRUE(run.ready);
    LogExperiment& log = run.log;
    struct Case {
        const char* what;
        std::vector<bool> stamped;  // one window and one key each
        const char* logged;
    } cases[] = {
        {"no key taken", {}, ""},
        {"every key stamped", {true, true, true}, "\tTimed by the X server : 3\r\n"},
        {"one key without a stamp", {true, false, true}, "\tTimed at arrival : 1 / 3\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::WriteAll(log.GetPath(), "");
        {
            SZandrelInput input;
            ASSERT_TRUE(input.Start(0, INPUT_DEVICE_KEYBOARD)) << input.GetErrorText();
            input.SetFilters(false);
            // Presses of three keys, none released: one key taken per
            // window.
            int key = 0;
            for (bool stamped : c.stamped) {
                const Clock::time_point origin = std::chrono::floor<milliseconds>(Clock::now()) - milliseconds(100);
                ASSERT_TRUE(input.StartAcquisition(origin));
                const auto scancode = static_cast<SDL_Scancode>(SDL_SCANCODE_D + key);
                const SDL_Keycode keycode = 'd' + key++;
                if (stamped)
                    PushServerKey(scancode, keycode, true, ServerMs(origin) + 10);
                else
                    PushKey(scancode, keycode, true);
                ASSERT_TRUE(input.WaitForResponse(5000, true, false));
            }
            input.Quit();
        }
        EXPECT_EQ(testsupport::ReadAll(log.GetPath()), c.logged);
    }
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
