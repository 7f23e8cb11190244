#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "RecordingReplaceSteps.h"
#include "ResponseFileSink.h"
#include "ResponseLine.h"
#include "SpecialFiles.h"
#include "TestSupport.h"

using testsupport::ReadAll;
using testsupport::TempDir;
using testsupport::WriteAll;

TEST(ResponseLine, EveryFieldEndsWithATabAndTheLineWithCrLf) {
    ResponseLine line;
    line.AddField("AB12");
    line.AddField("3");
    line.AddField("n.a.");
    EXPECT_EQ(line.GetLine(), "AB12\t3\tn.a.\t\r\n");
    ResponseLine empty;
    EXPECT_EQ(empty.GetLine(), "\r\n");
}

TEST(ResponseLine, FieldsCannotSplitOrShiftTheLine) {
    struct Case {
        std::string field;
        std::string written;
    } cases[] = {
        {"plain", "plain"}, {"two\twords", "two words"}, {"line\r\nbreak", "line  break"},
        {"\n", " "},        {"100 %", "100 %"},          {"", ""},
    };
    for (const auto& c : cases) {
        ResponseLine line;
        line.AddField(c.field);
        EXPECT_EQ(line.GetLine(), c.written + "\t\r\n") << c.field;
    }
}

TEST(ResponseLine, TextIsWrittenInWindows1252) {
    struct Case {
        std::string in;
        std::string out;
    } cases[] = {
        {"caf\xC3\xA9", "caf\xE9"},  // UTF-8 from a Linux editor
        {"caf\xE9", "caf\xE9"},      // already Windows-1252
        {"\xE2\x82\xAC"
         "5",
         "\x80"
         "5"},                               // euro sign
        {"\xE2\x86\x92", "?"},               // no such character in the code page
        {"na\xEFve \xC3", "na\xEFve \xC3"},  // not UTF-8: left as it is
        {"ascii", "ascii"},
    };
    for (const auto& c : cases) EXPECT_EQ(ResponseLine::ToWindows1252(c.in), c.out) << c.in;
}

TEST(ResponseFileSink, CreateMakesAnEmptyFileAndAppendAddsWholeLines) {
    TempDir dir;
    std::string path = dir.file("words_AB121.rsp");
    ResponseFileSink sink;
    ResponseSinkError error;
    ASSERT_TRUE(sink.Create(path, error)) << error.text;
    EXPECT_EQ(ReadAll(path), "");
    ASSERT_TRUE(sink.Append(path, "a\tb\t\r\n", error)) << error.text;
    ASSERT_TRUE(sink.Append(path, "c\td\t\r\n", error)) << error.text;
    EXPECT_EQ(ReadAll(path), "a\tb\t\r\nc\td\t\r\n");
}

// The subject's earlier file stays whole until the first line of the new run
// takes its place: a run stopped, killed or refused before that line leaves
// it as it was.
TEST(ResponseFileSink, AnEarlierFileStaysUntilReplaceWritesTheFirstLine) {
    TempDir dir;
    std::string path = dir.file("words_AB121.rsp");
    WriteAll(path, "old data\r\n");
    ::chmod(path.c_str(), 0640);
    ResponseFileSink sink;
    ResponseSinkError error;
    ASSERT_TRUE(sink.Create(path, error)) << error.text;
    EXPECT_EQ(ReadAll(path), "old data\r\n");
    {
        // A first line that cannot be made lasting leaves the old file.
        testsupport::RecordingReplaceSteps steps;
        steps.FailAt("sync", EIO);
        EXPECT_FALSE(sink.Replace(path, "a\tb\t\r\n", error));
        EXPECT_EQ(error.number, EIO);
        EXPECT_TRUE(error.fileUnchanged);
        EXPECT_EQ(ReadAll(path), "old data\r\n");
    }
    ASSERT_TRUE(sink.Replace(path, "a\tb\t\r\n", error)) << error.text;
    ASSERT_TRUE(sink.Append(path, "c\td\t\r\n", error)) << error.text;
    EXPECT_EQ(ReadAll(path), "a\tb\t\r\nc\td\t\r\n");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u) << "the file keeps its mode";
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "no file left beside it";

    // As an append, never a fresh file where the earlier one was removed.
    std::filesystem::remove(path);
    error = {};
    EXPECT_FALSE(sink.Replace(path, "x\t\r\n", error));
    EXPECT_EQ(error.number, ENOENT);
    EXPECT_TRUE(error.fileUnchanged);
    EXPECT_FALSE(std::filesystem::exists(path));
}

