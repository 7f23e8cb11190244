#include <gtest/gtest.h>

#include <thread>

#include "RunnerDispatcher.h"
#include "ShellTestSupport.h"

namespace {

// Progress and commands posted by a worker arrive on the GUI thread, later,
// in the order they were posted.
TEST(RunnerDispatcherTest, WorkerPostsArriveOnTheGuiThreadInOrder) {
    shelltest::Env();
    std::vector<int> seen;
    bool offGuiThread = false;
    const QThread* gui = QThread::currentThread();
    RunnerDispatcher dispatcher(
        [&](int first, int second) {
            offGuiThread |= QThread::currentThread() != gui;
            seen.push_back(first);
            EXPECT_EQ(second, 1000);
        },
        [&](int command) {
            offGuiThread |= QThread::currentThread() != gui;
            seen.push_back(command);
        });
    std::vector<int> expected;
    for (int i = 0; i < 500; ++i) {
        expected.push_back(i);
        if (i % 100 == 99) expected.push_back(ID_VERIFICATION_DONE + (i / 100) % 4);
    }
    std::thread worker([&] {
        for (int value : expected) {
            if (value >= ID_VERIFICATION_DONE)
                dispatcher.PostCommand(value);
            else
                dispatcher.PostProgress(value, 1000);
        }
    });
    worker.join();
    // Nothing is handled on the posting thread.
    EXPECT_TRUE(seen.empty());
    ASSERT_TRUE(shelltest::WaitFor([&] { return seen.size() == expected.size(); }));
    EXPECT_EQ(seen, expected);
    EXPECT_FALSE(offGuiThread);
}

}  // namespace
