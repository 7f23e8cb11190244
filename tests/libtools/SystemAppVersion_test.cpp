/*
 * Checks the reading of a version block from a program file, using a probe program built with one.
 * It covers the block's string fields and the cutting of the product version to a number of
 * dot-separated parts. Copies of the probe with the stored version rewritten in place show how
 * other texts are cut. It also checks that the probe can read its own block, and that files
 * without a block are not valid and give empty strings.
 */
#include <gtest/gtest.h>

#include <string>

#include "Folders.h"
#include "Process.h"
#include "SystemAppVersion.h"
#include "TestSupport.h"

namespace {

std::string ProbePath() { return platform::ProgramFolder() + "zandrel_version_probe"; }

TEST(SystemAppVersion, ReadsTheBlockOfABuiltProgram) {
    SystemAppVersion version(ProbePath().c_str());
    ASSERT_TRUE(version.IsValid());
    EXPECT_EQ(version.GetLanguageKey(), 0x040c04b0ul);
    EXPECT_EQ(version.GetCompanyName(), "ORVIKdev");
    EXPECT_EQ(version.GetProductName(), "Version \"Probe\"");
    EXPECT_EQ(version.GetFileDescription(), "Version block test program");
    EXPECT_EQ(version.GetInternalName(), "zandrel_version_probe");
    EXPECT_EQ(version.GetOriginalFileName(), "zandrel_version_probe");
    EXPECT_EQ(version.GetLegalCopyright().rfind("Copyright (C) ", 0), 0u);
    EXPECT_EQ(version.GetComments(), "");
    EXPECT_EQ(version.GetSpecialBuild(), "");
    // A field the block lacks, or a name that does not exist, reads as an empty string rather than
    // failing.
    EXPECT_STREQ(version.QueryString("NoSuchField"), "");

    std::string full = version.GetProductVersion(4);
    int dots = 0;
    for (char c : full) dots += c == '.';
    EXPECT_EQ(dots, 3) << full;
    // Asking for more parts than the four stored gives the whole text, and asking for one gives
    // the text before the first dot.
    EXPECT_EQ(version.GetProductVersion(9), full);
    EXPECT_EQ(version.GetProductVersion(1), full.substr(0, full.find('.')));
}

// A copy of the probe whose product version is replaced in place.
std::string WithProductVersion(const testsupport::TempDir& dir, const std::string& version) {
    std::string bytes = testsupport::ReadAll(ProbePath());
    const std::string key = "ProductVersion=";
    size_t at = bytes.find(key);
    EXPECT_NE(at, std::string::npos);
    size_t start = at + key.size();
    // The stored value runs from just after the key to the next NUL, and the new text has to fit
    // in that room.
    size_t end = bytes.find('\0', start);
    EXPECT_LE(version.size(), end - start);
    // Padding with NULs to the old length keeps every later byte of the file at its offset, so the
    // rest of the block still reads.
    std::string value = version + std::string(end - start - version.size(), '\0');
    bytes.replace(start, value.size(), value);
    // The name carries the length of the text, so cases of equal length overwrite one file; each
    // copy is read before the next one is written.
    std::string path = dir.file("patched_" + std::to_string(version.size()));
    testsupport::WriteAll(path, bytes);
    return path;
}

TEST(SystemAppVersion, ProductVersionParts) {
    struct Case {
        const char* stored;
        int parts;
        const char* shown;
    };
    // Stored versions use commas and shown ones use dots, keeping the first parts numbers:
    // "1,0,2,7" with 2 parts gives "1.0".
    const Case cases[] = {
        {"1,0,2,7", 4, "1.0.2.7"},
        {"1,0,2,7", 2, "1.0"},
        {"1,0,2,7", 1, "1"},
        {"1,0,2,7", 3, "1.0.2"},
        // Fewer numbers than asked for: the whole text.
        {"1,2", 3, "1.2"},
        {"1,2", 2, "1.2"},
        {"5", 2, "5"},
    };
    testsupport::TempDir dir;
    for (const Case& c : cases) {
        SystemAppVersion version(WithProductVersion(dir, c.stored).c_str());
        ASSERT_TRUE(version.IsValid());
        EXPECT_EQ(version.GetProductVersion(c.parts), c.shown) << c.stored << " " << c.parts;
    }
}

TEST(SystemAppVersion, ProgramReadsItsOwnBlock) {
    int exitCode = -1;
    ASSERT_TRUE(platform::RunProgramAndWait({ProbePath()}, &exitCode));
    EXPECT_EQ(exitCode, 0);
}

TEST(SystemAppVersion, FilesWithoutABlockAreNotValid) {
    testsupport::TempDir dir;
    std::string text = dir.file("notes.txt");
    testsupport::WriteAll(text, "ProductVersion=1.2.3.4\n");
    std::string fakeElf = dir.file("fake");
    testsupport::WriteAll(fakeElf, std::string("\x7f"
                                               "ELF\x02\x01\x01",
                                               7) +
                                       std::string(200, '\xff'));
    // This test program is built without a block.
    std::string self = platform::ProgramFolder() + "libtools_SystemAppVersion_test";
    // A missing file and an empty path must fail in the same way as files without a block, leaving
    // every getter empty.
    for (const std::string& path : {dir.file("missing"), text, fakeElf, self, std::string()}) {
        SystemAppVersion version(path.c_str());
        EXPECT_FALSE(version.IsValid()) << path;
        EXPECT_EQ(version.GetCompanyName(), "") << path;
        EXPECT_EQ(version.GetProductVersion(4), "") << path;
    }
}

}  // namespace