// A new response file's name is synced into its folder, as every save's is:
// a folder that fails that sync fails the file (the run does not start, and
// the file is gone again), while one that cannot be synced at all does not.
TEST(ResponseFileSink, AFailedFolderSyncOfANewFileIsAFailure) {
    struct Case {
        int error;
        bool created;
    } cases[] = {
        {EIO, false}, {ENOSPC, false}, {EDQUOT, false}, {EINVAL, true}, {ENOTSUP, true}, {EROFS, true}, {EACCES, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::strerror(c.error));
        TempDir dir;
        const std::string path = dir.file("words_AB121.rsp");
        testsupport::RecordingReplaceSteps steps;
        steps.FailAt("folder", c.error);
        ResponseFileSink sink;
        ResponseSinkError error;
        EXPECT_EQ(sink.Create(path, error), c.created);
        const std::vector<std::string> synced = steps.Steps();
        EXPECT_EQ(synced, std::vector<std::string>{"folder"});
        EXPECT_EQ(std::filesystem::exists(path), c.created);
        if (!c.created) {
            EXPECT_EQ(error.number, c.error);
            EXPECT_EQ(error.text, std::string("fsync folder: ") + std::strerror(c.error));
        }
    }
}

TEST(ResponseFileSink, AppendNeverRecreatesAMissingFile) {
    TempDir dir;
    std::string path = dir.file("gone.rsp");
    ResponseFileSink sink;
    ResponseSinkError error;
    EXPECT_FALSE(sink.Append(path, "x\t\r\n", error));
    EXPECT_NE(error.text.find("open"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(ResponseFileSink, CreateFailsInAMissingFolder) {
    TempDir dir;
    ResponseFileSink sink;
    ResponseSinkError error;
    EXPECT_FALSE(sink.Create(dir.file("no/such/folder.rsp"), error));
    EXPECT_FALSE(error.text.empty());
}

TEST(ResponseFileSink, AReadOnlyFileIsAFailure) {
    if (testsupport::RunningAsRoot()) GTEST_SKIP() << "root writes read-only files";
    TempDir dir;
    std::string path = dir.file("ro.rsp");
    WriteAll(path, "");
    ::chmod(path.c_str(), 0444);
    ResponseFileSink sink;
    ResponseSinkError error;
    EXPECT_FALSE(sink.Append(path, "x\t\r\n", error));
    EXPECT_FALSE(sink.Create(path, error));
}

TEST(ResponseFileSink, AFullDiskIsAFailure) {
    TempDir dir;
    const std::string path = dir.file("words_AB121.rsp");
    WriteAll(path, "a\t\r\n");
    testsupport::RecordingReplaceSteps steps;
    steps.RefuseGrowth(ENOSPC);
    ResponseFileSink sink;
    ResponseSinkError error;
    EXPECT_FALSE(sink.Append(path, "x\t\r\n", error));
    EXPECT_NE(error.text.find("write"), std::string::npos) << error.text;
    EXPECT_EQ(error.number, ENOSPC) << "the box names a full disk from it";
    EXPECT_EQ(ReadAll(path), "a\t\r\n");
}

// Whether a failed append left the file as it was decides whether an empty
// response file of this start may still be removed: a refused open or write
// leaves it so, a write that went through does not.
TEST(ResponseFileSink, AFailedAppendSaysWhetherTheFileIsUnchanged) {
    TempDir dir;
    ResponseFileSink sink;
    ResponseSinkError error;
    EXPECT_FALSE(sink.Append(dir.file("gone.rsp"), "x\t\r\n", error));
    EXPECT_EQ(error.number, ENOENT);
    EXPECT_TRUE(error.fileUnchanged);
    // A disk that fills before the line or part-way through it: the file
    // keeps only what it held.
    const std::string path = dir.file("words_AB121.rsp");
    for (std::size_t taken : {0u, 2u}) {
        WriteAll(path, "a\t\r\n");
        testsupport::RecordingReplaceSteps steps;
        steps.FailOneWriteAfter(taken, ENOSPC);
        error = {};
        EXPECT_FALSE(sink.Append(path, "x\t\r\n", error)) << taken;
        EXPECT_EQ(error.number, ENOSPC) << taken;
        EXPECT_TRUE(error.fileUnchanged) << "nothing of the line stayed in the file, " << taken;
        EXPECT_EQ(ReadAll(path), "a\t\r\n") << taken;
    }
}

// A response path that is, or links to, anything but a regular file takes no
// line: a device node (a link to /dev/null) or a pipe would take the
// subject's lines where nobody keeps them, or become a plain file in the
// path's place. Every call refuses it, says what lies there, leaves it as it
// was, and never waits in the open of a pipe.
TEST(ResponseFileSink, OnlyARegularFileOrALinkToOneTakesLines) {
    using testsupport::SpecialKind;
    struct Case {
        const char* name;
        SpecialKind kind;
        bool link;
        const char* said;  // "" where the lines go in
    } cases[] = {
        {"regular file", SpecialKind::Regular, false, ""},
        {"link to a regular file", SpecialKind::Regular, true, ""},
        {"folder", SpecialKind::Folder, false, "a folder"},
        {"named pipe", SpecialKind::Fifo, false, "a named pipe (FIFO)"},
        {"link to a named pipe", SpecialKind::Fifo, true, "a named pipe (FIFO)"},
        {"device node", SpecialKind::Device, false, "a character device"},
        {"link to a device node", SpecialKind::Device, true, "a character device"},
        {"socket", SpecialKind::Socket, false, "a socket"},
    };
    using Call = bool (ResponseFileSink::*)(const std::string&, const std::string&, ResponseSinkError&);
    const struct {
        const char* name;
        Call call;  // none: Create
        const char* after;
    } operations[] = {
        {"create", nullptr, "old"},
        {"append", &ResponseFileSink::Append, "olda\t\r\n"},
        {"replace", &ResponseFileSink::Replace, "a\t\r\n"},
    };
    for (const Case& c : cases)
        for (const auto& operation : operations) {
            SCOPED_TRACE(std::string(c.name) + ", " + operation.name);
            TempDir dir;
            const std::string path = dir.file("words_AB121.rsp");
            if (!testsupport::MakeSpecial(path, c.kind, c.link)) {
                ASSERT_FALSE(testsupport::RunningAsRoot()) << "only a device node may be out of reach";
                continue;
            }
            const std::string before = testsupport::Describe(path);
            testsupport::FifoGuard guard(c.link ? path + ".target" : path);
            ResponseFileSink sink;
            ResponseSinkError error;
            const bool ok = operation.call ? (sink.*operation.call)(path, "a\t\r\n", error) : sink.Create(path, error);
            if (*c.said == '\0') {
                EXPECT_TRUE(ok) << error.text;
                EXPECT_EQ(ReadAll(path), operation.after);
                EXPECT_EQ(error.notRegularFile, "");
                continue;
            }
            EXPECT_FALSE(ok);
            EXPECT_EQ(error.notRegularFile, c.said);
            EXPECT_NE(error.text.find(std::string(c.said) + ", not a regular file"), std::string::npos) << error.text;
            EXPECT_EQ(error.number, c.kind == SpecialKind::Folder ? EISDIR : EINVAL);
            EXPECT_TRUE(error.fileUnchanged);
            EXPECT_EQ(testsupport::Describe(path), before);
        }
}
