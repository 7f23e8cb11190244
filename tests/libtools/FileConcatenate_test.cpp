/*
 * Tests that FileConcatenate joins a list of files into one output, turning LF line ends into CR
 * LF and stopping each file at Ctrl+Z, and that each kind of failure returns its own code with an
 * error text. Each test writes inputs into a fresh TempDir, lists them with AddFile, calls
 * Concatenate on an output path, then reads the output back or checks that it is absent.
 * RecordingReplaceSteps and a lowered file-size limit make writes, syncs and renames fail on
 * demand. With them the tests check that an earlier output stays whole and nothing is left beside
 * it. The list outlives Concatenate and is emptied by Reset.
 */
#include "FileConcatenate.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "RecordingReplaceSteps.h"
#include "TestSupport.h"

using testsupport::ReadAll;
using testsupport::TempDir;
using testsupport::WriteAll;

namespace {

namespace fs = std::filesystem;

// kA has no line end after b, so a join must add CR LF there; kB already ends with one, so nothing
// is added after c.
const std::string kA = "a\r\nb";  // 61 0D 0A 62: a line, then one without its end
const std::string kB = "c\r\n";   // 63 0D 0A

// lstat does not follow a symbolic link, so a link counts as existing even if its target does not;
// the tests use this to check that no file or folder was made.
bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Joins files of the given contents into out.txt; returns the code.
int Join(const TempDir& dir, const std::vector<std::string>& contents, FileConcatenate& join) {
    // Each input gets its own name (in0.rsp, in1.rsp, ...), so equal contents still make separate
    // files, and the AddFile order is the join order.
    for (size_t i = 0; i < contents.size(); ++i) {
        std::string path = dir.file("in" + std::to_string(i) + ".rsp");
        WriteAll(path, contents[i]);
        join.AddFile(path.c_str());
    }
    // out.txt sits in the same folder as the inputs, and the returned code is compared with
    // FileConcatenate::OK or a failure code.
    return join.Concatenate(dir.file("out.txt").c_str());
}

TEST(FileConcatenate, CopiesLinesAsTheSuitesTextFilesAreRead) {
    struct Case {
        const char* what;
        std::vector<std::string> inputs;
        std::string expected;
    };
    const std::string longLine(64 * 1024 - 1, 'x');  // its CR ends the first read, its LF starts the next
    // The expected outputs show the rules. LF becomes CR LF and an existing CR LF stays. A CR not
    // followed by LF is kept as it is. A last line without an end gets CR LF, and an empty input
    // adds nothing. Ctrl+Z drops the rest of its own file but not the files after it.
    const Case cases[] = {
        // 61 0D 0A 62 0D 0A 63 0D 0A
        {"two files, the first without a last line end", {kA, kB}, "a\r\nb\r\nc\r\n"},
        {"no file", {}, ""},
        {"an empty file", {""}, ""},
        {"a file of one line end", {"\n"}, "\r\n"},
        {"a blank line in the middle", {"a\n\nb\n"}, "a\r\n\r\nb\r\n"},
        {"a lone CR stays", {"x\ry\n"}, "x\ry\r\n"},
        {"a CR before the end of the file stays", {"x\r"}, "x\r\r\n"},
        {"Ctrl+Z ends the file", {"p\n\x1Aq\n", "r\n"}, "p\r\nr\r\n"},
        {"a file listed twice is joined twice", {kA, kA}, "a\r\nb\r\na\r\nb\r\n"},
        {"bytes are copied as they are",
         {std::string("\xE9t\xE9\t\x01\0z\n", 8)},
         std::string("\xE9t\xE9\t\x01\0z\r\n", 9)},
        {"CR LF split between two reads", {longLine + "\r\nz"}, longLine + "\r\nz\r\n"},
    };
    for (const Case& c : cases) {
        // A fresh folder and joiner for each case keep one case's out.txt and list from reaching
        // the next.
        TempDir dir;
        FileConcatenate join;
        EXPECT_EQ(Join(dir, c.inputs, join), FileConcatenate::OK) << c.what;
        EXPECT_EQ(join.GetErrorText(), "") << c.what;
        EXPECT_EQ(ReadAll(dir.file("out.txt")), c.expected) << c.what;
        EXPECT_EQ(join.GetCount(), static_cast<int>(c.inputs.size())) << c.what << ": the list is kept";
    }
}

TEST(FileConcatenate, ListKeepsItsOrderAndIsEmptiedOnlyByReset) {
    TempDir dir;
    FileConcatenate join;
    WriteAll(dir.file("b.rsp"), "b\n");
    WriteAll(dir.file("a.rsp"), "a\n");
    join.AddFile(dir.file("b.rsp").c_str());
    join.AddFile(dir.file("a.rsp").c_str());
    // ASSERT, so the index checks below do not run on a list of the wrong size.
    ASSERT_EQ(join.GetCount(), 2);
    EXPECT_EQ(join.GetFile(0), dir.file("b.rsp"));
    EXPECT_EQ(join.GetFile(1), dir.file("a.rsp"));
    // An index past the end gives an empty string.
    EXPECT_EQ(join.GetFile(2), "");
    ASSERT_EQ(join.Concatenate(dir.file("out.txt").c_str()), FileConcatenate::OK);
    // b.rsp was added first, so its line comes first even though a.rsp was written after it: order
    // follows AddFile, not names or creation order.
    EXPECT_EQ(ReadAll(dir.file("out.txt")), "b\r\na\r\n");
    // The same list again replaces the output.
    ASSERT_EQ(join.Concatenate(dir.file("out.txt").c_str()), FileConcatenate::OK);
    EXPECT_EQ(ReadAll(dir.file("out.txt")), "b\r\na\r\n");
    // Reset empties the list and also clears the error text.
    join.Reset();
    EXPECT_EQ(join.GetCount(), 0);
    EXPECT_EQ(join.GetErrorText(), "");
}

TEST(FileConcatenate, OutputInAMissingFolderCreatesNothing) {
    TempDir dir;
    FileConcatenate join;
    WriteAll(dir.file("a.rsp"), kA);
    join.AddFile(dir.file("a.rsp").c_str());
    const std::string output = dir.file("missing/out.txt");
    // The folder named missing does not exist, and the test expects OUTPUT_FAILED and no such
    // folder made afterwards.
    EXPECT_EQ(join.Concatenate(output.c_str()), FileConcatenate::OUTPUT_FAILED);
    // The error text must contain the whole output path.
    EXPECT_NE(join.GetErrorText().find(output), std::string::npos) << join.GetErrorText();
    EXPECT_NE(join.GetErrorText(), output + ": ") << "the system's reason follows the path";
    EXPECT_FALSE(Exists(dir.file("missing")));
}

TEST(FileConcatenate, MissingInputLeavesTheLinesWrittenBefore) {
    struct Case {
        std::vector<std::string> existing;  // written first, then a missing file is listed
        std::string expected;
    };
    const Case cases[] = {
        {{kA}, "a\r\nb\r\n"}, {{}, ""},  // the output is created before the first input is opened
    };
    for (const Case& c : cases) {
        TempDir dir;
        FileConcatenate join;
        for (size_t i = 0; i < c.existing.size(); ++i) {
            WriteAll(dir.file("in" + std::to_string(i)), c.existing[i]);
            join.AddFile(dir.file("in" + std::to_string(i)).c_str());
        }
        const std::string missing = dir.file("missing.rsp");
        join.AddFile(missing.c_str());
        // The missing file is listed last, so every existing input is joined before the failure.
        EXPECT_EQ(join.Concatenate(dir.file("out.txt").c_str()), FileConcatenate::INPUT_FAILED);
        EXPECT_EQ(join.GetErrorText().rfind(missing + ": ", 0), 0u) << join.GetErrorText();
        // No out.txt existed before, so the test expects one holding all that was joined before
        // the failure; with no earlier inputs that is an empty file.
        ASSERT_TRUE(Exists(dir.file("out.txt")));
        EXPECT_EQ(ReadAll(dir.file("out.txt")), c.expected);
    }
}

TEST(FileConcatenate, UnreadableInputIsAReadFailure) {
    TempDir dir;
    FileConcatenate join;
    WriteAll(dir.file("a.rsp"), kA);
    fs::create_directory(dir.file("folder.rsp"));
    join.AddFile(dir.file("a.rsp").c_str());
    join.AddFile(dir.file("folder.rsp").c_str());
    // folder.rsp is a folder, which the test expects to give READ_FAILED rather than INPUT_FAILED,
    // with the lines of a.rsp still in out.txt.
    EXPECT_EQ(join.Concatenate(dir.file("out.txt").c_str()), FileConcatenate::READ_FAILED);
    EXPECT_EQ(join.GetErrorText().rfind(dir.file("folder.rsp") + ": ", 0), 0u) << join.GetErrorText();
    EXPECT_EQ(ReadAll(dir.file("out.txt")), "a\r\nb\r\n");
}

TEST(FileConcatenate, WriteRefusedByTheFileSizeLimit) {
    TempDir dir;
    FileConcatenate join;
    // 20001 bytes become 20002 once the line end is turned into CR LF, well over the 4096-byte
    // limit set below.
    WriteAll(dir.file("a.rsp"), std::string(20000, 'x') + "\n");
    join.AddFile(dir.file("a.rsp").c_str());
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct rlimit limited = saved;
    // Only the soft limit is lowered, so the saved limits can be put back afterwards.
    limited.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    int code = join.Concatenate(dir.file("out.txt").c_str());
    // Restored right after the call, before any EXPECT, so the lowered limit does not reach later
    // checks or tests.
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);
    EXPECT_EQ(code, FileConcatenate::WRITE_FAILED);
    EXPECT_EQ(join.GetErrorText().rfind(dir.file("out.txt") + ": ", 0), 0u) << join.GetErrorText();
    // No part of a join takes the output's name.
    EXPECT_FALSE(Exists(dir.file("out.txt")));
    // One entry means only a.rsp is left: neither out.txt nor any temporary file stays behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), 1);
}

