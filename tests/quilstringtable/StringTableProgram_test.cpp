// The string-table editor as a program of its own: several copies at once
// (both edit the same language files), and the two options every program of
// the suite answers.
#include <gtest/gtest.h>

#include "Folders.h"
#include "ProgramProcess.h"

namespace {

TEST(StringTableProgram, RunsAsAProgramOfTheSuite) {
    testsupport::TempDir dir;
    testsupport::ExpectAProgramOfTheSuite(platform::ProgramFolder() + "QuilStringTable", "QuilStringTable", dir,
                                          " [--] [FILE]");
}

}  // namespace
