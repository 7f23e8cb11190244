// The device host blocked in SDL's event wait on a real X server, where a call
// handed to it wakes it through an X event that SDL sends to a stimulus window.
#include <SDL.h>
#include <gtest/gtest.h>
// After gtest: Xlib's macros (None...) would break its headers.
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "SdlHost.h"
#include "X11WakeUpErrors.h"

namespace {

// Runs before the device host starts SDL: the real X driver, drawing in
// software (see RealKeys_test.cpp for why not through GL).
const bool kX11 = [] {
    if (std::getenv("DISPLAY")) ::setenv("SDL_VIDEODRIVER", "x11", 1);
    ::setenv("SDL_RENDER_DRIVER", "software", 1);
    ::setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    return true;
}();

}  // namespace

// A caller that finds the host in SDL's wait queues its call, then wakes the
// host. SDL's wake-up is an X event sent to a stimulus window; the host's wait
// also ends on its own time-out, and were it to run the call then, a call that
// destroys that window could reach the X server before the wake-up does. The
// wake-up then fails on a window that is gone, and Xlib ends the program with
// "BadWindow (X_SendEvent)" after a run that was complete. Here the wake-up is
// held back far longer than that time-out: the call must not have run when it
// finally goes out.
TEST(SdlHostWakeUp, NoCallRunsBeforeItsWakeUpHasGoneOut) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server (DISPLAY is not set)";
    SdlHost& host = SdlHost::Instance();
    ASSERT_TRUE(host.VideoReady()) << SDL_GetError();
    int joysticks = 0;
    host.Run([&] { joysticks = SDL_NumJoysticks(); });
    if (joysticks > 0) GTEST_SKIP() << "a joystick makes SDL poll: the host never blocks in its wait";
    // Away from the pointer, where another test of this server types its keys.
    DevWindow window = host.CreateWindow(600, 400, 64, 48);
    ASSERT_NE(window, 0u);

    std::atomic<bool> ran{false};
    std::atomic<int> wakeUps{0};
    std::atomic<int> ranBeforeItsWakeUp{0};
    host.SetBeforeWakeForTest([&] {
        ++wakeUps;
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        if (ran) ++ranBeforeItsWakeUp;
    });
    // The host is in SDL's wait nearly all the time it is idle; a call that
    // finds it elsewhere needs no wake-up and is tried again.
    for (int attempt = 0; attempt < 100 && wakeUps < 3; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ran = false;
        host.Run([&] { ran = true; });
        EXPECT_TRUE(ran);
    }
    host.SetBeforeWakeForTest(nullptr);
    host.DestroyWindow(window);
    EXPECT_GE(wakeUps.load(), 3) << "the host was never found in SDL's wait";
    EXPECT_EQ(ranBeforeItsWakeUp.load(), 0) << "calls that ran before their wake-up went out, of " << wakeUps.load();
}

namespace {

// In a child process: a BadWindow X error on a window that is gone, from a
// connection of its own (as SDL's wake-ups come from a second connection).
// The window is a stimulus window the host destroyed, or one that never was
// the host's; the failing request is an event sent to it, or another one.
// Ends the child with 0 when the program survived the error. With a report
// (as the runner gives, into its log), the line goes there and nothing to
// stderr: the child ends with 5 when the report did not get it, 6 when
// stderr did.
std::string g_reported;

[[noreturn]] void BadWindowError(bool stimulusWindow, bool sendEvent, bool withReport = false) {
    ::alarm(120);  // a hang ends the child by a signal, not the test run
    FILE* stderrCopy = nullptr;
    if (withReport) {
        x11wakeup::SetReport([](const char* line) { g_reported += line; });
        stderrCopy = std::tmpfile();
        if (!stderrCopy || ::dup2(::fileno(stderrCopy), 2) < 0) std::_Exit(7);
    }
    SdlHost& host = SdlHost::Instance();
    Display* other = XOpenDisplay(nullptr);
    if (!host.VideoReady() || !other) std::_Exit(3);
    Window target = 0;
    if (stimulusWindow) {
        DevWindow window = host.CreateWindow(600, 400, 32, 32);
        Display* hostDisplay = nullptr;
        host.Run([&] {
            SDL_SysWMinfo info;
            SDL_VERSION(&info.version);
            if (SDL_GetWindowWMInfo(SDL_GetWindowFromID(window), &info)) {
                target = info.info.x11.window;
                hostDisplay = info.info.x11.display;
            }
        });
        host.DestroyWindow(window);
        // The server keeps no order between two connections: the destruction
        // is known to it only once the host's connection has made a round
        // trip. Without this, a busy server could take the request below
        // first and find the window still there.
        if (hostDisplay) host.Run([&] { XSync(hostDisplay, False); });
    } else {
        target = XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 8, 8, 0, 0, 0);
        XDestroyWindow(other, target);
    }
    if (!target) std::_Exit(4);
    if (sendEvent) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = target;
        event.xclient.format = 8;
        XSendEvent(other, target, False, NoEventMask, &event);
    } else {
        XMapWindow(other, target);
    }
    XSync(other, False);  // the error is read and handled here
    std::fflush(stderr);
    if (withReport) {
        if (g_reported.find("after it was closed") == std::string::npos) std::_Exit(5);
        char text[4096] = {};
        std::rewind(stderrCopy);
        const size_t size = std::fread(text, 1, sizeof text - 1, stderrCopy);
        if (std::strstr(std::string(text, size).c_str(), "after it was closed")) std::_Exit(6);
    }
    std::_Exit(0);
}

}  // namespace

// A wake-up sent while the window was there can reach the X server after the
// window's destruction, sent later on the host's own connection: the server
// keeps no order between two connections. That error is written down and the
// program goes on; Xlib's default handler would end it with 1 after a run
// that was complete. Any other X error keeps its effect.
TEST(SdlHostWakeUpDeathTest, OnlyALateEventToAClosedStimulusWindowIsSurvived) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server (DISPLAY is not set)";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* name;
        bool stimulusWindow;
        bool sendEvent;
        int exitCode;
        const char* says;
    } cases[] = {
        {"event to a closed stimulus window", true, true, 0, "reached stimulus window 0x[0-9a-f]+ after it was closed"},
        {"event to a closed window of another connection", false, true, 1, "BadWindow.*X_SendEvent"},
        {"other request on a closed stimulus window", true, false, 1, "BadWindow.*X_MapWindow"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(BadWindowError(c.stimulusWindow, c.sendEvent), ::testing::ExitedWithCode(c.exitCode), c.says);
    }
}

// The runner gives a report into its log: the survived error's line goes
// there and not to the subject's terminal (the child redirects its stderr
// to a file and reads it back).
TEST(SdlHostWakeUpDeathTest, TheLineOfASurvivedErrorGoesToTheReportOnly) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server (DISPLAY is not set)";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(BadWindowError(true, true, true), ::testing::ExitedWithCode(0), "");
}
