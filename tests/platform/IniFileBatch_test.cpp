/*
 * Checks IniFile::Batch and IniFile::Draft, which hold the edits to one path in memory and save
 * them together. While a batch is open, reads on the same thread see its edits, but the disk and
 * other threads do not. Commit saves once through a new file (the inode changes) and keeps what
 * another process wrote meanwhile, except where the batch made its own edit. A second batch on the
 * same path joins the first. A draft only builds bytes and never reads or writes the file. The
 * random test requires batched edits to read and save exactly as write-by-write edits do.
 */
#include "IniFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"

using platform::IniFile;
using testsupport::ReadAll;
using testsupport::TempDir;
using testsupport::WriteAll;

namespace {

// Returns 0 when stat fails. The tests compare inodes to tell whether a save replaced the file or
// left it untouched.
ino_t InodeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Runs fn in a child process (another program writing the file).
void InAnotherProcess(const std::function<bool()>& fn) {
    // The child's exit status carries fn's result, so the parent expects a whole status of 0.
    // ASSERT in this void helper only leaves the helper.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(fn() ? 0 : 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_EQ(status, 0);
}

TEST(IniFileBatch, ReadsSeeTheWritesAndTheFileIsSavedOnce) {
    TempDir dir;
    const std::string path = dir.file("b.ini");
    const std::string original = "; head\r\n[Rows]\r\nR1=one\r\n";
    WriteAll(path, original);
    const ino_t before = InodeOf(path);
    IniFile::Batch batch(path);
    // 499 writes with the batch open, none of which reach the disk before the commit.
    for (int i = 2; i <= 500; ++i)
        ASSERT_TRUE(IniFile::WriteString(path, "Rows", ("R" + std::to_string(i)).c_str(), std::to_string(i).c_str()));
    // Names match ignoring ASCII case, and the written spelling replaces the old one: the saved
    // file shows "r1=first".
    ASSERT_TRUE(IniFile::WriteString(path, "rows", "r1", "first"));
    ASSERT_TRUE(IniFile::EnsureSection(path, "Empty"));
    ASSERT_TRUE(IniFile::WriteString(path, "Other", "k", "v"));
    // A null key and value deletes section "Other", so only "Rows" and "Empty" are listed.
    ASSERT_TRUE(IniFile::WriteString(path, "Other", nullptr, nullptr));

    // This thread sees the batch; the disk and other threads do not yet.
    EXPECT_EQ(IniFile::GetString(path, "ROWS", "r250"), "250");
    EXPECT_EQ(IniFile::GetString(path, "Rows", "R1"), "first");
    // R1 plus R2 to R500 gives 500 keys.
    EXPECT_EQ(IniFile::GetKeyNames(path, "rows").size(), 500u);
    EXPECT_EQ(IniFile::GetSectionNames(path), (std::vector<std::string>{"Rows", "Empty"}));
    EXPECT_TRUE(IniFile::SectionExists(path, "empty"));
    EXPECT_EQ(ReadAll(path), original);
    EXPECT_EQ(InodeOf(path), before);
    std::string seenElsewhere = "unset";
    // A new thread is outside the batch and reads the disk, which has no R250 yet.
    std::thread([&] { seenElsewhere = IniFile::GetString(path, "Rows", "R250", "absent"); }).join();
    EXPECT_EQ(seenElsewhere, "absent");

    ASSERT_TRUE(batch.Commit());
    // One save through a new file renamed into place, hence a new inode.
    EXPECT_NE(InodeOf(path), before);  // one save: temp file renamed over
    const std::string saved = ReadAll(path);
    // 26 is the length of the expected head: the comment line and section line are kept, and the
    // key takes its new spelling.
    EXPECT_EQ(saved.substr(0, 26), "; head\r\n[Rows]\r\nr1=first\r\n");
    EXPECT_NE(saved.find("R500=500\r\n[Empty]\r\n"), std::string::npos);
    // Cleared so the next read parses the saved bytes rather than anything held in memory.
    IniFile::ClearCache();
    EXPECT_EQ(IniFile::GetString(path, "rows", "R499"), "499");

    // After the commit, writes go straight to the file again.
    ASSERT_TRUE(IniFile::WriteString(path, "Rows", "R1", "again"));
    IniFile::ClearCache();
    EXPECT_EQ(IniFile::GetString(path, "Rows", "R1"), "again");
    // Committing again after a commit has nothing to save and still succeeds.
    EXPECT_TRUE(batch.Commit());
}

TEST(IniFileBatch, RefusedTextIsRefusedAndNotKept) {
    TempDir dir;
    const std::string path = dir.file("r.ini");
    {
        IniFile::Batch batch(path);
        // Refused: a value with a line break, a section with a closing bracket, a section name
        // with a newline. None of them enters the batch.
        EXPECT_FALSE(IniFile::WriteString(path, "S", "k", "v\r\n[Injected]"));
        EXPECT_FALSE(IniFile::WriteString(path, "S]x", "k", "v"));
        EXPECT_FALSE(IniFile::EnsureSection(path, "A\nB"));
        EXPECT_TRUE(IniFile::WriteString(path, "S", "k", "v"));
        EXPECT_FALSE(IniFile::SectionExists(path, "Injected"));
    }
    // The batch was never committed by hand, yet leaving the scope saved its one accepted edit.
    EXPECT_EQ(ReadAll(path), "[S]\r\nk=v\r\n");
}

TEST(IniFileBatch, FailedSaveIsReported) {
    TempDir dir;
    struct Case {
        const char* name;
        std::string path;
    };
    const Case cases[] = {
        {"missing folder", dir.file("no/such/b.ini")},
        {"a folder in the way", dir.path().string()},
    };
    for (const Case& c : cases) {
        IniFile::Batch batch(c.path);
        // The write succeeds in memory; only Commit finds that the path cannot be saved.
        EXPECT_TRUE(IniFile::WriteString(c.path, "S", "k", "v")) << c.name;
        EXPECT_EQ(IniFile::GetString(c.path, "S", "k"), "v") << c.name;
        EXPECT_FALSE(batch.Commit()) << c.name;
        // After a failed commit the batch's edits are dropped, so reads show the default.
        EXPECT_EQ(IniFile::GetString(c.path, "S", "k", "gone"), "gone") << c.name;
    }
}

TEST(IniFileBatch, NothingWrittenSavesNothing) {
    TempDir dir;
    const std::string missing = dir.file("missing.ini");
    {
        IniFile::Batch batch(missing);
        // Deletions on a missing file change nothing, so ending the batch creates no file.
        EXPECT_TRUE(IniFile::WriteString(missing, "S", nullptr, nullptr));
        EXPECT_TRUE(IniFile::WriteString(missing, "S", "k", nullptr));
    }
    EXPECT_NE(::access(missing.c_str(), F_OK), 0);

    const std::string path = dir.file("same.ini");
    WriteAll(path, "[S]\r\nk=v\r\n");
    const ino_t before = InodeOf(path);
    {
        IniFile::Batch batch(path);
        // Rewriting a value unchanged, then adding and deleting n, leaves the same bytes. The
        // commit saves nothing and the inode stays.
        EXPECT_TRUE(IniFile::WriteString(path, "S", "k", "v"));
        EXPECT_TRUE(IniFile::WriteString(path, "S", "n", "1"));
        EXPECT_TRUE(IniFile::WriteString(path, "S", "n", nullptr));
        EXPECT_TRUE(batch.Commit());
    }
    EXPECT_EQ(InodeOf(path), before);
    EXPECT_EQ(ReadAll(path), "[S]\r\nk=v\r\n");
}

TEST(IniFileBatch, ASecondBatchOfTheFileJoinsTheFirst) {
    TempDir dir;
    const std::string path = dir.file("n.ini");
    const std::string other = dir.file("o.ini");
    IniFile::Batch outer(path);
    ASSERT_TRUE(IniFile::WriteString(path, "S", "a", "1"));
    {
        // Joins the outer batch on the same path. The batch on the other path is separate and
        // saves when this scope ends.
        IniFile::Batch inner(path);
        IniFile::Batch second(other);
        ASSERT_TRUE(IniFile::WriteString(path, "S", "b", "2"));
        ASSERT_TRUE(IniFile::WriteString(other, "T", "c", "3"));
        // The inner commit succeeds but writes nothing; the file exists only once the outer batch
        // commits.
        EXPECT_TRUE(inner.Commit());
        EXPECT_EQ(::access(path.c_str(), F_OK), -1);  // still only in memory
    }
    EXPECT_EQ(ReadAll(other), "[T]\r\nc=3\r\n");
    ASSERT_TRUE(IniFile::WriteString(path, "S", "c", "4"));
    ASSERT_TRUE(outer.Commit());
    EXPECT_EQ(ReadAll(path), "[S]\r\na=1\r\nb=2\r\nc=4\r\n");
}

// A draft builds a file's bytes for a writer that saves them itself: the
// file on disk is neither read nor written, whatever it holds.
TEST(IniFileDraft, BuildsTheBytesInMemoryFromWhatItIsGiven) {
    TempDir dir;
    const std::string path = dir.file("d.ini");
    const std::string onDisk = "; disk\r\n[Disk]\r\nk=1\r\n";
    WriteAll(path, onDisk);
    const ino_t before = InodeOf(path);
    struct Case {
        const char* name;
        std::string start;
        std::string content;
    } cases[] = {
        {"from nothing", "", "[S]\r\na=1\r\nb=2\r\n[Empty]\r\n"},
        {"from given bytes", "; kept\r\n[S]\r\nz=0\r\n", "; kept\r\n[S]\r\nz=0\r\na=1\r\nb=2\r\n[Empty]\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A draft starts from the given bytes, or from nothing. Its Content() holds the result,
        // and reads see the draft, not the disk.
        IniFile::Draft draft(path, c.start);
        ASSERT_TRUE(IniFile::WriteString(path, "S", "a", "1"));
        {
            // A batch made meanwhile joins the draft and saves nothing.
            IniFile::Batch batch(path);
            ASSERT_TRUE(IniFile::WriteString(path, "S", "b", "2"));
            EXPECT_TRUE(batch.Commit());
        }
        // Ensured in the draft, the empty section is written as a bare head at the end of
        // Content().
        ASSERT_TRUE(IniFile::EnsureSection(path, "Empty"));
        EXPECT_EQ(IniFile::GetString(path, "s", "B"), "2");
        EXPECT_FALSE(IniFile::SectionExists(path, "Disk"));
        EXPECT_EQ(draft.Content(), c.content);
        EXPECT_EQ(ReadAll(path), onDisk);
    }
    // Ended, the draft leaves the file as it was and reads see the file again.
    EXPECT_EQ(ReadAll(path), onDisk);
    EXPECT_EQ(InodeOf(path), before);
    EXPECT_EQ(IniFile::GetString(path, "Disk", "k"), "1");
    EXPECT_FALSE(IniFile::SectionExists(path, "S"));
}

// Worked result: mine, both and added keep the batch's values. theirs takes the other process's
// value because the batch did not touch it. [New] from the other process is kept. [Gone] stays
// deleted even though the other process added y to it.
TEST(IniFileBatch, AnotherProcessWriteDuringTheBatchIsKept) {
    TempDir dir;
    const std::string path = dir.file("c.ini");
    WriteAll(path, "[S]\r\nmine=0\r\ntheirs=0\r\nboth=0\r\n[Gone]\r\nx=1\r\n");
    IniFile::Batch batch(path);
    ASSERT_TRUE(IniFile::WriteString(path, "S", "mine", "ours"));
    ASSERT_TRUE(IniFile::WriteString(path, "S", "both", "ours"));
    ASSERT_TRUE(IniFile::WriteString(path, "S", "added", "ours"));
    ASSERT_TRUE(IniFile::WriteString(path, "Gone", nullptr, nullptr));
    InAnotherProcess([&] {
        return IniFile::WriteString(path, "S", "theirs", "theirs") &&
               IniFile::WriteString(path, "S", "both", "theirs") && IniFile::WriteString(path, "New", "k", "theirs") &&
               IniFile::WriteString(path, "Gone", "y", "2");
    });
    // The batch still reads its own picture of the file.
    EXPECT_EQ(IniFile::GetString(path, "S", "theirs"), "0");
    ASSERT_TRUE(batch.Commit());
    IniFile::ClearCache();
    EXPECT_EQ(ReadAll(path), "[S]\r\nmine=ours\r\ntheirs=theirs\r\nboth=ours\r\nadded=ours\r\n[New]\r\nk=theirs\r\n");
}

// A section the batch ensured is there after the commit, even when another
// program removed it meanwhile (the batch saw it, so it had nothing to add).
TEST(IniFileBatch, EnsuredSectionSurvivesAnotherWritersRemoval) {
    TempDir dir;
    const std::string path = dir.file("e.ini");
    WriteAll(path, "[Kept]\r\nx=1\r\n");
    IniFile::Batch batch(path);
    // The section already exists, so the batch records nothing to add. The commit must still leave
    // it there after the other process deletes it.
    ASSERT_TRUE(IniFile::EnsureSection(path, "Kept"));
    ASSERT_TRUE(IniFile::WriteString(path, "Other", "k", "v"));
    InAnotherProcess([&] { return IniFile::WriteString(path, "Kept", nullptr, nullptr); });
    ASSERT_TRUE(batch.Commit());
    IniFile::ClearCache();
    EXPECT_TRUE(IniFile::SectionExists(path, "Kept")) << ReadAll(path);
    EXPECT_EQ(IniFile::GetString(path, "Other", "k"), "v");
}

// Random edits, made once through a batch and once write by write, must give
// the same reads after every step and the same bytes at the end.
TEST(IniFileBatch, RandomEditsMatchSingleWrites) {
    TempDir dir;
    const std::string batched = dir.file("batched.ini");
    const std::string single = dir.file("single.ini");
    // The start text holds duplicate keys differing in case, a blank line, blanks around "=", a
    // second section named like the first, and an unterminated last line.
    const std::string start = "; top\r\n[A]\r\nk1=1\r\nK1=dup\r\n\r\n[b]\r\nk2 = 2\r\n[a]\r\nk3=hidden\r\n[C]\r\nk1=c";
    WriteAll(batched, start);
    WriteAll(single, start);
    const char* const sections[] = {"A", "a", "B", "c", "D", "e"};
    const char* const keys[] = {"k1", "K1", "k2", "k3", "K4", "k5"};
    // A fixed seed makes the same sequence of edits on every run.
    std::mt19937 random(20261212u);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    IniFile::Batch batch(batched);
    for (int step = 0; step < 250; ++step) {
        const char* section = sections[pick(6)];
        const char* key = keys[pick(6)];
        const std::string value = "v" + std::to_string(pick(3));
        // Of the ten values, 0 to 5 write a value, 6 and 7 delete a key, 8 deletes a section and 9
        // ensures one.
        const int what = pick(10);
        bool a = false, b = false;
        if (what < 6) {
            a = IniFile::WriteString(batched, section, key, value.c_str());
            b = IniFile::WriteString(single, section, key, value.c_str());
        } else if (what < 8) {
            a = IniFile::WriteString(batched, section, key, nullptr);
            b = IniFile::WriteString(single, section, key, nullptr);
        } else if (what < 9) {
            a = IniFile::WriteString(batched, section, nullptr, nullptr);
            b = IniFile::WriteString(single, section, nullptr, nullptr);
        } else {
            a = IniFile::EnsureSection(batched, section);
            b = IniFile::EnsureSection(single, section);
        }
        ASSERT_TRUE(a && b) << "step " << step;
        // After every step all section names, key lists and values of both files must match, so
        // one differing step is pinned down.
        ASSERT_EQ(IniFile::GetSectionNames(batched), IniFile::GetSectionNames(single)) << "step " << step;
        for (const char* s : sections) {
            ASSERT_EQ(IniFile::GetKeyNames(batched, s), IniFile::GetKeyNames(single, s)) << "step " << step;
            for (const char* k : keys)
                ASSERT_EQ(IniFile::GetString(batched, s, k, "-"), IniFile::GetString(single, s, k, "-"))
                    << "step " << step << " " << s << "/" << k;
        }
    }
    ASSERT_TRUE(batch.Commit());
    // The saved bytes must match those produced by the single writes byte for byte.
    EXPECT_EQ(ReadAll(batched), ReadAll(single));
}

}  // namespace
