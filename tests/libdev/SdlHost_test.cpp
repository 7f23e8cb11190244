#include "SdlHost.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

#include "SdlTestEnv.h"

namespace {

// Hands many empty calls to the host and tells whether every one ran there.
bool ManyCallsRunOnTheHost(int count) {
    SdlHost& host = SdlHost::Instance();
    int onHost = 0;
    for (int i = 0; i < count; ++i) host.Run([&] { onHost += host.IsHostThread() ? 1 : 0; });
    return onHost == count;
}

}  // namespace

// The host waits for calls in two ways: in SDL's own event wait when the
// driver can block there, else on its own signal while it pumps SDL's events.
// Both must serve every call. How quickly they do is measured by the timing
// benchmark's "device host round trip" row, not here.
TEST(SdlHost, CallsAreServedInEitherWaitingMode) {
    SdlHost& host = SdlHost::Instance();
    bool onHost = false;
    host.Run([&] { onHost = host.IsHostThread(); });
    EXPECT_TRUE(onHost);
    EXPECT_TRUE(ManyCallsRunOnTheHost(201));

    // The same with a joystick attached, which makes SDL poll whatever the
    // driver, and with a stimulus window open.
    int index = -1;
    host.Run([&] { index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 4, 0); });
    ASSERT_GE(index, 0) << SDL_GetError();
    DevWindow window = host.CreateWindow(0, 0, 64, 48);
    EXPECT_TRUE(ManyCallsRunOnTheHost(201));
    if (window) host.DestroyWindow(window);
    host.Run([&] { SDL_JoystickDetachVirtual(index); });
}

// Calls from many threads at once all run, each exactly once, on the host.
TEST(SdlHost, ConcurrentCallsAllRunOnTheHostThread) {
    SdlHost& host = SdlHost::Instance();
    std::atomic<int> ran{0};
    std::atomic<int> offHost{0};
    std::vector<std::thread> callers;
    for (int t = 0; t < 4; ++t) {
        callers.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                host.Run([&] {
                    if (!host.IsHostThread()) ++offHost;
                    ++ran;
                });
            }
        });
    }
    for (auto& caller : callers) caller.join();
    EXPECT_EQ(ran.load(), 800);
    EXPECT_EQ(offHost.load(), 0);
}

// What the host reports about its priority is what its thread really runs at
// (real-time scheduling or a better nice value than an ordinary thread).
TEST(SdlHost, ReportedPriorityIsTheHostThreadsOwn) {
    SdlHost& host = SdlHost::Instance();
    bool raised = false;
    host.Run([&] {
        int policy = SCHED_OTHER;
        sched_param param{};
        pthread_getschedparam(pthread_self(), &policy, &param);
        errno = 0;
        int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)));
        raised = policy == SCHED_RR || policy == SCHED_FIFO || (errno == 0 && nice < 0);
    });
    EXPECT_EQ(host.PriorityRaised(), raised);
}

namespace {

void CallAfterShutdown() {
    // The host is gone by now: the call must return rather than wait for a
    // thread that no longer runs.
    SdlHost::Instance().Run([] {});
    std::_Exit(7);
}

}  // namespace

// At process exit the host stops without hanging, even right after a window
// was shown, and a call made later still returns.
TEST(SdlHostDeathTest, ShutsDownAtExitAndLaterCallsReturn) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ::alarm(20);  // a hang ends the child by a signal, not the test run
            // Registered before the host exists, so it runs after the host's
            // end.
            std::atexit(CallAfterShutdown);
            SdlHost& host = SdlHost::Instance();
            DevWindow window = host.CreateWindow(0, 0, 32, 32);
            (void)window;
            host.Run([] {});
            std::exit(0);
        },
        ::testing::ExitedWithCode(7), "");
}
