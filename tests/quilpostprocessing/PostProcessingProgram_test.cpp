// The joiner as a program of its own: several copies at once, and the two
// options every program of the suite answers.
#include <gtest/gtest.h>

#include "Folders.h"
#include "ProgramProcess.h"

namespace {

TEST(PostProcessingProgram, RunsAsAProgramOfTheSuite) {
    testsupport::TempDir dir;
    testsupport::ExpectAProgramOfTheSuite(platform::ProgramFolder() + "QuilPostProcessing", "QuilPostProcessing", dir);
}

}  // namespace
