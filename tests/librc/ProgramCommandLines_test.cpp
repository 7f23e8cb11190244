// The seven programs of the suite read their arguments the one way: "--help",
// "-h" and "--version" answer wherever they stand before "--", an option they
// do not know is refused with exit code 2 before anything else (no window, no
// lock, no hand-over to a running copy), and never opened as a file; after
// "--" every argument is a file, one whose name begins with "-" too. An empty
// argument is refused the same way wherever it stands.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "CQuilGenScriptApp.h"
#include "CQuilPostProcessingApp.h"
#include "CQuilStringTableApp.h"
#include "CSQuilManagerApp.h"
#include "ProgramProcess.h"
#include "ProgramStart.h"
#include "RunnerIdentity.h"
#include "SConfigApp.h"
#include "SExpeApp.h"
#include "SystemAppVersion.h"

namespace {

namespace fs = std::filesystem;
using Kind = ProgramStart::Request::Kind;

struct Program {
    std::string name;
    ProgramStart::CommandLine commandLine;
    bool takesFile;
};

std::vector<Program> Programs() {
    static const RunnerIdentity zandrel = RunnerIdentity::Zandrel();
    static const RunnerIdentity morvath = RunnerIdentity::Morvath();
    return {
        {"QuilGenScript", CQuilGenScriptApp::StartCommandLine(), true},
        {"SQuilConfig", SConfigApp::StartCommandLine(), true},
        {"QuilPostProcessing", CQuilPostProcessingApp::StartCommandLine(), false},
        {"QuilStringTable", CQuilStringTableApp::StartCommandLine(), true},
        {"SQuilManager", CSQuilManagerApp::StartCommandLine(), false},
        {"SZandrelExperiment", SExpeApp::StartCommandLine(zandrel), true},
        {"MorvathExpe", SExpeApp::StartCommandLine(morvath), true},
    };
}

std::string Shown(const std::vector<std::string>& args) {
    std::string shown;
    for (const std::string& a : args) shown += "[" + a + "]";
    return shown;
}

TEST(ProgramCommandLines, EveryProgramRefusesAnUnknownOptionAndOpensADashFileAfterTheEndOfOptions) {
    for (const Program& program : Programs()) {
        SCOPED_TRACE(program.name);
        EXPECT_EQ(program.commandLine.name, program.name);
        // What a file in that place gives: the program goes on with it, or
        // refuses it when it takes none.
        const auto fileOr = [&](Kind kind, const std::string& file) {
            return program.takesFile ? std::pair{kind, std::string(kind == Kind::Go ? file : "")}
                                     : std::pair{Kind::Refused, "unexpected argument '" + file + "'"};
        };
        const struct {
            std::vector<std::string> args;
            std::pair<Kind, std::string> expected;  // the kind, and the file or why it was refused
        } cases[] = {
            {{"--bogus"}, {Kind::Refused, "unknown option '--bogus'"}},
            {{"-file"}, {Kind::Refused, "unknown option '-file'"}},
            {{"-x", "--help"}, {Kind::Refused, "unknown option '-x'"}},
            // An empty argument is no file: refused as an unknown option is,
            // before it could open a new document or push out the file.
            {{""}, {Kind::Refused, "empty argument ''"}},
            {{"", "a.file"}, {Kind::Refused, "empty argument ''"}},
            {{"", "--help"}, {Kind::Refused, "empty argument ''"}},
            {{"--", ""}, {Kind::Refused, "empty argument ''"}},
            {{"--"}, {Kind::Go, ""}},
            {{"--", "-file"}, fileOr(Kind::Go, "-file")},
            // The info options, in any place before "--".
            {{"--help"}, {Kind::Help, ""}},
            {{"-h"}, {Kind::Help, ""}},
            {{"--version"}, {Kind::Version, ""}},
            {{"--help", "a.file"}, {Kind::Help, ""}},
            {{"-h", "--", "a.file"}, {Kind::Help, ""}},
            {{"--version", "--bogus"}, {Kind::Version, ""}},
            {{"a.file", "--help"}, fileOr(Kind::Help, "a.file")},
            {{"a.file", "-h"}, fileOr(Kind::Help, "a.file")},
            {{"a.file", "--version"}, fileOr(Kind::Version, "a.file")},
            // After "--" they are files.
            {{"--", "--help"}, fileOr(Kind::Go, "--help")},
            {{"--", "-h"}, fileOr(Kind::Go, "-h")},
            {{"--", "--version"}, fileOr(Kind::Go, "--version")},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(Shown(c.args));
            const auto& [kind, fileOrError] = c.expected;
            const ProgramStart::Request request = ProgramStart::Read(c.args, program.commandLine);
            EXPECT_EQ(request.kind, kind);
            EXPECT_EQ(request.kind == Kind::Refused ? request.error : request.file, fileOrError);
        }
        // "-h" prints what "--help" prints.
        EXPECT_EQ(ProgramStart::InfoText({"-h"}, program.commandLine),
                  ProgramStart::InfoText({"--help"}, program.commandLine));
        const std::string usage = ProgramStart::InfoText({"--help"}, program.commandLine).value_or("");
        EXPECT_EQ(usage.rfind("Usage: " + program.name, 0), 0u) << usage;
        // The usage's first line says whether the program takes a file, and
        // that "--" may come before one.
        const std::string first = usage.substr(0, usage.find('\n'));
        EXPECT_EQ(first.find(" [--] [") != std::string::npos, program.takesFile) << usage;
    }
}

fs::path BinFolder() {
    std::error_code ec;
    return fs::read_symlink("/proc/self/exe", ec).parent_path();
}

// The built programs themselves, where no display can be opened: "-h" (the
// usage "--help" prints) and "--version" answer on the standard output, and a
// wrong command line is refused, both before the display is even looked for;
// an argument taken goes on to the display's absence (exit code 1). Each
// program's main() goes through the one frame, so all seven answer alike.
TEST(ProgramCommandLines, EachProgramAnswersOrRefusesItsCommandLineBeforeLookingForADisplay) {
    std::vector<Program> built;
    for (const Program& program : Programs())
        if (fs::exists(BinFolder() / program.name)) built.push_back(program);
    ASSERT_GE(built.size(), 6u) << "the programs are built beside the tests";
    for (const Program& program : built) {
        const std::string path = (BinFolder() / program.name).string();
        const std::string usage = ProgramStart::InfoText({"--help"}, program.commandLine).value_or("<none>");
        const std::string usageLine = usage.substr(0, usage.find('\n') + 1);
        const std::string version =
            std::string(program.commandLine.versionName ? program.commandLine.versionName : program.commandLine.name) +
            " " + SystemAppVersion(path.c_str()).GetProductVersion(4) + "\n";
        const auto refused = [&](const std::string& why) { return program.name + ": " + why + "\n" + usageLine; };
        const struct {
            const char* arguments;
            int exitCode;
            std::string out;
            std::string err;  // the whole of standard error; "" to look only at the display's line
        } cases[] = {
            {"-h", 0, usage, ""},
            {"--version", 0, version, ""},
            {"a.file -h", program.takesFile ? 0 : 2, program.takesFile ? usage : "",
             program.takesFile ? "" : refused("unexpected argument 'a.file'")},
            {"-- -h", program.takesFile ? 1 : 2, "", program.takesFile ? "" : refused("unexpected argument '-h'")},
            {"--bogus", 2, "", refused("unknown option '--bogus'")},
            {"-x", 2, "", refused("unknown option '-x'")},
            {"''", 2, "", refused("empty argument ''")},
            {"'' a.file", 2, "", refused("empty argument ''")},
            {"-- --bogus", program.takesFile ? 1 : 2, "",
             program.takesFile ? "" : refused("unexpected argument '--bogus'")},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(program.name + " " + c.arguments);
            const testsupport::ProgramOutcome outcome = testsupport::RunInOwnEnvironment(path, "", c.arguments);
            EXPECT_EQ(outcome.exitCode, c.exitCode) << outcome.err;
            EXPECT_EQ(outcome.out, c.out);
            if (!c.err.empty()) {
                EXPECT_EQ(outcome.err, c.err);
            } else if (c.exitCode == 1) {
                EXPECT_EQ(outcome.err.rfind(program.name + ": no display could be opened", 0), 0u) << outcome.err;
            } else {
                EXPECT_EQ(outcome.err, "");
            }
        }
    }
}

}  // namespace
