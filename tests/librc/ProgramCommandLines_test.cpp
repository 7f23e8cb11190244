// The seven programs of the suite read their arguments the one way: an
// option they do not know is refused with exit code 2 before anything else
// (no window, no lock, no hand-over to a running copy), and never opened as a
// file; after "--" a file whose name begins with "-" opens.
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

TEST(ProgramCommandLines, EveryProgramRefusesAnUnknownOptionAndOpensADashFileAfterTheEndOfOptions) {
    for (const Program& program : Programs()) {
        SCOPED_TRACE(program.name);
        EXPECT_EQ(program.commandLine.name, program.name);
        const struct {
            std::vector<std::string> args;
            Kind kind;
            std::string fileOrError;
        } cases[] = {
            {{"--bogus"}, Kind::Refused, "unknown option '--bogus'"},
            {{"-file"}, Kind::Refused, "unknown option '-file'"},
            {{"--"}, Kind::Go, ""},
            {{"--", "-file"},
             program.takesFile ? Kind::Go : Kind::Refused,
             program.takesFile ? "-file" : "unexpected argument '-file'"},
            {{"--help"}, Kind::Help, ""},
            {{"--version"}, Kind::Version, ""},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.args.back());
            const ProgramStart::Request request = ProgramStart::Read(c.args, program.commandLine);
            EXPECT_EQ(request.kind, c.kind);
            EXPECT_EQ(request.kind == Kind::Refused ? request.error : request.file, c.fileOrError);
        }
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

// The built programs themselves, where no display can be opened: a refusal
// comes before the display is even looked for, and an argument taken goes on
// to the display's absence (exit code 1).
TEST(ProgramCommandLines, EachProgramEndsWithTwoOnAnUnknownOptionBeforeLookingForADisplay) {
    std::vector<Program> built;
    for (const Program& program : Programs())
        if (fs::exists(BinFolder() / program.name)) built.push_back(program);
    ASSERT_GE(built.size(), 6u) << "the programs are built beside the tests";
    for (const Program& program : built) {
        const std::string usageLine =
            "Usage: " + program.name +
            std::string(program.commandLine.usage).substr(0, std::string(program.commandLine.usage).find('\n') + 1);
        const struct {
            const char* arguments;
            int exitCode;
            std::string err;  // the whole of standard error; "" to look only at the exit code
        } cases[] = {
            {"--bogus", 2, program.name + ": unknown option '--bogus'\n" + usageLine},
            {"-x", 2, program.name + ": unknown option '-x'\n" + usageLine},
            {"-- --bogus", program.takesFile ? 1 : 2,
             program.takesFile ? "" : program.name + ": unexpected argument '--bogus'\n" + usageLine},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(program.name + " " + c.arguments);
            const testsupport::ProgramOutcome outcome =
                testsupport::RunInOwnEnvironment((BinFolder() / program.name).string(), "", c.arguments);
            EXPECT_EQ(outcome.exitCode, c.exitCode) << outcome.err;
            EXPECT_EQ(outcome.out, "");
            if (!c.err.empty())
                EXPECT_EQ(outcome.err, c.err);
            else
                EXPECT_EQ(outcome.err.rfind(program.name + ": no display could be opened", 0), 0u) << outcome.err;
        }
    }
}

}  // namespace
