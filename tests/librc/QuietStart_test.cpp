// A normal run writes nothing on the standard error: Qt's own messages go to
// the program's log, and Qt is given a runtime folder where none is set.
#include <gtest/gtest.h>

#include <QLoggingCategory>
#include <QtGlobal>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ProgramStart.h"
#include "QtMessages.h"
#include "StandardError.h"
#include "TestSupport.h"

namespace {

namespace fs = std::filesystem;

Q_LOGGING_CATEGORY(webEngineContext, "qt.webenginecontext")

TEST(QuietStart, QtMessagesWaitForTheLogThenGoThereAndOnlyWarningsOutliveAProgramWithoutOne) {
    std::vector<std::string> log;
    const std::string err = testsupport::StandardErrorOf([&] {
        qtmessages::Install();
        qWarning("QStandardPaths: XDG_RUNTIME_DIR not set");
        qCInfo(webEngineContext, "\nGL Type: disabled\nSurface Type: OpenGL\n");
        qtmessages::SendTo([&](const std::string& line) { log.push_back(line); });
        qCritical("a critical one");
        // The log goes: held again, until the program's end.
        qtmessages::SendTo({});
        qInfo("a note after the log");
        qWarning("a warning after the log");
        qtmessages::EndOfProgram("Prog");
    });
    EXPECT_EQ(log, (std::vector<std::string>{"Qt warning: QStandardPaths: XDG_RUNTIME_DIR not set",
                                             "Qt note (qt.webenginecontext): GL Type: disabled\nSurface Type: OpenGL",
                                             "Qt error: a critical one"}));
    EXPECT_EQ(err, "Prog: Qt warning: a warning after the log\n");
    // Nothing is left for a second end.
    EXPECT_EQ(testsupport::StandardErrorOf([] { qtmessages::EndOfProgram("Prog"); }), "");
}

struct Environment {
    std::vector<std::string> saved;
    explicit Environment(std::vector<std::string> names) : names(std::move(names)) {
        for (const std::string& name : this->names) {
            const char* value = std::getenv(name.c_str());
            saved.push_back(value ? value : std::string("\x01"));
        }
    }
    ~Environment() {
        for (size_t i = 0; i < names.size(); ++i) {
            if (saved[i] == "\x01")
                ::unsetenv(names[i].c_str());
            else
                ::setenv(names[i].c_str(), saved[i].c_str(), 1);
        }
    }
    std::vector<std::string> names;
};

TEST(QuietStart, WithoutARuntimeFolderQtGetsAPrivateOneOfTheUsersTempFolder) {
    Environment kept({"XDG_RUNTIME_DIR", "TMPDIR"});
    testsupport::TempDir dir;
    ::setenv("TMPDIR", dir.path().c_str(), 1);
    const std::string expected = dir.file("zandrel-" + std::to_string(::getuid())) + "/runtime";
    struct Row {
        const char* given;   // XDG_RUNTIME_DIR, nullptr: unset
        mode_t existing;     // 0: no folder "runtime" yet
        const char* folder;  // "" for the private one
    };
    const Row rows[] = {
        {nullptr, 0, ""},
        {"", 0, ""},
        // An older one with rights Qt refuses.
        {nullptr, 0755, ""},
        {"/run/user/4242", 0, "/run/user/4242"},
    };
    for (const Row& row : rows) {
        std::error_code ec;
        fs::remove_all(dir.path(), ec);
        fs::create_directories(dir.path());
        if (row.existing) {
            ASSERT_EQ(::mkdir(dir.file("zandrel-" + std::to_string(::getuid())).c_str(), 0700), 0);
            ASSERT_EQ(::mkdir(expected.c_str(), row.existing), 0);
            ASSERT_EQ(::chmod(expected.c_str(), row.existing), 0);
        }
        if (row.given)
            ::setenv("XDG_RUNTIME_DIR", row.given, 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
        const std::string want = *row.folder ? row.folder : expected;
        EXPECT_EQ(ProgramStart::ProvideRuntimeFolder(), want);
        EXPECT_STREQ(std::getenv("XDG_RUNTIME_DIR"), want.c_str());
        if (!*row.folder) {
            struct stat st {};
            ASSERT_EQ(::lstat(expected.c_str(), &st), 0);
            EXPECT_TRUE(S_ISDIR(st.st_mode));
            EXPECT_EQ(st.st_mode & 07777, 0700u);
        }
    }
}

fs::path BinFolder() {
    std::error_code ec;
    return fs::read_symlink("/proc/self/exe", ec).parent_path();
}

// What the process's GUI thread (its first) is doing: blocked in poll, and
// the CPU time it has used so far. The syscall file is that of the kernel's
// trace hook; where it cannot be read, a thread that sleeps stands for one
// that polls.
struct GuiThreadState {
    bool polls = false;
    long long cpuTicks = -1;
};

GuiThreadState GuiThreadOf(pid_t pid) {
    GuiThreadState state;
    const std::string task = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid);
    std::ifstream statFile(task + "/stat");
    std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
    // The name, in parentheses, may hold spaces: the fields count from its end.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) return state;
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    char run = '?';
    long long utime = 0;
    long long stime = 0;
    fields >> run;
    for (int i = 4; i < 14 && fields >> field; ++i) {
    }
    if (!(fields >> utime >> stime)) return state;
    state.cpuTicks = utime + stime;
    std::ifstream syscallFile(task + "/syscall");
    std::string call;
    if (syscallFile >> call) {
        char* end = nullptr;
        const long number = std::strtol(call.c_str(), &end, 10);
        state.polls = end != call.c_str() && *end == '\0' &&
#ifdef SYS_poll
                      (number == SYS_poll || number == SYS_ppoll);
#else
                      number == SYS_ppoll;
#endif
    } else {
        state.polls = run == 'S';
    }
    return state;
}

// Waits until the GUI thread waits for events: in poll, without using any
// CPU, at three looks in a row. A signal then finds it free to end the run
// in order; one sent while it still builds its windows, on a busy machine,
// may find it busy past the signal's grace, and the runner then ends at
// once and says so on the standard error, as it should. False when the
// process ended, or never waited within a minute.
bool WaitUntilIdle(pid_t pid) {
    long long ticks = -1;
    int still = 0;
    for (int i = 0; i < 1200; ++i) {
        // Looked at, not reaped: the test still waits for its status.
        siginfo_t info{};
        if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid)
            return false;
        const GuiThreadState state = GuiThreadOf(pid);
        still = state.polls && state.cpuTicks == ticks ? still + 1 : 0;
        ticks = state.cpuTicks;
        if (still >= 3) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// Both runners started as env -i starts them (no XDG_RUNTIME_DIR, no
// DISPLAY: offscreen), without a script, then ended by a signal once they
// wait for the user: nothing on the standard error, from start to end.
TEST(QuietStart, ARunnerStartedInAnEmptyEnvironmentWritesNothingOnTheStandardError) {
    for (const char* program : {"SZandrelExperiment", "MorvathExpe"}) {
        const fs::path path = BinFolder() / program;
        if (!fs::exists(path)) continue;
        testsupport::TempDir dir;
        const std::string err = dir.file("stderr");
        std::vector<std::string> env{"PATH=/usr/bin:/bin",
                                     "HOME=" + dir.path().string(),
                                     "TMPDIR=" + dir.path().string(),
                                     "XDG_CONFIG_HOME=" + dir.file("config"),
                                     "QT_QPA_PLATFORM=offscreen",
                                     "SDL_VIDEODRIVER=dummy",
                                     "SDL_AUDIODRIVER=dummy"};
        // The sanitizers' settings of the test run, if any, stay the child's.
        for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"})
            if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
        std::vector<char*> cenv;
        for (std::string& e : env) cenv.push_back(e.data());
        cenv.push_back(nullptr);
        std::string programPath = path.string();
        char* argv[] = {programPath.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t pid = -1;
        ASSERT_EQ(::posix_spawn(&pid, argv[0], &actions, nullptr, argv, cenv.data()), 0) << program;
        posix_spawn_file_actions_destroy(&actions);
        // Running once its log exists (made after the Qt application).
        const fs::path logFolder = dir.path() / ("zandrel-" + std::to_string(::getuid()));
        int status = 0;
        bool ended = false;
        for (int i = 0; i < 6000 && !ended; ++i) {
            std::error_code ec;
            bool logged = false;
            for (const auto& entry : fs::directory_iterator(logFolder, ec))
                logged = logged || entry.path().extension() == ".log";
            if (logged) break;
            ended = ::waitpid(pid, &status, WNOHANG) == pid;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ASSERT_FALSE(ended) << program << " ended by itself: " << testsupport::ReadAll(err);
        ASSERT_TRUE(WaitUntilIdle(pid)) << program << " never waited for the user: " << testsupport::ReadAll(err);
        ::kill(pid, SIGTERM);
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status)) << program;
        EXPECT_EQ(testsupport::ReadAll(err), "") << program;
        // Qt was given the runtime folder it asks for, so it had nothing to say.
        EXPECT_TRUE(fs::is_directory(logFolder / "runtime")) << program;
    }
}

}  // namespace
