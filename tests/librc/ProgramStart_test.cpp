// The one reading of every program's arguments: where "--help" and
// "--version" count, so that a file the user names is never taken for one,
// and an option is never opened as a file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ProgramStart.h"
#include "TestSupport.h"

namespace {

using Kind = ProgramStart::Request::Kind;

const ProgramStart::CommandLine withFile{.name = "Editor", .usage = " [--] [file]\nEdits a file.\n", .file = "file"};
const ProgramStart::CommandLine withoutFile{.name = "Joiner", .usage = "\nJoins files.\n"};

// What action writes to the standard error, kept in path.
std::string StandardErrorOf(const std::string& path, const std::function<void()>& action) {
    std::fflush(stderr);
    const int saved = ::dup(2);
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (saved < 0 || file < 0) return "<cannot redirect>";
    ::dup2(file, 2);
    ::close(file);
    action();
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    return testsupport::ReadAll(path);
}

std::string Shown(const std::vector<std::string>& args) {
    std::string shown;
    for (const std::string& a : args) shown += "[" + a + "]";
    return shown;
}

TEST(ProgramStart, ArgumentsReadInTheirOrderUntilTheEndOfOptions) {
    struct Expected {
        Kind kind;
        std::string fileOrError;  // the file when the program goes on, else why it was refused
    };
    const struct Case {
        std::vector<std::string> args;
        Expected withFile;
        Expected withoutFile;
    } cases[] = {
        {{}, {Kind::Go, ""}, {Kind::Go, ""}},
        {{"--"}, {Kind::Go, ""}, {Kind::Go, ""}},
        {{"--help"}, {Kind::Help, ""}, {Kind::Help, ""}},
        {{"-h"}, {Kind::Help, ""}, {Kind::Help, ""}},
        {{"--version"}, {Kind::Version, ""}, {Kind::Version, ""}},
        {{"a.spt"}, {Kind::Go, "a.spt"}, {Kind::Refused, "unexpected argument 'a.spt'"}},
        {{"my files/a b.spt"},
         {Kind::Go, "my files/a b.spt"},
         {Kind::Refused, "unexpected argument 'my files/a b.spt'"}},
        {{"-"}, {Kind::Go, "-"}, {Kind::Refused, "unexpected argument '-'"}},
        // An option counts wherever it stands before "--"; the first that
        // decides wins.
        {{"a.spt", "--help"}, {Kind::Help, ""}, {Kind::Refused, "unexpected argument 'a.spt'"}},
        {{"a.spt", "--version", "--help"}, {Kind::Version, ""}, {Kind::Refused, "unexpected argument 'a.spt'"}},
        {{"--bogus"}, {Kind::Refused, "unknown option '--bogus'"}, {Kind::Refused, "unknown option '--bogus'"}},
        {{"--bogus", "--help"},
         {Kind::Refused, "unknown option '--bogus'"},
         {Kind::Refused, "unknown option '--bogus'"}},
        {{"a.spt", "-style"},
         {Kind::Refused, "unknown option '-style'"},
         {Kind::Refused, "unexpected argument 'a.spt'"}},
        {{"--help=x"}, {Kind::Refused, "unknown option '--help=x'"}, {Kind::Refused, "unknown option '--help=x'"}},
        {{"-help"}, {Kind::Refused, "unknown option '-help'"}, {Kind::Refused, "unknown option '-help'"}},
        // After "--" everything is a file, whatever it looks like.
        {{"--", "--help"}, {Kind::Go, "--help"}, {Kind::Refused, "unexpected argument '--help'"}},
        {{"--", "-file.spt"}, {Kind::Go, "-file.spt"}, {Kind::Refused, "unexpected argument '-file.spt'"}},
        {{"--", "--"}, {Kind::Go, "--"}, {Kind::Refused, "unexpected argument '--'"}},
        {{"a.spt", "--", "--version"},
         {Kind::Refused, "one file only, '--version' is one too many"},
         {Kind::Refused, "unexpected argument 'a.spt'"}},
        {{"a.spt", "b.spt"},
         {Kind::Refused, "one file only, 'b.spt' is one too many"},
         {Kind::Refused, "unexpected argument 'a.spt'"}},
    };
    for (const Case& c : cases) {
        for (const auto& [commandLine, expected] :
             {std::pair{withFile, c.withFile}, std::pair{withoutFile, c.withoutFile}}) {
            SCOPED_TRACE(std::string(commandLine.name) + " " + Shown(c.args));
            const ProgramStart::Request request = ProgramStart::Read(c.args, commandLine);
            EXPECT_EQ(request.kind, expected.kind);
            EXPECT_EQ(request.kind == Kind::Refused ? request.error : request.file, expected.fileOrError);
            EXPECT_TRUE(request.kind == Kind::Refused ? request.file.empty() : request.error.empty());
        }
    }
}

TEST(ProgramStart, HelpAndVersionPrintTheUsageOrTheVersionLine) {
    ProgramStart::CommandLine titled = withFile;
    titled.versionName = "The Editor";
    const struct {
        const ProgramStart::CommandLine& commandLine;
        std::vector<std::string> args;
        std::string text;
    } cases[] = {
        {withFile, {"--help"}, "Usage: Editor [--] [file]\nEdits a file.\n"},
        {withoutFile, {"-h"}, "Usage: Joiner\nJoins files.\n"},
        // The test program carries no version block: the version is empty.
        {withFile, {"--version"}, "Editor \n"},
        {titled, {"--version"}, "The Editor \n"},
        {withFile, {"a.spt"}, "<none>"},
        {withFile, {"--bogus"}, "<none>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Shown(c.args));
        EXPECT_EQ(ProgramStart::InfoText(c.args, c.commandLine).value_or("<none>"), c.text);
    }
}

// What a refused command line prints: why, then how the command reads, in
// two lines on the standard error, and the exit code 2.
TEST(ProgramStart, ARefusalSaysWhyAndTheUsageLineOnStandardErrorWithTwo) {
    testsupport::TempDir dir;
    const struct {
        const ProgramStart::CommandLine& commandLine;
        std::vector<std::string> args;
        std::optional<int> code;
        std::string err;
    } cases[] = {
        {withFile, {"--bogus"}, 2, "Editor: unknown option '--bogus'\nUsage: Editor [--] [file]\n"},
        {withoutFile, {"x"}, 2, "Joiner: unexpected argument 'x'\nUsage: Joiner\n"},
        {withFile, {"--", "-x"}, std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Shown(c.args));
        std::optional<int> code;
        const std::string err =
            StandardErrorOf(dir.file("stderr"), [&] { code = ProgramStart::AnswerInfoOption(c.args, c.commandLine); });
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(err, c.err);
    }
}

}  // namespace
