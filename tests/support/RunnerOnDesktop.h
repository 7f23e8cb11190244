#pragma once
// A runner of the suite started on a desktop of a test's own (Desktop.h), as
// a lab starts it: on the X server (Qt's xcb platform, SDL's X11 driver), with
// the settings store, the responses and the log in a folder of the test's,
// and a subject who answers on the keyboard.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "SanitizerOptions.h"
#include "TestSupport.h"

namespace testsupport {

// The folder of one subject's runs: settings (config/), log (tmp/), runtime
// folder (run/) and responses (responses/).
inline void PrepareRunFolder(const std::string& folder, const std::string& stimuli,
                             const std::string& subject = "DESK01") {
    namespace fs = std::filesystem;
    for (const char* sub : {"config/ORVIKdev", "tmp", "run", "responses"}) fs::create_directories(folder + "/" + sub);
    for (const char* sub : {"config/ORVIKdev", "tmp", "run"})
        fs::permissions(folder + "/" + sub, fs::perms::owner_all, fs::perm_options::replace);
    WriteAll(folder + "/config/ORVIKdev/registry.ini", "[Software\\ORVIKdev\\ZandrelPackage]\r\nDirStimuli=sz:\"" +
                                                           stimuli + "\"\r\nDirResponse=sz:\"" + folder +
                                                           "/responses\"\r\nSubjectCode=sz:\"" + subject +
                                                           "\"\r\nSubjectGroup=sz:\"1\"\r\n"
                                                           "Keyboard=dword:0x00000001\r\nJoystick=dword:0x00000000\r\n"
                                                           "AuthoriseResponseOverwriting=dword:0x00000001\r\n");
}

class RunnerOnDesktop {
public:
    // program: the runner's path; folder: prepared by PrepareRunFolder.
    RunnerOnDesktop(const std::string& display, const std::string& program, const std::string& folder,
                    const std::string& script) {
        m_pid = ::fork();
        if (m_pid != 0) return;
        ::setenv("DISPLAY", display.c_str(), 1);
        ::unsetenv("QT_QPA_PLATFORM");
        ::unsetenv("SDL_VIDEODRIVER");
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        // Software drawing: the same pages, without the GL driver's leaks.
        ::setenv("SDL_RENDER_DRIVER", "software", 1);
        ::setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
        // The web engine frees some of its own objects with a delete that
        // does not match; what a run leaks is not judged here.
        ::setenv("ASAN_OPTIONS",
                 ZANDREL_TEST_ASAN_OPTIONS ":alloc_dealloc_mismatch=0:new_delete_type_mismatch=0:detect_leaks=0", 1);
        ::setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
        ::setenv("TMPDIR", (folder + "/tmp").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (folder + "/run").c_str(), 1);
        ::setenv("ZANDREL_TEXT_VIEWER", "true", 1);
        const std::string err = folder + "/stderr-" + std::to_string(::getpid());
        if (FILE* file = std::freopen(err.c_str(), "w", stderr)) (void)file;
        ::execl(program.c_str(), program.c_str(), script.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ~RunnerOnDesktop() {
        if (m_pid > 0 && !Ended()) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, &m_status, 0);
        }
    }
    RunnerOnDesktop(const RunnerOnDesktop&) = delete;
    RunnerOnDesktop& operator=(const RunnerOnDesktop&) = delete;

    pid_t Pid() const { return m_pid; }
    bool Ended() {
        if (!m_ended && m_pid > 0 && ::waitpid(m_pid, &m_status, WNOHANG) == m_pid) m_ended = true;
        return m_ended;
    }
    // The exit code once ended; -1 before, or when a signal ended it.
    int ExitCode() const { return m_ended && WIFEXITED(m_status) ? WEXITSTATUS(m_status) : -1; }

private:
    pid_t m_pid = -1;
    int m_status = 0;
    bool m_ended = false;
};

// The part of a runner's log written by the run (after the verification).
inline std::string RunPartOfLog(const std::string& folder, const std::string& logName) {
    const std::string log = ReadAll(folder + "/tmp/zandrel-" + std::to_string(::getuid()) + "/" + logName);
    const size_t run = log.find("REGULAR EXPERIENCE");
    return run == std::string::npos ? std::string() : log.substr(run);
}

// The log names the trial: "TRIAL n<degree sign><number>", the sign in the
// language file's coding.
inline bool TrialBegun(const std::string& runLog, int trial) {
    const std::string number = std::to_string(trial);
    for (size_t at = runLog.find("TRIAL n"); at != std::string::npos; at = runLog.find("TRIAL n", at + 1)) {
        const size_t digits = runLog.find_first_of("0123456789", at + 7);
        if (digits == std::string::npos || digits > at + 9 || runLog.compare(digits, number.size(), number) != 0)
            continue;
        const size_t after = digits + number.size();
        if (after >= runLog.size() || !std::isdigit(static_cast<unsigned char>(runLog[after]))) return true;
    }
    return false;
}

}  // namespace testsupport
