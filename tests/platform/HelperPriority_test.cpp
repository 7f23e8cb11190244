/*
 * Checks HelperPriority. Choose picks a nice value from the process's own nice and the lowest nice
 * the account may set. Raises decides from a thread's policy and nice whether that thread would be
 * lowered to the chosen value. RaiseThreadsOf and HurryThreadsOf apply this to every thread of
 * another live process. The last test forks a child with two extra threads, reads their nice
 * values back by thread id, and is skipped when the account may not go down to -10.
 */
#include "HelperPriority.h"

#include <atomic>
#include <cerrno>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using platform::HelperPriority;

namespace {

// One Choose case: the process's nice, the lowest nice the account may set, and the chosen value,
// where nullopt means nothing is chosen.
struct ChoiceCase {
    const char* what;
    int processNice;
    int lowestAllowed;
    std::optional<int> nice;
};

}  // namespace

// Worked examples with a wanted value of -10: a limit of -20 or -15 gives -10, and a limit of -5
// gives -5. Started at 5 with 0 allowed gives 0. Started at -15 or at -10 already, no value is
// chosen.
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

// Only SCHED_OTHER threads qualify, and only when a nice value was chosen. From a process at 0, a
// thread at 5 is raised but one at 10 is not, and one at -10 or below is left alone. For a process
// at 5 or 12, threads at the process's own nice are raised.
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
    // Text reports the policy and the chosen nice. When no value could be chosen it shows nice 0.
    EXPECT_EQ(started0.Text(), "SCHED_OTHER nice -10");
    EXPECT_EQ(none.Text(), "SCHED_OTHER nice 0");
}

namespace {

// Reads one thread's nice through getpriority with its thread id. errno is cleared first because
// -1 is a valid nice. A failure returns 100, which lies outside the range of nice values, so it
// can never match an expected value.
int NiceOf(pid_t tid) {
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
    return errno == 0 ? nice : 100;
}

}  // namespace

// Another process, as a page process is: its main thread and an ordinary one
// are raised, the one put aside on purpose (batch, nice 15) is not (a
// sanitizer's own threads may be there too, and are ordinary), and a second
// pass finds nothing left. At the process's end, every thread is hurried:
// the one put aside too.
TEST(HelperPriority, EveryOrdinaryThreadOfAnotherProcessIsRaisedAndEveryThreadAtItsEnd) {
    const HelperPriority priority = HelperPriority::Choose(0, -20);
    const HelperPriority allowed = HelperPriority::ForThisProcess();
    // ForThisProcess gives what the running account may set. Without -10 or lower, the raise
    // cannot happen and the test is skipped.
    if (!allowed.Nice() || *allowed.Nice() > -10) GTEST_SKIP() << "the account may not lower a nice value to -10";
    int ready[2];
    int done[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(done), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // Child: builds a process whose main thread, one ordinary thread and one batch thread at nice
    // 15 stay alive until the parent writes to the done pipe.
    if (child == 0) {
        // Ordinary, as the helper found it: nice 0 but for the background.
        (void)::setpriority(PRIO_PROCESS, 0, 0);
        std::atomic<pid_t> backgroundTid{0};
        std::atomic<pid_t> ordinaryTid{0};
        // Each thread waits for the end with a byte of its own.
        std::thread background([&] {
            // SCHED_BATCH takes a zeroed scheduling parameter (priority 0).
            const sched_param ordinary{};
            (void)::sched_setscheduler(0, SCHED_BATCH, &ordinary);
            (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), 15);
            backgroundTid = static_cast<pid_t>(::syscall(SYS_gettid));
            char end = 0;
            (void)::read(done[0], &end, 1);
        });
        std::thread ordinary([&] {
            ordinaryTid = static_cast<pid_t>(::syscall(SYS_gettid));
            char end = 0;
            (void)::read(done[0], &end, 1);
        });
        while (backgroundTid == 0 || ordinaryTid == 0) std::this_thread::yield();
        const pid_t tids[2] = {backgroundTid, ordinaryTid};
        (void)::write(ready[1], tids, sizeof tids);
        background.join();
        ordinary.join();
        ::_exit(0);
    }
    pid_t tids[2] = {0, 0};
    ASSERT_EQ(::read(ready[0], tids, sizeof tids), static_cast<ssize_t>(sizeof tids));
    const pid_t backgroundTid = tids[0];
    const pid_t ordinaryTid = tids[1];
    // At least two threads are raised, the main and the ordinary one. Any extra threads a
    // sanitizer adds may be counted too.
    EXPECT_GE(priority.RaiseThreadsOf(child), 2);
    EXPECT_EQ(NiceOf(child), -10) << "its main thread";
    EXPECT_EQ(NiceOf(ordinaryTid), -10);
    EXPECT_EQ(NiceOf(backgroundTid), 15);
    // A second pass finds every qualifying thread already at -10 and raises none.
    EXPECT_EQ(priority.RaiseThreadsOf(child), 0);
    // At the process's end, the thread put aside runs as the others do.
    EXPECT_GE(HelperPriority::HurryThreadsOf(child, -10), 1);
    EXPECT_EQ(NiceOf(backgroundTid), -10);
    EXPECT_EQ(::sched_getscheduler(backgroundTid), SCHED_OTHER);
    // One byte for each of the two threads blocked in read on the done pipe, so both can finish.
    ASSERT_EQ(::write(done[1], "xx", 2), 2);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // After waitpid the child is gone, and reading its threads fails with -1.
    EXPECT_EQ(priority.RaiseThreadsOf(child), -1) << "a process that has ended has no threads to read";
}
