#pragma once
// A runner whose X server is killed under it (display-gone.sh), on the server
// alone or under a window manager (openbox, whose end comes with the
// server's), and what a lab must find afterwards: the runner ended by itself
// with status 1, the log saying why, every line of the log and of the
// response file whole, no lock and no empty response file left.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "LibResourceString.h"
#include "ProgramProcess.h"
#include "TestSupport.h"

namespace testsupport {

// The desktops a runner's display can go away from, as display-gone.sh names
// them: the X server alone, and the server with openbox on it.
inline const char* const kDisplayGoneDesktops[] = {"bare", "openbox"};

struct DisplayGoneRun {
    std::string desktop;
    // The runner's exit code; -1 when it did not end by itself.
    int exitCode = -1;
    // From the server's kill to the runner's end, as the script saw it.
    int endedMs = -1;
    // Under a window manager: "yes" when it had made a window of the runner
    // its active one before the kill.
    std::string managed;
    std::string left;  // the "left ..." lines
    std::string err;
    std::string response;
    std::string log;
    std::string output;
};

inline bool CanKillTheDisplay(const std::string& desktop) {
    std::string check = "command -v Xvfb >/dev/null 2>&1 && command -v xdotool >/dev/null 2>&1";
    if (desktop == "openbox") check += " && command -v openbox >/dev/null 2>&1";
    return std::system(check.c_str()) == 0;
}

// The folder of the main runner's experiment whose trials wait for a key
// (gone.spt, its instructions beside it): the first trial answered with F
// writes a line, and the second one waits.
inline std::filesystem::path DisplayGoneExperiment() { return FixturesDir() / "display-gone"; }

// Runs display-gone.sh with the runner on script at the moment given
// ("instructions", "trial") on the desktop given (kDisplayGoneDesktops);
// environment is put before it ("NAME=value "). The script's own waits are
// bounded: for the moment, for the window manager, for the runner's end after
// the kill.
inline DisplayGoneRun KillTheDisplayUnder(const std::string& runner, const std::string& script,
                                          const std::string& stimuli, const std::string& moment,
                                          const std::string& desktop, const std::string& environment = "") {
    DisplayGoneRun run;
    run.desktop = desktop;
    const std::filesystem::path helper = FixturesDir().parent_path() / "support" / "display-gone.sh";
    const std::string command = "env " + environment + " bash " + ShellQuoted(helper.string()) + " " +
                                ShellQuoted(runner) + " " + ShellQuoted(script) + " " + ShellQuoted(stimuli) + " " +
                                moment + " " + desktop + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
    ::pclose(pipe);
    auto between = [&](const std::string& from, const std::string& to) {
        std::size_t a = run.output.find(from);
        std::size_t b = run.output.find(to, a == std::string::npos ? 0 : a);
        if (a == std::string::npos || b == std::string::npos) return std::string();
        a += from.size();
        return run.output.substr(a, b - a);
    };
    if (std::size_t at = run.output.find("exit "); at != std::string::npos && run.output.compare(at, 9, "exit none"))
        run.exitCode = std::atoi(run.output.c_str() + at + 5);
    if (std::size_t at = run.output.find("ended_ms "); at != std::string::npos)
        run.endedMs = std::atoi(run.output.c_str() + at + 9);
    if (std::size_t at = run.output.find("\nmanaged "); at != std::string::npos)
        run.managed = run.output.substr(at + 9, run.output.find('\n', at + 1) - at - 9);
    for (std::size_t at = run.output.find("\nleft "); at != std::string::npos; at = run.output.find("\nleft ", at + 1))
        run.left += run.output.substr(at + 1, run.output.find('\n', at + 1) - at);
    run.err = between("---- stderr ----\n", "---- response file ----\n");
    run.response = between("---- response file ----\n", "---- log ----\n");
    run.log = between("---- log ----\n", "---- end ----");
    return run;
}

// The runner's own exit() is in its dynamic symbol table, so a library's
// exit() (Qt's X platform, loaded at run time, when its connection broke)
// reaches the runner's end before the C library runs an exit handler: what
// nm says of it, or why it could not be read.
inline std::string OwnExitOf(const std::string& program) {
    const std::string command = "nm -D --defined-only " + ShellQuoted(program) + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return "nm could not be started";
    std::string output;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    const int status = ::pclose(pipe);
    if (status != 0) return "nm: " + output;
    for (std::size_t at = 0; at < output.size();) {
        std::size_t end = output.find('\n', at);
        if (end == std::string::npos) end = output.size();
        const std::string line = output.substr(at, end - at);
        if (line.size() >= 7 && line.compare(line.size() - 7, 7, " T exit") == 0) return "defined";
        at = end + 1;
    }
    return "not among the program's dynamic symbols";
}

// Every line of text ends with CR LF, the last one included.
inline bool EveryLineWhole(const std::string& text) {
    if (text.empty()) return true;
    if (text.size() < 2 || text.compare(text.size() - 2, 2, "\r\n") != 0) return false;
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
        if (at == 0 || text[at - 1] != '\r') return false;
    return true;
}

// The log's line of a runner that lost its display, in each language of the
// runner's folder.
inline std::vector<std::string> DisplayGoneLines(const std::string& runner) {
    std::vector<std::string> lines;
    for (const char* code : {"FRA", "ENG"}) {
        LibResourceString strings;
        const std::string file = (std::filesystem::path(runner).parent_path() / "PackageString.").string() + code;
        if (strings.Init("STRING_EXPERIMENT", file.c_str()))
            lines.push_back("!! " + strings.GetString("IDS_RUN_ENDED_DISPLAY_GONE") + " !!");
    }
    return lines;
}

// What a runner whose display went away leaves.
inline void ExpectEndedByTheDisplay(const DisplayGoneRun& run, const std::string& runner) {
    EXPECT_EQ(run.output.find("moment not reached"), std::string::npos) << run.output;
    // Under openbox the runner's windows were the manager's when the server
    // went, or the case would be the bare server's again.
    if (run.desktop == "openbox") {
        EXPECT_EQ(run.managed, "yes") << run.output;
    }
    // Ended by itself, with the status of a run that did not go to its end.
    ASSERT_EQ(run.exitCode, 1) << run.output;
    EXPECT_EQ(run.left, "") << run.output;
    EXPECT_NE(run.err.find(": the display went away; the run was ended (see its log).\n"), std::string::npos)
        << run.output;
    // The log's last line says why, and no line of it or of the response
    // file was cut.
    const std::vector<std::string> reasons = DisplayGoneLines(runner);
    ASSERT_EQ(reasons.size(), 2u);
    bool said = false;
    for (const std::string& reason : reasons)
        said = said || (run.log.size() >= reason.size() + 2 &&
                        run.log.compare(run.log.size() - reason.size() - 2, std::string::npos, reason + "\r\n") == 0);
    EXPECT_TRUE(said) << run.output;
    EXPECT_TRUE(EveryLineWhole(run.log)) << run.output;
    EXPECT_TRUE(EveryLineWhole(run.response)) << run.output;
    EXPECT_EQ(run.err.find("AddressSanitizer"), std::string::npos) << run.output;
    EXPECT_EQ(run.err.find("LeakSanitizer"), std::string::npos) << run.output;
}

}  // namespace testsupport
