// A runner that must end at once ends within its bound, whatever its GUI
// thread does: a signal whose orderly end never comes (the GUI thread stuck),
// and an exit() of a library during the run (Qt's X platform on a broken
// connection) while a thread waits on an event. Either way the log's last line
// says why, no lock and no empty response file of the start stay, and the
// status is 1. Each case runs in a child process of its own, which ends.
#include "RunnerEnd.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "Events.h"
#include "LogExperiment.h"
#include "ResponseFileEnd.h"
#include "ResponseFileLock.h"
#include "RunnerSignals.h"
#include "ShellTestSupport.h"
#include "SingleInstance.h"
#include "TestSupport.h"

namespace {

using shelltest::Env;

bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// A folder of the test that its child, which runs the test again from its
// start (the thread-safe death test), finds too: named in the environment
// the child inherits.
class SharedFolder {
public:
    explicit SharedFolder(const char* name) : m_variable(std::string("RUNNER_END_TEST_") + name) {
        if (const char* inherited = std::getenv(m_variable.c_str())) {
            m_path = inherited;
            return;
        }
        m_own = std::make_unique<testsupport::TempDir>();
        m_path = m_own->path().string();
        ::setenv(m_variable.c_str(), m_path.c_str(), 1);
    }
    ~SharedFolder() {
        if (m_own) ::unsetenv(m_variable.c_str());
    }
    std::string file(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_variable;
    std::string m_path;
    std::unique_ptr<testsupport::TempDir> m_own;
};

// What one start of a runner holds while its run goes: its log, the one-copy
// lock, the response file it created (still empty) and that file's lock.
struct RunningStart {
    std::string logPath;
    std::string responsePath;
    std::string responseLock;
    // Where the child says its one-copy lock is (its settings folder is its
    // own).
    std::string oneCopyLockNote;

    explicit RunningStart(const SharedFolder& dir)
        : logPath(dir.file("end.log")),
          responsePath(dir.file("answers.rsp")),
          responseLock(ResponseFileLock::LockPathOf(dir.file("answers.rsp"))),
          oneCopyLockNote(dir.file("one-copy-lock")) {}

    // In the child: takes what a start takes.
    void Take() {
        LogExperiment::SetFolderOverride(std::filesystem::path(logPath).parent_path().string());
        static LogExperiment log;
        if (!log.Create("end.log", true)) std::_Exit(11);
        log.Write("!! a line of the run !!");
        static SingleInstance instance("RunnerEndTest");
        if (!instance.Register()) std::_Exit(12);
        const std::string oneCopyLock = instance.LockPath();
        testsupport::WriteAll(oneCopyLockNote, oneCopyLock);
        testsupport::WriteAll(responsePath, "");
        responsefileend::Created(responsePath);
        if (ResponseFileLock::Take(responsePath).outcome != ResponseFileLock::Outcome::Held) std::_Exit(13);
        if (!Exists(oneCopyLock) || !Exists(responseLock)) std::_Exit(14);
    }

    void ExpectLetGoOf(const std::string& reasonLine) const {
        const std::string oneCopyLock = testsupport::ReadAll(oneCopyLockNote);
        ASSERT_FALSE(oneCopyLock.empty());
        EXPECT_FALSE(Exists(oneCopyLock)) << oneCopyLock;
        EXPECT_FALSE(Exists(responseLock)) << responseLock;
        EXPECT_FALSE(Exists(responsePath)) << "the empty response file of the start stays";
        EXPECT_EQ(testsupport::ReadAll(logPath), "!! a line of the run !!\r\n" + reasonLine + "\r\n");
    }
};

// A child that is not ended as it should be ends by itself, with a status
// that fails the test, instead of hanging it.
void BoundTheChild() { ::alarm(20); }

TEST(RunnerEnd, ASignalTheStuckGuiThreadNeverHearsStillEndsTheRunner) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const SharedFolder dir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    RunningStart start(dir);
    EXPECT_EXIT(
        {
            BoundTheChild();
            Env();
            start.Take();
            runnerend::Enable("RunnerEndTest");
            RunnerSignals handlers;
            if (!handlers.IsInstalled()) std::_Exit(15);
            ::kill(::getpid(), SIGTERM);
            // The GUI thread never comes back to its event loop.
            std::this_thread::sleep_for(std::chrono::seconds(15));
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(1), "RunnerEndTest: the run did not stop after the signal; it was ended at once");
    start.ExpectLetGoOf(runnerend::ReasonLine(runnerend::Reason::SignalNotHeeded));
}

TEST(RunnerEnd, AnExitOfALibraryDuringTheRunEndsItAtOnceWhileAThreadWaits) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const SharedFolder dir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    RunningStart start(dir);
    EXPECT_EXIT(
        {
            BoundTheChild();
            Env();
            start.Take();
            runnerend::Enable("RunnerEndTest");
            // A worker waits on an event that nothing sets, as the run's
            // threads do; exit() must neither wait for it nor free what it
            // uses.
            static platform::ManualResetEvent never;
            std::thread([] { never.Wait(); }).detach();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            std::exit(1);
        },
        ::testing::ExitedWithCode(1), "RunnerEndTest: a library ended the program during the run");
    start.ExpectLetGoOf(runnerend::ReasonLine(runnerend::Reason::LibraryExit));
}

// A library makes its statics on their first use, during the run: their
// destructors are exit handlers registered after Enable, which the C
// library's exit() runs first. The end is decided before any of them runs,
// while the run's threads may still use their objects.
TEST(RunnerEnd, AnExitOfALibraryRunsNoHandlerRegisteredDuringTheRun) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const SharedFolder dir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    RunningStart start(dir);
    static std::string handlerMark;
    handlerMark = dir.file("handler-ran");
    EXPECT_EXIT(
        {
            BoundTheChild();
            Env();
            start.Take();
            runnerend::Enable("RunnerEndTest");
            std::atexit([] { testsupport::WriteAll(handlerMark, "ran"); });
            std::exit(1);
        },
        ::testing::ExitedWithCode(1), "RunnerEndTest: a library ended the program during the run");
    EXPECT_FALSE(Exists(handlerMark)) << "an exit handler of the run ran before the end was decided";
    start.ExpectLetGoOf(runnerend::ReasonLine(runnerend::Reason::LibraryExit));
}

// Without Enable (a program that is no runner, a test) exit() is the C
// library's, handlers and all.
TEST(RunnerEnd, WithoutTheRunAnExitIsTheCLibrarys) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const SharedFolder dir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    static std::string handlerMark;
    handlerMark = dir.file("handler-ran");
    EXPECT_EXIT(
        {
            BoundTheChild();
            std::atexit([] { testsupport::WriteAll(handlerMark, "ran"); });
            std::exit(3);
        },
        ::testing::ExitedWithCode(3), "");
    EXPECT_EQ(testsupport::ReadAll(handlerMark), "ran");
}

}  // namespace
