#pragma once
// A built program of the suite started as a process of its own: offscreen
// with the test's settings store, for the tests that run several copies at
// once or read what the program prints; or run to its end in an environment
// of its own, for the tests of how it starts where nothing is set up.
#include <signal.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "SystemAppVersion.h"
#include "TestSupport.h"

extern char** environ;

namespace testsupport {

class ProgramProcess {
public:
    // Starts program (a path) with the arguments; its standard output goes to
    // outputFile when one is given.
    ProgramProcess(const std::string& program, const std::vector<std::string>& args,
                   const std::string& outputFile = std::string()) {
        std::vector<std::string> argv{program};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> cargv;
        for (std::string& a : argv) cargv.push_back(a.data());
        cargv.push_back(nullptr);
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            if (std::string(*e).rfind("QT_QPA_PLATFORM=", 0) != 0) env.emplace_back(*e);
        }
        env.emplace_back("QT_QPA_PLATFORM=offscreen");
        std::vector<char*> cenv;
        for (std::string& e : env) cenv.push_back(e.data());
        cenv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (!outputFile.empty())
            posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (::posix_spawn(&m_pid, program.c_str(), &actions, nullptr, cargv.data(), cenv.data()) != 0) m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~ProgramProcess() {
        if (m_pid > 0 && !m_ended) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, &m_status, 0);
        }
    }
    ProgramProcess(const ProgramProcess&) = delete;
    ProgramProcess& operator=(const ProgramProcess&) = delete;

    bool Started() const { return m_pid > 0; }
    // True once the process has ended (the status is then kept).
    bool Ended() {
        if (m_pid > 0 && !m_ended && ::waitpid(m_pid, &m_status, WNOHANG) == m_pid) m_ended = true;
        return m_ended;
    }
    // Waits for the end; the exit code, or -1 when a signal ended it.
    int Wait() {
        if (m_pid > 0 && !m_ended && ::waitpid(m_pid, &m_status, 0) == m_pid) m_ended = true;
        return WIFEXITED(m_status) ? WEXITSTATUS(m_status) : -1;
    }
    // Sends a signal to the process while it runs; false once it has ended.
    bool Signal(int number) { return m_pid > 0 && !Ended() && ::kill(m_pid, number) == 0; }
    // Asks the process to end; true when a signal (this one) ended it rather
    // than an end of its own.
    bool Terminate() {
        if (Ended()) return false;
        ::kill(m_pid, SIGTERM);
        Wait();
        return WIFSIGNALED(m_status) && WTERMSIG(m_status) == SIGTERM;
    }

private:
    pid_t m_pid = -1;
    int m_status = 0;
    bool m_ended = false;
};

// A word for the shell: in single quotes, a quote inside it closed, escaped
// and opened again.
inline std::string ShellQuoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// What a program run to its end printed, apart, and its exit code (128 and
// the signal's number when a signal ended it).
struct ProgramOutcome {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs program (a path) to its end with the arguments (words for the shell)
// in an environment of its own: nothing of the test's, so no DISPLAY and no
// QT_QPA_PLATFORM, but PATH, private home, settings, runtime and temp
// folders, and the variables in environment ("NAME=value ..."); its
// standard input is empty.
inline ProgramOutcome RunInOwnEnvironment(const std::string& program, const std::string& environment,
                                          const std::string& arguments) {
    TempDir dir;
    const std::string err = dir.file("stderr");
    const std::string command = "env -i PATH=\"$PATH\" HOME=" + ShellQuoted(dir.path().string()) +
                                " XDG_CONFIG_HOME=" + ShellQuoted(dir.file("config")) +
                                " XDG_RUNTIME_DIR=" + ShellQuoted(dir.path().string()) +
                                " TMPDIR=" + ShellQuoted(dir.path().string()) + " " + environment + " " +
                                ShellQuoted(program) + " " + arguments + " 2>" + ShellQuoted(err) + " </dev/null";
    ProgramOutcome outcome;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return outcome;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) outcome.out.append(buffer, n);
    const int status = ::pclose(pipe);
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    outcome.err = ReadAll(err);
    return outcome;
}

// Watches processes for a while: false as soon as one of them ends by itself.
inline bool StayRunning(const std::vector<ProgramProcess*>& processes, std::chrono::milliseconds span) {
    const auto end = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < end) {
        for (ProgramProcess* p : processes) {
            if (p->Ended()) return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// What every document program of the suite does as a process: two copies run
// at once (a copy that refused to run would end at once), and "--version" and
// "--help" print and end with 0. The settings store is a fresh one in dir.
// synopsis is what follows the title on the usage's first line.
inline void ExpectAProgramOfTheSuite(const std::string& program, const std::string& title, const TempDir& dir,
                                     const std::string& synopsis = std::string()) {
    ::setenv("XDG_CONFIG_HOME", dir.file("config").c_str(), 1);
    ::setenv("ZANDREL_MACHINE_REGISTRY", dir.file("machine.ini").c_str(), 1);
    {
        ProgramProcess first(program, {});
        ProgramProcess second(program, {});
        ASSERT_TRUE(first.Started());
        ASSERT_TRUE(second.Started());
        EXPECT_TRUE(StayRunning({&first, &second}, std::chrono::milliseconds(2000))) << "a copy ended by itself";
        EXPECT_TRUE(first.Terminate());
        EXPECT_TRUE(second.Terminate());
    }
    const std::string version = title + " " + SystemAppVersion(program.c_str()).GetProductVersion(4) + "\n";
    const std::string usage = "Usage: " + title + synopsis + "\n";
    const struct {
        const char* option;
        const std::string& expected;
    } cases[] = {{"--version", version}, {"--help", usage}};
    for (const auto& c : cases) {
        const std::string output = dir.file("output.txt");
        ProgramProcess process(program, {c.option}, output);
        EXPECT_EQ(process.Wait(), 0) << c.option;
        EXPECT_EQ(ReadAll(output).rfind(c.expected, 0), 0u) << c.option << ": " << ReadAll(output);
    }
}

}  // namespace testsupport
