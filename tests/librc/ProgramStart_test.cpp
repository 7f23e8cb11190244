// The options every windowed program answers before its window: where
// "--help" and "--version" count, so that a file the user names is never taken
// for one, and an option is never opened as a file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ProgramStart.h"

namespace {

TEST(ProgramStart, HelpAndVersionCountWhereTheProgramSaysAndNeverAfterTheEndOfOptions) {
    enum class Answer { None, Usage, Version };
    const ProgramStart::CommandLine firstOnly{"Editor", " [--] [file]\nEdits a file.\n", true, false};
    const ProgramStart::CommandLine anyPlace{"Joiner", "\nJoins files.\n", false, true};
    const struct Case {
        std::vector<std::string> args;
        Answer first;  // the options only as the first argument, "-h" too
        Answer any;    // the options in any place, no "-h"
    } cases[] = {
        {{}, Answer::None, Answer::None},
        {{"--help"}, Answer::Usage, Answer::Usage},
        {{"--version"}, Answer::Version, Answer::Version},
        {{"-h"}, Answer::Usage, Answer::None},
        {{"a.spt", "--help"}, Answer::None, Answer::Usage},
        {{"a.spt", "--version", "--help"}, Answer::None, Answer::Version},
        {{"--", "--help"}, Answer::None, Answer::None},
        {{"a.spt", "--", "--version"}, Answer::None, Answer::None},
        {{"--help=x"}, Answer::None, Answer::None},
        {{"-help"}, Answer::None, Answer::None},
    };
    const auto expected = [](Answer answer, const ProgramStart::CommandLine& commandLine) -> std::string {
        switch (answer) {
            case Answer::Usage:
                return std::string("Usage: ") + commandLine.name + commandLine.usage;
            case Answer::Version:
                // The test program carries no version block: the version is empty.
                return std::string(commandLine.name) + " \n";
            case Answer::None:
                break;
        }
        return "<none>";
    };
    for (const Case& c : cases) {
        std::string args;
        for (const std::string& a : c.args) args += "[" + a + "]";
        for (const auto& [commandLine, answer] : {std::pair{firstOnly, c.first}, std::pair{anyPlace, c.any}}) {
            EXPECT_EQ(ProgramStart::InfoText(c.args, commandLine).value_or("<none>"), expected(answer, commandLine))
                << commandLine.name << " " << args;
        }
    }
}

}  // namespace
