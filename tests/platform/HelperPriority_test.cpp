#include "HelperPriority.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using platform::HelperPriority;

namespace {

struct ChoiceCase {
    const char* what;
    int processNice;
    int lowestAllowed;
    std::optional<int> nice;
};

}  // namespace

TEST(HelperPriority, TheNiceValueIsTheWantedOneOrTheBestTheAccountMayGive) {
    const std::vector<ChoiceCase> cases = {
        {"every right (root, CAP_SYS_NICE)", 0, -20, -10},
        {"a limit above the wanted value", 0, -15, -10},
        {"a limit below it: the best allowed", 0, -5, -5},
        {"no right to lower it", 0, 0, std::nullopt},
        {"started at nice 5 with no right: it stays", 5, 5, std::nullopt},
        {"started at nice 5, allowed 0", 5, 0, 0},
        {"started better than wanted", -15, -20, std::nullopt},
        {"started at the wanted value", -10, -20, std::nullopt},
    };
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(HelperPriority::Choose(c.processNice, c.lowestAllowed).Nice(), c.nice);
    }
}

TEST(HelperPriority, OnlyTheOrdinaryThreadsAreRaised) {
    const HelperPriority started0 = HelperPriority::Choose(0, -20);
    const HelperPriority started5 = HelperPriority::Choose(5, -20);
    const HelperPriority started12 = HelperPriority::Choose(12, -20);
    const HelperPriority none = HelperPriority::Choose(0, 0);
    struct Case {
        const char* what;
        const HelperPriority& priority;
        int policy;
        int nice;
        bool raised;
    } cases[] = {
        {"an ordinary thread", started0, SCHED_OTHER, 0, true},
        {"a thread of the process's own nice", started5, SCHED_OTHER, 5, true},
        {"a thread the kernel's reset put at 0", started5, SCHED_OTHER, 0, true},
        {"a page process the engine started in the background", started0, SCHED_OTHER, 5, true},
        {"a background pool's thread", started0, SCHED_OTHER, 10, false},
        {"a lab's low priority is the process's own", started12, SCHED_OTHER, 12, true},
        {"a thread already better", started0, SCHED_OTHER, -15, false},
        {"a thread at the value", started0, SCHED_OTHER, -10, false},
        {"a batch thread", started0, SCHED_BATCH, 0, false},
        {"an idle thread", started0, SCHED_IDLE, 0, false},
        {"a real-time thread", started0, SCHED_RR, 0, false},
        {"no right: nothing", none, SCHED_OTHER, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.priority.Raises(c.policy, c.nice), c.raised);
    }
    EXPECT_EQ(started0.Text(), "SCHED_OTHER nice -10");
    EXPECT_EQ(none.Text(), "SCHED_OTHER nice 0");
}

// A process of two threads, as a page process is: both ordinary ones are
// raised, the one put at nice 15 on purpose is not, and the count says so.
TEST(HelperPriority, EveryOrdinaryThreadOfAnotherProcessIsRaised) {
    const HelperPriority priority = HelperPriority::Choose(0, -20);
    const HelperPriority allowed = HelperPriority::ForThisProcess();
    if (!allowed.Nice() || *allowed.Nice() > -10) GTEST_SKIP() << "the account may not lower a nice value to -10";
    int ready[2];
    int done[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(done), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Ordinary, as the helper found it: nice 0 for the two, 15 for one.
        (void)::setpriority(PRIO_PROCESS, 0, 0);
        std::atomic<pid_t> backgroundTid{0};
        std::atomic<pid_t> ordinaryTid{0};
        char byte = 0;
        std::thread background([&] {
            (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), 15);
            backgroundTid = static_cast<pid_t>(::syscall(SYS_gettid));
            (void)::read(done[0], &byte, 1);
        });
        std::thread ordinary([&] {
            ordinaryTid = static_cast<pid_t>(::syscall(SYS_gettid));
            (void)::read(done[0], &byte, 1);
        });
        while (backgroundTid == 0 || ordinaryTid == 0) std::this_thread::yield();
        (void)::write(ready[1], &byte, 1);
        background.join();
        ordinary.join();
        ::_exit(0);
    }
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    EXPECT_EQ(priority.RaiseThreadsOf(child), 2);
    // Read back from outside, thread by thread.
    int tenCount = 0;
    int fifteenCount = 0;
    const std::string folder = "/proc/" + std::to_string(child) + "/task";
    DIR* tasks = ::opendir(folder.c_str());
    ASSERT_NE(tasks, nullptr);
    while (dirent* entry = ::readdir(tasks)) {
        if (entry->d_name[0] == '.') continue;
        errno = 0;
        const int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(std::atoi(entry->d_name)));
        if (errno != 0) continue;
        if (nice == -10) ++tenCount;
        if (nice == 15) ++fifteenCount;
    }
    ::closedir(tasks);
    EXPECT_EQ(tenCount, 2);
    EXPECT_EQ(fifteenCount, 1);
    // A second pass finds nothing left to raise.
    EXPECT_EQ(priority.RaiseThreadsOf(child), 0);
    ASSERT_EQ(::write(done[1], "xx", 2), 2);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_EQ(priority.RaiseThreadsOf(child), -1) << "a process that has ended has no threads to read";
}
