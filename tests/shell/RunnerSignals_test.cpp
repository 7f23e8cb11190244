// The signals that end a runner reach its GUI thread, from whichever thread
// the system delivers them to; the handlers go with the object, and a signal
// the runner was started to ignore stays ignored.
#include "RunnerSignals.h"

#include <gtest/gtest.h>

#include <QThread>
#include <csignal>
#include <thread>
#include <unistd.h>
#include <vector>

#include "ShellTestSupport.h"

namespace {

using shelltest::Env;
using shelltest::WaitFor;

std::atomic<int> g_previousCalls{0};
extern "C" void CountCall(int) { ++g_previousCalls; }

TEST(RunnerSignals, EachSignalReachesTheGuiThread) {
    Env();
    RunnerSignals handlers;
    ASSERT_TRUE(handlers.IsInstalled());
    std::vector<int> received;
    bool onGuiThread = true;
    QObject::connect(&handlers, &RunnerSignals::received, [&](int number) {
        received.push_back(number);
        onGuiThread = onGuiThread && QThread::currentThread() == QCoreApplication::instance()->thread();
    });
    const struct {
        int number;
        const char* name;
    } cases[] = {{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        received.clear();
        // To the process, from another thread: the system picks the thread
        // that runs the handler.
        std::thread([&] { ::kill(::getpid(), c.number); }).join();
        ASSERT_TRUE(WaitFor([&] { return !received.empty(); }));
        EXPECT_EQ(received, std::vector<int>{c.number});
        EXPECT_TRUE(onGuiThread);
        EXPECT_EQ(RunnerSignals::Name(c.number), c.name);
    }
    EXPECT_EQ(RunnerSignals::Name(SIGUSR1), "signal " + std::to_string(SIGUSR1));
}

TEST(RunnerSignals, PreviousHandlersComeBackAndIgnoredSignalsStayIgnored) {
    Env();
    struct sigaction counting {};
    counting.sa_handler = CountCall;
    sigemptyset(&counting.sa_mask);
    struct sigaction ignoring {};
    ignoring.sa_handler = SIG_IGN;
    sigemptyset(&ignoring.sa_mask);
    struct sigaction savedTerm {};
    struct sigaction savedHup {};
    ASSERT_EQ(::sigaction(SIGTERM, &counting, &savedTerm), 0);
    ASSERT_EQ(::sigaction(SIGHUP, &ignoring, &savedHup), 0);
    {
        RunnerSignals handlers;
        std::vector<int> received;
        QObject::connect(&handlers, &RunnerSignals::received, [&](int number) { received.push_back(number); });
        // Started under nohup: SIGHUP is none of the runner's business. The
        // pipe keeps the order, so what comes after SIGTERM came after it.
        ASSERT_EQ(::raise(SIGHUP), 0);
        ASSERT_EQ(::raise(SIGTERM), 0);
        ASSERT_TRUE(WaitFor([&] { return !received.empty(); }));
        EXPECT_EQ(received, std::vector<int>{SIGTERM});
        EXPECT_EQ(g_previousCalls.load(), 0);
    }
    ASSERT_EQ(::raise(SIGTERM), 0);
    EXPECT_EQ(g_previousCalls.load(), 1);
    struct sigaction now {};
    ASSERT_EQ(::sigaction(SIGHUP, nullptr, &now), 0);
    EXPECT_EQ(now.sa_handler, SIG_IGN);
    ::sigaction(SIGTERM, &savedTerm, nullptr);
    ::sigaction(SIGHUP, &savedHup, nullptr);
}

}  // namespace
