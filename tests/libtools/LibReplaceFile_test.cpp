/*
 * Exercises LibReplaceFile, which writes new content to a file beside the target and then moves
 * that file into the target's place. RecordingReplaceSteps records the steps a commit takes (a
 * sync of the written data, a rename over the target, a sync of the folder) and can make one of
 * them fail. Names lists the folder, so any leftover temporary file shows. The tests check the
 * order of the steps, the result of each failure, kept file modes and symlinks, abandonment
 * without a commit, and a write that the file system cut short.
 */
#include "LibReplaceFile.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "RecordingReplaceSteps.h"
#include "TestSupport.h"

namespace {

using testsupport::ReadAll;
using testsupport::RecordingReplaceSteps;
using testsupport::TempDir;
using testsupport::WriteAll;

// Sorted, so comparisons with the expected lists do not depend on directory order.
std::vector<std::string> Names(const TempDir& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Returns only the permission bits, or 0 when stat fails.
mode_t ModeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

TEST(LibReplaceFile, CommitSyncsTheWrittenDataRenamesThenSyncsTheFolder) {
    TempDir dir;
    // The canonical folder is used because the recorded paths are compared with it, and the target
    // is built from it.
    const std::string folder = std::filesystem::canonical(dir.path()).string();
    const std::string path = folder + "/data.bin";
    WriteAll(path, "old");
    RecordingReplaceSteps steps;
    LibReplaceFile file;
    ASSERT_TRUE(file.Open(path.c_str()));
    ASSERT_TRUE(file.Write("new "));
    ASSERT_TRUE(file.Write("bytes"));
    ASSERT_TRUE(file.Commit());

    EXPECT_EQ(ReadAll(path), "new bytes");
    // Exactly three steps: the written data is synced, that same temporary path is renamed to the
    // target, and then the folder is synced.
    ASSERT_EQ(steps.Steps(), (std::vector<std::string>{"sync", "rename", "folder"}));
    const auto& calls = steps.Calls();
    // The data is whole on the disk before it takes the target's name.
    EXPECT_EQ(calls[0].bytes, "new bytes");
    EXPECT_EQ(std::filesystem::path(calls[0].path).parent_path(), folder);
    EXPECT_EQ(calls[1].path, calls[0].path);
    EXPECT_EQ(calls[1].to, path);
    EXPECT_EQ(calls[2].path, folder);
    // After the rename only the target remains in the folder.
    EXPECT_EQ(Names(dir), std::vector<std::string>{"data.bin"});
}

TEST(LibReplaceFile, AFailedStepBeforeTheRenameLeavesTheOldFileWhole) {
    struct Case {
        const char* step;
        bool committed;
        const char* after;
    } cases[] = {
        {"sync", false, "old"},
        {"rename", false, "old"},
        // The file is in place and whole: a folder that cannot be synced
        // fails nothing.
        {"folder", true, "new"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        TempDir dir;
        const std::string path = dir.file("data.bin");
        WriteAll(path, "old");
        RecordingReplaceSteps steps;
        // FailAt makes the named step fail; a failure at the sync or the rename must keep the old
        // content, remove the temporary file and report EIO.
        steps.FailAt(c.step);
        LibReplaceFile file;
        ASSERT_TRUE(file.Open(path.c_str()));
        ASSERT_TRUE(file.Write("new"));
        // errno is cleared first, so an EIO can only come from the failed commit.
        errno = 0;
        EXPECT_EQ(file.Commit(), c.committed);
        if (!c.committed) {
            EXPECT_EQ(errno, EIO);
        }
        EXPECT_EQ(ReadAll(path), c.after);
        EXPECT_EQ(Names(dir), std::vector<std::string>{"data.bin"});
    }
}

TEST(LibReplaceFile, ATargetKeepsItsModeAndALinkStays) {
    TempDir dir;
    const std::string target = dir.file("target.bin");
    WriteAll(target, "old");
    ::chmod(target.c_str(), 0640);
    const std::string link = dir.file("link.bin");
    std::filesystem::create_symlink(target, link);
    LibReplaceFile file;
    // The target is opened through the link.
    ASSERT_TRUE(file.Open(link.c_str()));
    ASSERT_TRUE(file.Write("new"));
    ASSERT_TRUE(file.Commit());
    // The link is still a link and the target holds the new content with its 0640 mode, so the
    // replacement went to the file the link names.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadAll(target), "new");
    EXPECT_EQ(ModeOf(target), 0640u);
    EXPECT_EQ(Names(dir), (std::vector<std::string>{"link.bin", "target.bin"}));

    // A new file takes the usual mode, less the umask.
    const mode_t mask = ::umask(027);
    const std::string fresh = dir.file("fresh.bin");
    ASSERT_TRUE(file.Open(fresh.c_str()));
    ASSERT_TRUE(file.Commit());
    ::umask(mask);
    // With umask 027, a new file gets 0666 with the 027 bits cleared, which is 0640; Commit
    // without any Write creates it empty.
    EXPECT_EQ(ModeOf(fresh), 0640u);
}

TEST(LibReplaceFile, AnAbandonedFileLeavesNothing) {
    TempDir dir;
    const std::string path = dir.file("data.bin");
    WriteAll(path, "old");
    {
        LibReplaceFile file;
        ASSERT_TRUE(file.Open(path.c_str()));
        ASSERT_TRUE(file.Write("half"));
    }
    EXPECT_EQ(ReadAll(path), "old");
    EXPECT_EQ(Names(dir), std::vector<std::string>{"data.bin"});
}

// A write that the file system refused part of (here the file-size limit)
// fails the commit, even when what is still buffered flushes well: the target
// never becomes a file cut short.
TEST(LibReplaceFile, AWriteRefusedEarlierFailsTheCommit) {
    TempDir dir;
    const std::string path = dir.file("data.bin");
    WriteAll(path, "old");
    // The work runs in a child process so that the lowered file-size limit and the ignored SIGXFSZ
    // never reach the test process; exit code 10 means the open failed, 11 that the commit wrongly
    // succeeded, and 0 the expected refusal.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The signal is ignored so that going past the limit makes the write fail instead of
        // killing the child.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        // The 4096-byte soft limit is far below the 196,608 bytes written next (three times
        // 65,536).
        const rlimit small{4096, limit.rlim_max};
        LibReplaceFile file;
        if (!file.Open(path.c_str())) _exit(10);
        ::setrlimit(RLIMIT_FSIZE, &small);
        const std::string bytes(3 * 65536, 'x');
        // Whatever the stream says of this write, the commit must tell.
        (void)std::fwrite(bytes.data(), 1, bytes.size(), file.GetFile());
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // _exit leaves the child without running exit handlers or flushing stdio buffers copied
        // from the parent.
        _exit(file.Commit() ? 11 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The parent confirms that the target kept its old content and that no temporary file was
    // left.
    EXPECT_EQ(ReadAll(path), "old");
    EXPECT_EQ(Names(dir), std::vector<std::string>{"data.bin"});
}

}  // namespace
