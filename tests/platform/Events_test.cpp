#include "Events.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Clock.h"
#include "Thread.h"

namespace {

using platform::AutoResetEvent;
using platform::DeadlineSignal;
using platform::ManualResetEvent;

TEST(Events, ManualStaysSetAutoReleasesOneWait) {
    ManualResetEvent manual;
    AutoResetEvent automatic;
    EXPECT_FALSE(manual.Wait(0));
    EXPECT_FALSE(automatic.Wait(0));
    manual.Set();
    automatic.Set();
    EXPECT_TRUE(manual.Wait(0));
    EXPECT_TRUE(manual.Wait(0));
    EXPECT_TRUE(manual.IsSet());
    EXPECT_TRUE(automatic.Wait(0));
    EXPECT_FALSE(automatic.Wait(0));
    EXPECT_FALSE(automatic.IsSet());
    manual.Reset();
    EXPECT_FALSE(manual.Wait(0));
    EXPECT_TRUE(ManualResetEvent(true).IsSet());
}

TEST(Events, WaitIsWokenByAnotherThread) {
    AutoResetEvent event;
    std::thread setter([&] { event.Set(); });
    EXPECT_TRUE(event.Wait(10000));
    setter.join();
}

TEST(Events, AutoResetReleasesExactlyOneWaiterPerSet) {
    AutoResetEvent event;
    std::atomic<int> released{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 4; ++i)
        waiters.emplace_back([&] {
            if (event.Wait(1500)) ++released;
        });
    // Setting a set event twice counts once; each Set here waits for its
    // release first.
    for (int round = 1; round <= 2; ++round) {
        event.Set();
        while (released.load() < round) std::this_thread::yield();
    }
    for (auto& t : waiters) t.join();
    EXPECT_EQ(released.load(), 2);
}

TEST(Events, WaitForAnyGivesTheFirstSetAndTimesOut) {
    ManualResetEvent stop;
    AutoResetEvent data;
    std::vector<platform::Event*> both{&stop, &data};
    EXPECT_EQ(platform::WaitForAny(both, 0), platform::WAIT_TIMEOUT_INDEX);
    data.Set();
    EXPECT_EQ(platform::WaitForAny(both, 0), 1);
    EXPECT_FALSE(data.IsSet());  // consumed
    stop.Set();
    data.Set();
    EXPECT_EQ(platform::WaitForAny(both, 0), 0);
    EXPECT_TRUE(stop.IsSet());  // a manual event stays set
    EXPECT_TRUE(data.IsSet());  // and the other was not touched
    stop.Reset();
    data.Reset();
    std::thread setter([&] { stop.Set(); });
    EXPECT_EQ(platform::WaitForAny(both, 10000), 0);
    setter.join();
}

TEST(Thread, RunningStateAndExitCode) {
    platform::Thread thread;
    EXPECT_FALSE(thread.IsRunning());
    ManualResetEvent go;
    ASSERT_TRUE(thread.Start([&] {
        go.Wait();
        return 7;
    }));
    EXPECT_TRUE(thread.IsRunning());
    EXPECT_EQ(thread.GetExitCode(), platform::STILL_ACTIVE);
    EXPECT_FALSE(thread.Start([] { return 1; }));  // still running
    EXPECT_FALSE(thread.Join(0));
    go.Set();
    EXPECT_TRUE(thread.Join(10000));
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_EQ(thread.GetExitCode(), 7);
    ASSERT_TRUE(thread.Start([] { return 3; }));  // restartable once ended
    EXPECT_TRUE(thread.Join());
    EXPECT_EQ(thread.GetExitCode(), 3);
}

TEST(Thread, RaisingPriorityReportsAnAnswer) {
    // Whether it works depends on the rights of the account; it must not crash
    // and must answer consistently on a fresh thread.
    bool answer = false;
    std::thread t([&] { answer = platform::Thread::TryRaiseCurrentPriority(); });
    t.join();
    SUCCEED() << "raised: " << answer;
}

// The run's log names what each stamping thread got: a fresh thread reads as
// an ordinary one, and after a raise the text names the real-time policy or
// the better nice value it got, never the ordinary one it had.
TEST(Thread, PriorityTextNamesWhatTheThreadGot) {
    std::string before, after;
    bool raised = false;
    std::thread t([&] {
        before = platform::Thread::CurrentPriorityText();
        raised = platform::Thread::TryRaiseCurrentPriority();
        after = platform::Thread::CurrentPriorityText();
    });
    t.join();
    ASSERT_EQ(before.rfind("SCHED_OTHER nice ", 0), 0u) << before;
    if (!raised) {
        EXPECT_EQ(after, before);
    } else if (after.rfind("SCHED_RR ", 0) == 0) {
        EXPECT_GT(std::stoi(after.substr(9)), 0) << after;
    } else {
        ASSERT_EQ(after.rfind("SCHED_OTHER nice ", 0), 0u) << after;
        EXPECT_LT(std::stoi(after.substr(17)), std::stoi(before.substr(17))) << before << " -> " << after;
    }
}

// The nice value in a priority text ("SCHED_OTHER nice 10"); none for a
// real-time policy.
std::optional<int> NiceIn(const std::string& text) {
    const std::string other = "SCHED_OTHER nice ";
    if (text.rfind(other, 0) != 0) return std::nullopt;
    return std::stoi(text.substr(other.size()));
}

// What a thread raised with `raise` and the threads it starts afterwards
// hold, against the process's own scheduling (as nice or chrt started it).
struct RaisedAndStarted {
    std::string before, raised, started, library;
    bool wasRaised = false;
};

RaisedAndStarted RaiseThenStart(bool (*raise)()) {
    RaisedAndStarted seen;
    std::thread t([&] {
        seen.before = platform::Thread::CurrentPriorityText();
        seen.wasRaised = raise();
        seen.raised = platform::Thread::CurrentPriorityText();
        platform::Thread own;
        own.Start([&] {
            seen.started = platform::Thread::CurrentPriorityText();
            return 0;
        });
        own.Join();
        std::thread library([&] { seen.library = platform::Thread::CurrentPriorityText(); });
        library.join();
    });
    t.join();
    return seen;
}

// A thread raised alone keeps what it got; no real-time policy and no
// better nice value comes down to the threads it starts afterwards (a
// browser's, a library's), and a thread of the suite's own starts with the
// process's own scheduling, whatever the process was started with (a lab or
// a CI that runs at nice 10 gets its threads at nice 10, not the kernel's
// nice 0 past its reset on fork).
TEST(Thread, ARaiseAloneStaysWithTheThread) {
    const std::string process = platform::Thread::ProcessPriorityText();
    const RaisedAndStarted seen = RaiseThenStart(&platform::Thread::TryRaiseCurrentPriorityAlone);
    if (!seen.wasRaised) GTEST_SKIP() << "no right to raise a thread here";
    EXPECT_EQ(seen.before, process);
    EXPECT_NE(seen.raised, seen.before);
    EXPECT_EQ(seen.started, process) << "raised: " << seen.raised;
    // A thread the suite does not start is the kernel's: ordinary, at the
    // process's nice value or at 0, never above both.
    const std::optional<int> processNice = NiceIn(process), libraryNice = NiceIn(seen.library);
    ASSERT_TRUE(libraryNice.has_value()) << seen.library << ", raised: " << seen.raised;
    if (processNice) {
        EXPECT_GE(*libraryNice, std::min(*processNice, 0)) << seen.library;
    }
    EXPECT_NE(seen.library, seen.raised);
}

// A thread raised for itself and the threads it makes (the runner's
// experiment thread, its input thread): a thread of the suite's own that it
// starts still begins with the process's scheduling; one that needs a raise
// asks for it.
TEST(Thread, AStartedThreadTakesTheProcesssOwnScheduling) {
    const std::string process = platform::Thread::ProcessPriorityText();
    const RaisedAndStarted seen = RaiseThenStart(&platform::Thread::TryRaiseCurrentPriority);
    if (!seen.wasRaised) GTEST_SKIP() << "no right to raise a thread here";
    EXPECT_EQ(seen.before, process);
    EXPECT_NE(seen.raised, process);
    EXPECT_EQ(seen.started, process) << "raised: " << seen.raised;
}

// The response window's signal: a wait never ends before its instant
// without the signal, takes a signal set before it or during it whether it
// sleeps or spins at that moment, and consumes what it takes.
TEST(Events, DeadlineSignalEndsAtItsInstantAndTakesEverySignal) {
    using std::chrono::nanoseconds;
    using std::chrono::steady_clock;
    for (bool precise : {false, true}) {
        for (std::int64_t ahead : {std::int64_t(-1'000'000), std::int64_t(0), std::int64_t(300'000),
                                   platform::PRECISE_SPIN_NS, std::int64_t(7'000'000)}) {
            SCOPED_TRACE(testing::Message() << "precise " << precise << ", deadline in " << ahead << " ns");
            DeadlineSignal signal;
            auto deadline = steady_clock::now() + nanoseconds(ahead);
            EXPECT_FALSE(signal.WaitUntil(deadline, precise));
            EXPECT_GE(steady_clock::now(), deadline);
            // Set before the wait: taken at once, also when the deadline
            // falls inside the spin or is already over.
            signal.Set();
            EXPECT_TRUE(signal.IsSet());
            EXPECT_TRUE(signal.WaitUntil(steady_clock::now() + nanoseconds(ahead), precise));
            EXPECT_FALSE(signal.IsSet());
            EXPECT_FALSE(signal.WaitUntil(steady_clock::now() - nanoseconds(1), precise));
        }
        // Set by another thread during a long wait: the wait ends with it.
        DeadlineSignal signal;
        std::thread setter([&] { signal.Set(); });
        EXPECT_TRUE(signal.WaitUntil(steady_clock::now() + std::chrono::seconds(30), precise));
        setter.join();
        // Reset drops a signal nobody waited for.
        signal.Set();
        signal.Reset();
        EXPECT_FALSE(signal.WaitUntil(steady_clock::now(), precise));
    }
}

}  // namespace
