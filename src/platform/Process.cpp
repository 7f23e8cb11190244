#include "Process.h"

#include <fcntl.h>

#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace platform {

namespace {
std::mutex g_mutex;
Launcher g_launcher;

// The exit status of a waited-for child; -1 when a signal ended it.
int StatusOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

// quiet: the program's own output goes nowhere (an opener's lines about the
// browsers it tried); what it found is said by its status.
bool Spawn(const std::vector<std::string>& argv, bool wait, int* exitCode, OpenEnded ended = {}, bool quiet = false) {
    if (argv.empty() || argv[0].empty()) {
        errno = EINVAL;
        return false;
    }
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    if (!wait) {
        // Its own session: closing our terminal does not end it.
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (quiet) {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    }
    pid_t pid = 0;
    int rc = ::posix_spawnp(&pid, args[0], &actions, &attr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        errno = rc;  // the spawn reports its error instead of setting errno
        return false;
    }
    if (!wait) {
        // Reap it when it ends so that no zombie stays behind.
        std::thread([pid, ended = std::move(ended)] {
            int status = 0;
            int rc = 0;
            while ((rc = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
            }
            if (rc == pid && ended) ended(StatusOf(status));
        }).detach();
        return true;
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    if (exitCode) *exitCode = StatusOf(status);
    return true;
}

Launcher TestLauncher() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_launcher;
}

bool Launch(const std::vector<std::string>& argv, bool wait, int* exitCode) {
    if (Launcher hook = TestLauncher()) return hook(argv, wait, exitCode);
    return Spawn(argv, wait, exitCode);
}

// The desktop's opener, which prints a line for every browser or viewer it
// tries (and many where it finds none) on the standard error of a program
// whose normal run writes nothing there.
constexpr const char* kOpener = "xdg-open";

// A viewer or opener: started without waiting; its status reaches ended.
bool Open(const std::vector<std::string>& argv, OpenEnded ended) {
    const Launcher hook = TestLauncher();
    if (!hook) return Spawn(argv, false, nullptr, std::move(ended), argv[0] == kOpener);
    int status = 0;
    if (!hook(argv, false, &status)) return false;
    if (ended) ended(status);
    return true;
}
}  // namespace

bool StartProgram(const std::vector<std::string>& argv) { return Launch(argv, false, nullptr); }

bool RunProgramAndWait(const std::vector<std::string>& argv, int* exitCode) { return Launch(argv, true, exitCode); }

// A relative name starting with '-' would be taken for an option.
std::string AsOperand(const std::string& path) { return !path.empty() && path[0] == '-' ? "./" + path : path; }

bool ShowTextFile(const std::string& path, OpenEnded ended) {
    const char* viewer = std::getenv("ZANDREL_TEXT_VIEWER");
    // A viewer of the user's own keeps its output: it may show the log there.
    return Open({viewer && *viewer ? viewer : kOpener, AsOperand(path)}, std::move(ended));
}

bool OpenWithShell(const std::string& path, OpenEnded ended) {
    return Open({kOpener, AsOperand(path)}, std::move(ended));
}

namespace {

// How a shower ended, told by its own thread to the caller that waits for
// it. The failure is told once: by the waiter when it learns it in time,
// else by the shower's thread.
class Verdict {
public:
    Verdict(std::function<void()> tell, bool waiting) : m_tell(std::move(tell)), m_waiting(waiting) {}

    void Ended(int status) {
        bool waiterTells = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_status = status;
            waiterTells = m_waiting;
        }
        m_ended.notify_all();
        if (!waiterTells && status != 0) m_tell();
    }

    void Wait(std::chrono::milliseconds patience) {
        std::optional<int> status;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_ended.wait_for(lock, patience, [this] { return m_status.has_value(); });
            m_waiting = false;
            status = m_status;
        }
        if (status && *status != 0) m_tell();
    }

private:
    const std::function<void()> m_tell;
    std::mutex m_mutex;
    std::condition_variable m_ended;
    std::optional<int> m_status;
    bool m_waiting;
};

}  // namespace

bool ShowOrTell(Shower shower, const std::string& path, std::function<void()> tell,
                std::chrono::milliseconds patience) {
    const bool waiting = patience.count() > 0;
    auto verdict = std::make_shared<Verdict>(tell, waiting);
    const OpenEnded ended = [verdict](int status) { verdict->Ended(status); };
    const bool started = shower == Shower::TextViewer ? ShowTextFile(path, ended) : OpenWithShell(path, ended);
    if (!started) {
        tell();
        return false;
    }
    if (waiting) verdict->Wait(patience);
    return true;
}

Launcher SetLauncherForTests(Launcher launcher) {
    std::lock_guard<std::mutex> lock(g_mutex);
    Launcher previous = std::move(g_launcher);
    g_launcher = std::move(launcher);
    return previous;
}

}  // namespace platform