// An earlier output stays whole until the new join is complete: a write that
// fails part way (a full disk, a used-up quota, a disk error, the file-size
// limit), a join that cannot be made lasting, or an input that fails leave it
// as it was, and nothing beside it. A join that succeeds replaces it and
// keeps its mode.
TEST(FileConcatenate, AJoinThatFailsPartWayLeavesTheOldOutputWhole) {
    const std::string old = "an older join\r\n";
    const std::string big = std::string(20000, 'x') + "\n";
    // disk arms RecordingReplaceSteps to fail one step, fileSizeLimit lowers RLIMIT_FSIZE,
    // missingInput lists a file that is not there, and code is the result expected.
    struct Case {
        const char* name;
        std::function<void(testsupport::RecordingReplaceSteps&)> disk;
        bool fileSizeLimit;
        bool missingInput;
        int code;
    } cases[] = {
        {"full disk", [](auto& s) { s.RefuseGrowth(ENOSPC); }, false, false, FileConcatenate::WRITE_FAILED},
        {"quota used up", [](auto& s) { s.RefuseGrowth(EDQUOT); }, false, false, FileConcatenate::WRITE_FAILED},
        {"disk error part way", [](auto& s) { s.FailOneWriteAfter(8192, EIO); }, false, false,
         FileConcatenate::WRITE_FAILED},
        {"file-size limit", [](auto&) {}, true, false, FileConcatenate::WRITE_FAILED},
        {"not synced", [](auto& s) { s.FailAt("sync", EIO); }, false, false, FileConcatenate::WRITE_FAILED},
        {"not renamed", [](auto& s) { s.FailAt("rename", EIO); }, false, false, FileConcatenate::WRITE_FAILED},
        {"missing input", [](auto&) {}, false, true, FileConcatenate::INPUT_FAILED},
        {"whole join", [](auto&) {}, false, false, FileConcatenate::OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string out = dir.file("out.txt");
        WriteAll(out, old);
        // Mode 0640 on the old output is checked at the end, so a join that replaces the output
        // must carry the mode over.
        ASSERT_EQ(::chmod(out.c_str(), 0640), 0);
        WriteAll(dir.file("a.rsp"), kA);
        WriteAll(dir.file("big.rsp"), big);
        FileConcatenate join;
        join.AddFile(dir.file("a.rsp").c_str());
        join.AddFile(dir.file("big.rsp").c_str());
        // The missing file comes after both good inputs, so output has already been written when
        // it fails.
        if (c.missingInput) join.AddFile(dir.file("missing.rsp").c_str());
        testsupport::RecordingReplaceSteps steps;
        // Empty lambdas leave every step working; the others make one step fail with the given
        // errno.
        c.disk(steps);
        struct rlimit saved {};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
        if (c.fileSizeLimit) {
            struct rlimit limited = saved;
            limited.rlim_cur = 4096;
            ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
        }
        const int code = join.Concatenate(out.c_str());
        // Restored before any EXPECT so a failing check cannot leave the limit lowered.
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);
        EXPECT_EQ(code, c.code);
        if (c.code == FileConcatenate::OK) {
            // a.rsp gives 6 bytes (a CR LF b CR LF) and big.rsp gives 20002, in the listed order.
            EXPECT_EQ(ReadAll(out), "a\r\nb\r\n" + std::string(20000, 'x') + "\r\n");
        } else {
            EXPECT_EQ(ReadAll(out), old);
            EXPECT_FALSE(join.GetErrorText().empty());
        }
        struct stat st {};
        ASSERT_EQ(::stat(out.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        // Three entries are out.txt, a.rsp and big.rsp; a leftover temporary file would make four.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), 3) << "nothing left beside the output";
    }
}

TEST(FileConcatenate, OutputThatIsAnInputOrNoFileIsRefusedUntouched) {
    struct Case {
        const char* what;
        void (*make)(const TempDir& dir, const std::string& output);  // output made from in.rsp
    };
    const Case cases[] = {
        {"the input itself", nullptr},
        {"a hard link to the input",
         [](const TempDir& dir, const std::string& out) {
             // A hard link has a different name but is the same file, so this case checks refusal
             // when the names differ.
             ASSERT_EQ(::link(dir.file("in.rsp").c_str(), out.c_str()), 0);
         }},
        {"a symbolic link to the input",
         [](const TempDir& dir, const std::string& out) { fs::create_symlink(dir.file("in.rsp"), out); }},
        {"a folder", [](const TempDir&, const std::string& out) { fs::create_directory(out); }},
        {"a pipe", [](const TempDir&, const std::string& out) { ASSERT_EQ(::mkfifo(out.c_str(), 0600), 0); }},
    };
    for (const Case& c : cases) {
        TempDir dir;
        WriteAll(dir.file("in.rsp"), kA);
        // A null make means the output path is in.rsp itself.
        std::string output = c.make ? dir.file("out.txt") : dir.file("in.rsp");
        if (c.make) c.make(dir, output);
        FileConcatenate join;
        join.AddFile(dir.file("in.rsp").c_str());
        EXPECT_EQ(join.Concatenate(output.c_str()), FileConcatenate::OUTPUT_FAILED) << c.what;
        EXPECT_EQ(join.GetErrorText().rfind(output + ": ", 0), 0u) << c.what << ": " << join.GetErrorText();
        // The input must be unchanged whichever way the output reaches it.
        EXPECT_EQ(ReadAll(dir.file("in.rsp")), kA) << c.what;
    }
}

TEST(FileConcatenate, ReadOnlyOutputIsNotTouched) {
    if (testsupport::RunningAsRoot()) GTEST_SKIP() << "root writes read-only files";
    TempDir dir;
    WriteAll(dir.file("in.rsp"), kA);
    WriteAll(dir.file("out.txt"), "kept");
    ::chmod(dir.file("out.txt").c_str(), 0444);
    FileConcatenate join;
    join.AddFile(dir.file("in.rsp").c_str());
    EXPECT_EQ(join.Concatenate(dir.file("out.txt").c_str()), FileConcatenate::OUTPUT_FAILED);
    EXPECT_EQ(ReadAll(dir.file("out.txt")), "kept");
}

TEST(FileConcatenate, SuccessAfterAFailureClearsTheErrorText) {
    TempDir dir;
    WriteAll(dir.file("a.rsp"), kA);
    WriteAll(dir.file("b.rsp"), kB);
    FileConcatenate join;
    join.AddFile(dir.file("a.rsp").c_str());
    join.AddFile(dir.file("b.rsp").c_str());
    // dir/no does not exist, so the first call fails at the output and sets the error text.
    ASSERT_EQ(join.Concatenate(dir.file("no/out.txt").c_str()), FileConcatenate::OUTPUT_FAILED);
    ASSERT_NE(join.GetErrorText(), "");
    EXPECT_EQ(join.Concatenate(dir.file("out.txt").c_str()), FileConcatenate::OK);
    EXPECT_EQ(join.GetErrorText(), "");
    // The same list is reused after the failure and joined in full.
    EXPECT_EQ(ReadAll(dir.file("out.txt")), "a\r\nb\r\nc\r\n");
}

}  // namespace
