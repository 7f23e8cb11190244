// The one reading of every program's arguments: where "--help" and
// "--version" count, so that a file the user names is never taken for one,
// and an option is never opened as a file. And the one frame of every
// program's main(), which ends each program as its start-up says.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QObject>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ProgramStart.h"
#include "StandardError.h"
#include "TestSupport.h"

namespace {

using Kind = ProgramStart::Request::Kind;

const ProgramStart::CommandLine withFile{.name = "Editor", .usage = " [--] [file]\nEdits a file.\n", .file = "file"};
const ProgramStart::CommandLine withoutFile{.name = "Joiner", .usage = "\nJoins files.\n"};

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
        // No file has an empty name, before "--" or after it.
        {{""}, {Kind::Refused, "empty argument ''"}, {Kind::Refused, "empty argument ''"}},
        {{"", "a.spt"}, {Kind::Refused, "empty argument ''"}, {Kind::Refused, "empty argument ''"}},
        {{"a.spt", ""}, {Kind::Refused, "empty argument ''"}, {Kind::Refused, "unexpected argument 'a.spt'"}},
        {{"--", ""}, {Kind::Refused, "empty argument ''"}, {Kind::Refused, "empty argument ''"}},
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
    const struct {
        const ProgramStart::CommandLine& commandLine;
        std::vector<std::string> args;
        std::optional<int> code;
        std::string err;
    } cases[] = {
        {withFile, {"--bogus"}, 2, "Editor: unknown option '--bogus'\nUsage: Editor [--] [file]\n"},
        {withoutFile, {"x"}, 2, "Joiner: unexpected argument 'x'\nUsage: Joiner\n"},
        {withFile, {""}, 2, "Editor: empty argument ''\nUsage: Editor [--] [file]\n"},
        {withFile, {"--", "-x"}, std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Shown(c.args));
        std::optional<int> code;
        const std::string err = testsupport::StandardErrorOf(
            [&] { code = ProgramStart::AnswerInfoOption(ProgramStart::Read(c.args, c.commandLine), c.commandLine); });
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(err, c.err);
    }
}

// How a fake program's start-up goes, and what the frame did with it.
struct Behaviour {
    bool starts;                       // InitInstance gives true
    bool handsOver;                    // it ended by bringing another copy forward
    int loopStatus;                    // what its ended(int) signal gives
    bool made = false;                 // the frame made the application object
    std::vector<std::string> given{};  // the file InitInstance was told to go on with
};

// Application objects as the frame sees them: one of a program of which
// several copies may run, whose end gives no status; one of a program that
// runs once per user, whose end gives the status of its run.
class SeveralCopiesApp : public QObject {
    Q_OBJECT
public:
    explicit SeveralCopiesApp(Behaviour& behaviour) : m_behaviour(behaviour) { m_behaviour.made = true; }
    bool InitInstance(const ProgramStart::Request& request) {
        if (request.kind == Kind::Go) m_behaviour.given = {request.file};
        if (m_behaviour.starts)
            QMetaObject::invokeMethod(
                this, [this] { emit ended(); }, Qt::QueuedConnection);
        return m_behaviour.starts;
    }
signals:
    void ended();

private:
    Behaviour& m_behaviour;
};

class OneCopyApp : public QObject {
    Q_OBJECT
public:
    explicit OneCopyApp(Behaviour& behaviour) : m_behaviour(behaviour) { m_behaviour.made = true; }
    bool InitInstance(const ProgramStart::Request& request) {
        if (request.kind == Kind::Go) m_behaviour.given = {request.file};
        if (!m_behaviour.starts) return false;
        QMetaObject::invokeMethod(
            this, [this] { emit ended(m_behaviour.loopStatus); }, Qt::QueuedConnection);
        return true;
    }
    bool HandedOver() const { return !m_behaviour.starts && m_behaviour.handsOver; }
signals:
    void ended(int exitCode);

private:
    Behaviour& m_behaviour;
};

// The lines of err the frame wrote for the program "Editor", without what
// Qt itself may say there.
std::string FrameLines(const std::string& err) {
    std::string lines;
    size_t start = 0;
    while (start < err.size()) {
        const size_t end = std::min(err.find('\n', start), err.size() - 1) + 1;
        const std::string line = err.substr(start, end - start);
        if (line.rfind("Editor: ", 0) == 0 || line.rfind("Usage: Editor", 0) == 0) lines += line;
        start = end;
    }
    return lines;
}

TEST(ProgramStart, TheFrameEndsEachProgramAsItsStartUpSays) {
    const std::string handedOverLine =
        "Editor: another copy is running; it was brought to the front and this one ends.\n";
    const struct Case {
        const char* what;
        bool oneCopy;
        std::vector<std::string> args;
        Behaviour behaviour;
        int handedOverStatus;
        int status;
        bool made;
        std::string err;
    } cases[] = {
        {"info option", true, {"a.spt", "--version"}, {true, false, 0}, 1, 0, false, ""},
        {"refused",
         true,
         {"--bogus"},
         {true, false, 0},
         1,
         2,
         false,
         "Editor: unknown option '--bogus'\nUsage: Editor [--] [file]\n"},
        {"start-up fails", false, {"--", "-a.spt"}, {false, false, 0}, 0, 1, true, ""},
        {"runs", false, {"a.spt"}, {true, false, 0}, 0, 0, true, ""},
        {"runs with a status", true, {}, {true, false, 7}, 1, 7, true, ""},
        {"handed over quietly", true, {"a.spt"}, {false, true, 0}, 0, 0, true, ""},
        {"handed over, nothing ran", true, {}, {false, true, 0}, 1, 1, true, handedOverLine},
        {"lock failed", true, {}, {false, false, 0}, 0, 1, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Behaviour behaviour = c.behaviour;
        std::vector<std::string> words{"Editor"};
        words.insert(words.end(), c.args.begin(), c.args.end());
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        const ProgramStart::Frame frame{.commandLine = withFile, .handedOverStatus = c.handedOverStatus};
        int status = -1;
        const std::string err = testsupport::StandardErrorOf([&] {
            if (c.oneCopy)
                status = ProgramStart::Run(static_cast<int>(words.size()), argv.data(), frame,
                                           [&] { return std::make_unique<OneCopyApp>(behaviour); });
            else
                status = ProgramStart::Run(static_cast<int>(words.size()), argv.data(), frame,
                                           [&] { return std::make_unique<SeveralCopiesApp>(behaviour); });
        });
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(FrameLines(err), c.err) << err;
        EXPECT_EQ(behaviour.made, c.made);
        // The start-up is given what the arguments asked, read once: here
        // the file is the last of them.
        if (c.made) {
            EXPECT_EQ(behaviour.given, std::vector<std::string>{c.args.empty() ? "" : c.args.back()});
        }
    }
}

}  // namespace

#include "ProgramStart_test.moc"
