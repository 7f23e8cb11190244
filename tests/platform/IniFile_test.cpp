/*
 * Checks IniFile from end to end: the reading rules of its dialect, how a write edits the file's
 * bytes, which text it refuses, and how a save keeps mode and links or rewrites in place. It also
 * checks the index behind look-ups and the cache of parsed files with its rules for when to look
 * at the disk again. IniFileSteadyPhase covers SteadyPhase, whose reads on one thread trust one
 * file check for an interval measured on a swappable platform clock. The last test has two
 * processes writing one file at once.
 */
#include "IniFile.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <time.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Clock.h"
#include "SpecialFiles.h"
#include "TestSupport.h"

using platform::IniFile;
using testsupport::ReadAll;
using testsupport::TempDir;
using testsupport::WriteAll;

namespace {

// Each line is read under one rule checked in DialectTable. "x=1\n" ends in LF only. The later
// [ALPHA] repeats the name [Alpha], and its keys are hidden.
const char* kDialect =
    "; a comment line\r\n"
    "stray=before any section\r\n"
    "[Alpha]\r\n"
    "Key1 = value one \r\n"
    "key1=the duplicate\r\n"
    "Empty=\r\n"
    "  Indented\t=\t tabbed\t\r\n"
    "a line without equals\r\n"
    ";commented=out\r\n"
    "[ beta ]\r\n"
    "k=v=w\r\n"
    "[BETA GAMMA]\r\n"
    "x=1\n"
    "[ALPHA]\r\n"
    "late=in the second Alpha\r\n";

// One look-up: where to look, whether the key must be found, and the value expected (empty when
// not found).
struct ReadCase {
    const char* section;
    const char* key;
    bool found;
    const char* value;
};

// A read never waits for what lies at the path: a named pipe put where a
// settings or language file was (or a link to one) reads as nothing at
// once, as a folder does, and is left as it is.
TEST(IniFileRead, WhatIsNoRegularFileReadsAsNothingAtOnce) {
    using testsupport::SpecialKind;
    // Each kind of entry that is not a regular file, placed at the path itself or behind a link to
    // it.
    for (SpecialKind kind : {SpecialKind::Fifo, SpecialKind::Folder, SpecialKind::Socket}) {
        for (bool link : {false, true}) {
            TempDir dir;
            const std::string path = dir.file("t.ini");
            ASSERT_TRUE(testsupport::MakeSpecial(path, kind, link, "[S]\r\nk=v\r\n"));
            const std::string before = testsupport::Describe(path);
            // The guard watches the entry itself, or the link's target when there is a link.
            testsupport::FifoGuard guard(link ? path + ".target" : path, std::chrono::seconds(10));
            // Cleared so no parse of an earlier file at this path could answer the reads.
            IniFile::ClearCache();
            EXPECT_EQ(IniFile::GetString(path, "S", "k", "none"), "none") << before;
            EXPECT_TRUE(IniFile::GetSectionNames(path).empty()) << before;
            // The entry must be exactly as it was described before the reads, so reading neither
            // removed nor replaced it.
            EXPECT_EQ(testsupport::Describe(path), before);
        }
    }
}

TEST(IniFileRead, DialectTable) {
    TempDir dir;
    const std::string path = dir.file("dialect.ini");
    WriteAll(path, kDialect);
    const ReadCase cases[] = {
        {"alpha", "KEY1", true, "value one"},   // case, trimming
        {"Alpha", "key1", true, "value one"},   // first duplicate wins
        {"ALPHA", "empty", true, ""},           // present, empty
        {"alpha", "indented", true, "tabbed"},  // tabs trimmed
        {"beta", "k", true, "v=w"},             // head trimmed, value keeps '='
        {"Beta Gamma", "X", true, "1"},         // LF-only line, blank in name
        {"alpha", "late", false, ""},           // second section of a name is hidden
        {"alpha", "stray", false, ""},          // keys before any section
        {"alpha", "a line without equals", false, ""},
        {"alpha", ";commented", false, ""},
        {"missing", "k", false, ""},
        {"alpha", "missing", false, ""},
    };
    for (const ReadCase& c : cases) {
        // Preset to "junk" so the missed look-ups prove ReadString empties the value.
        std::string value = "junk";
        EXPECT_EQ(IniFile::ReadString(path, c.section, c.key, value), c.found) << c.section << "/" << c.key;
        EXPECT_EQ(value, c.value) << c.section << "/" << c.key;
    }
    // Each name is listed once, as first spelled. "[ beta ]" is trimmed to "beta".
    EXPECT_EQ(IniFile::GetSectionNames(path), (std::vector<std::string>{"Alpha", "beta", "BETA GAMMA"}));
    // Keys of the first Alpha only: the duplicate "key1" is not listed again, and lines without
    // "=" or starting with ";" are no keys.
    EXPECT_EQ(IniFile::GetKeyNames(path, "ALPHA"), (std::vector<std::string>{"Key1", "Empty", "Indented"}));
    EXPECT_TRUE(IniFile::GetKeyNames(path, "nowhere").empty());
    EXPECT_EQ(IniFile::GetString(path, "alpha", "missing", "dflt"), "dflt");
}

TEST(IniFileRead, ByteOrderMarkBeforeTheFirstSection) {
    TempDir dir;
    const std::string path = dir.file("bom.ini");
    WriteAll(path, "\xEF\xBB\xBF[First]\r\nk=\xC3\xA9\r\n");
    // The three bytes before the first section are skipped on reading. The value's bytes come back
    // as they stand.
    EXPECT_EQ(IniFile::GetString(path, "First", "k"), "\xC3\xA9");
    ASSERT_TRUE(IniFile::WriteString(path, "First", "n", "1"));
    // A write keeps those leading bytes and appends the new key after the last one.
    EXPECT_EQ(ReadAll(path), "\xEF\xBB\xBF[First]\r\nk=\xC3\xA9\r\nn=1\r\n");
}

TEST(IniFileRead, MissingFileReadsAsEmpty) {
    TempDir dir;
    const std::string path = dir.file("none.ini");
    std::string value;
    // A missing file reads as an empty one and is not created.
    EXPECT_FALSE(IniFile::ReadString(path, "s", "k", value));
    EXPECT_TRUE(IniFile::GetSectionNames(path).empty());
    EXPECT_TRUE(IniFile::GetKeyNames(path, "s").empty());
    EXPECT_FALSE(IniFile::SectionExists(path, "s"));
}

struct WriteCase {
    const char* name;
    // nullopt means no file exists before the write.
    std::optional<std::string> before;  // nullopt: no file
    const char* section;
    const char* key;
    const char* value;
    std::optional<std::string> after;  // nullopt: still no file
};

// Worked example, "new key after the last key of its section": c=3 goes straight after a=1, before
// the blank line that ends [S]. Replacing takes the key's new spelling and drops the blanks around
// "=", but keeps the line's own end (LF in that case). Added lines end in CR LF.
TEST(IniFileWrite, EditsTable) {
    const WriteCase cases[] = {
        {"new file", std::nullopt, "S", "k", "v", "[S]\r\nk=v\r\n"},
        {"new key after the last key of its section", "[S]\r\na=1\r\n\r\n[T]\r\nb=2\r\n", "s", "c", "3",
         "[S]\r\na=1\r\nc=3\r\n\r\n[T]\r\nb=2\r\n"},
        {"replace keeps other bytes and the line end", "; keep  me\n[S]\na = 1\nb=2\n", "s", "A", "9",
         "; keep  me\n[S]\nA=9\nb=2\n"},
        {"replace the first duplicate only", "[S]\r\na=1\r\na=2\r\n", "S", "a", "x", "[S]\r\na=x\r\na=2\r\n"},
        {"key after an unterminated last line", "[S]\r\na=1", "S", "b", "2", "[S]\r\na=1\r\nb=2\r\n"},
        {"new section at the end", "[S]\r\na=1", "T", "x", "y", "[S]\r\na=1\r\n[T]\r\nx=y\r\n"},
        {"key in an empty section", "[S]\r\n[T]\r\n", "S", "a", "1", "[S]\r\na=1\r\n[T]\r\n"},
        {"null value deletes every duplicate", "[S]\r\na=1\r\nA=2\r\nb=3\r\n", "s", "a", nullptr, "[S]\r\nb=3\r\n"},
        {"null key deletes every section of the name", "[S]\r\na=1\r\n[T]\r\nt=1\r\n[s]\r\nb=2\r\n", "S", nullptr,
         nullptr, "[T]\r\nt=1\r\n"},
        {"deleting a missing key changes nothing", "[S]\n a=1\n", "S", "zz", nullptr, "[S]\n a=1\n"},
        {"deleting from a missing file creates nothing", std::nullopt, "S", nullptr, nullptr, std::nullopt},
        {"same value changes nothing", "[S]\r\na=1\r\n", "S", "a", "1", "[S]\r\na=1\r\n"},
        {"value of blanks only", "[S]\r\n", "S", "a", "", "[S]\r\na=\r\n"},
        {"section name with a blank", "", "BETA GAMMA", "k", "v", "[BETA GAMMA]\r\nk=v\r\n"},
    };
    // Each edit alone, and the same edit inside a batch: one set of rules.
    for (const bool batched : {false, true}) {
        for (const WriteCase& c : cases) {
            SCOPED_TRACE(batched ? "batched" : "single write");
            TempDir dir;
            const std::string path = dir.file("w.ini");
            if (c.before) WriteAll(path, *c.before);
            {
                // Made only for the batched round and destroyed at the end of this block, before
                // the file is read.
                std::optional<IniFile::Batch> batch;
                if (batched) batch.emplace(path);
                EXPECT_TRUE(IniFile::WriteString(path, c.section, c.key, c.value)) << c.name;
                if (batch) {
                    EXPECT_TRUE(batch->Commit()) << c.name;
                }
            }
            if (c.after) {
                EXPECT_EQ(ReadAll(path), *c.after) << c.name;
            } else {
                // No file must exist afterwards: deleting from a missing file creates none.
                EXPECT_NE(::access(path.c_str(), F_OK), 0) << c.name;
            }
        }
    }
}

TEST(IniFileWrite, WrittenValuesReadBack) {
    TempDir dir;
    const std::string path = dir.file("rw.ini");
    const std::string big(1000, 'x');
    // A 1000-byte value is written and read back whole.
    ASSERT_TRUE(IniFile::WriteString(path, "S", "big", big.c_str()));
    ASSERT_TRUE(IniFile::WriteString(path, "S", "spaced", "  inner  blanks  "));
    std::string value;
    ASSERT_TRUE(IniFile::ReadString(path, "s", "BIG", value));
    EXPECT_EQ(value, big);
    ASSERT_TRUE(IniFile::ReadString(path, "s", "spaced", value));
    // Blanks at both ends are trimmed on reading, and inner blanks are kept.
    EXPECT_EQ(value, "inner  blanks");
}

TEST(IniFileWrite, RefusesTextThatWouldAddLines) {
    using namespace std::string_literals;
    struct Refusal {
        std::string section, key, value;
    };
    // Refused: line breaks and NUL bytes in any part, "]" in a section, "=" in a key, an empty
    // key, and a key starting with "[" or ";". The s-suffixed literals keep the NUL inside the
    // std::string.
    const Refusal cases[] = {
        {"S", "k", "v\r\n[Injected]"},
        {"S", "k", "v\ninjected=1"},
        {"S", "k", "v\r\n"},
        {"S", "k", "before\0after"s},
        {"S", "k\nx", "v"},
        {"S", "k\0x"s, "v"},
        {"S]\r\n[T", "k", "v"},
        {"S\0T"s, "k", "v"},
        {"S", "a=b", "v"},
        {"S]x", "k", "v"},
        {"S", "", "v"},
        {"S", "[k", "v"},
        {"S", ";k", "v"},
    };
    TempDir dir;
    const std::string path = dir.file("r.ini");
    const std::string original = "[S]\r\nk=old\r\n";
    WriteAll(path, original);
    for (const Refusal& c : cases) {
        EXPECT_FALSE(IniFile::Write(path, c.section, true, c.key, true, c.value))
            << c.section << "|" << c.key << "|" << c.value;
        // Checked after each refusal, so a single refused write that touched the file is caught.
        EXPECT_EQ(ReadAll(path), original);
    }
    EXPECT_FALSE(IniFile::WriteString(path, "S", "k", "a\r\nb=c"));
    // A null section is refused as well.
    EXPECT_FALSE(IniFile::WriteString(path, nullptr, "k", "v"));
    EXPECT_EQ(ReadAll(path), original);
}

// Worked example, "value ending with CR, LF line": "end\r" is saved as "k=end\r\r\n" even though
// the other lines end in LF, since "k=end\r\n" would read back as "end".
TEST(IniFileWrite, TextHoldingALoneCarriageReturnIsWrittenAndReadBackAsItStands) {
    // A lone CR is no line end to the reader, so a value read with one must
    // save back the same; one ending the value needs a CR LF after it, or it
    // would read as the line's end.
    struct Case {
        const char* name;
        std::string before;  // the file before the write
        std::string section, key, value;
        std::string after;
    } cases[] = {
        {"inside a value", "[S]\r\nk=old\r\n", "S", "k", "a\rb", "[S]\r\nk=a\rb\r\n"},
        {"value ending with CR, LF line", "[S]\nk=old\nz=1\n", "S", "k", "end\r", "[S]\nk=end\r\r\nz=1\n"},
        {"value ending with CR, unended last line", "[S]\r\nk=old", "S", "k", "end\r", "[S]\r\nk=end\r\r\n"},
        {"value of a CR alone, new key", "[S]\r\n", "S", "k", "\r", "[S]\r\nk=\r\r\n"},
        {"in a key and a section", "", "S\rT", "k\rey", "v", "[S\rT]\r\nk\rey=v\r\n"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("cr.ini");
        WriteAll(path, c.before);
        // The same path is reused for every case, so any cached form of the previous case is
        // dropped.
        IniFile::ClearCache();
        ASSERT_TRUE(IniFile::Write(path, c.section, true, c.key, true, c.value));
        EXPECT_EQ(ReadAll(path), c.after);
        IniFile::ClearCache();
        std::string value;
        ASSERT_TRUE(IniFile::ReadString(path, c.section.c_str(), c.key.c_str(), value));
        EXPECT_EQ(value, c.value);
        // Written again as read, the file stays byte for byte.
        ASSERT_TRUE(IniFile::Write(path, c.section, true, c.key, true, value));
        // Writing the value back exactly as read must leave every byte as it is.
        EXPECT_EQ(ReadAll(path), c.after);
    }
}

TEST(IniFileWrite, ReadOnlyFileIsNotReplaced) {
    if (testsupport::RunningAsRoot()) GTEST_SKIP() << "root writes read-only files; the refusal cannot be seen";
    TempDir dir;
    const std::string path = dir.file("ro.ini");
    WriteAll(path, "[S]\r\nk=1\r\n");
    ::chmod(path.c_str(), 0444);
    // The folder is writable, yet a file without write permission is not replaced through a new
    // file. Both the edit and the section delete fail.
    EXPECT_FALSE(IniFile::WriteString(path, "S", "k", "2"));
    EXPECT_FALSE(IniFile::WriteString(path, "S", nullptr, nullptr));
    EXPECT_EQ(ReadAll(path), "[S]\r\nk=1\r\n");
}

TEST(IniFileWrite, WritableFileInAClosedFolderIsRewrittenInPlace) {
    if (testsupport::RunningAsRoot())
        GTEST_SKIP() << "root creates files in read-only folders; the case cannot be made";
    TempDir dir;
    const std::string folder = dir.file("closed");
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    const std::string path = folder + "/f.ini";
    WriteAll(path, "[S]\r\nk=1\r\n");
    ::chmod(folder.c_str(), 0555);
    // The folder is closed, so no new file can be made beside this one. The edit rewrites the
    // writable file in place instead.
    EXPECT_TRUE(IniFile::WriteString(path, "S", "k", "2"));
    EXPECT_EQ(ReadAll(path), "[S]\r\nk=2\r\n");
    // A file that does not exist cannot be created in the closed folder.
    EXPECT_FALSE(IniFile::WriteString(folder + "/new.ini", "S", "k", "v"));
    ::chmod(folder.c_str(), 0755);
}

TEST(IniFileWrite, AFolderIsNoIniFile) {
    TempDir dir;
    std::string value;
    // A folder path is refused for writing and reads as nothing. An empty path is refused too.
    EXPECT_FALSE(IniFile::WriteString(dir.path().string(), "S", "k", "v"));
    EXPECT_FALSE(IniFile::ReadString(dir.path().string(), "S", "k", value));
    EXPECT_FALSE(IniFile::WriteString("", "S", "k", "v"));
}

TEST(IniFileWrite, SaveKeepsModeAndLeavesNoTempFile) {
    TempDir dir;
    const std::string path = dir.file("m.ini");
    WriteAll(path, "[S]\r\n");
    ::chmod(path.c_str(), 0640);
    ASSERT_TRUE(IniFile::WriteString(path, "S", "k", "v"));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The saved file keeps mode 0640 instead of taking the mode of a freshly made file.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    int entries = 0;
    for (auto& e : std::filesystem::directory_iterator(dir.path())) {
        (void)e;
        ++entries;
    }
    // Only the ini file is left in the folder, so no temporary file remains after the save.
    EXPECT_EQ(entries, 1);
}

TEST(IniFileWrite, WritesThroughASymlinkKeepTheLink) {
    TempDir dir;
    const std::string target = dir.file("real.ini");
    const std::string link = dir.file("link.ini");
    WriteAll(target, "[S]\r\n");
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    ASSERT_TRUE(IniFile::WriteString(link, "S", "k", "v"));
    struct stat st {};
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    // The link stays a link, and the new bytes go to its target.
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(ReadAll(target), "[S]\r\nk=v\r\n");
    EXPECT_EQ(IniFile::GetString(link, "S", "k"), "v");
}

TEST(IniFileWrite, EnsureSectionAddsOnlyAHead) {
    TempDir dir;
    const std::string path = dir.file("e.ini");
    WriteAll(path, "[A]\r\nk=1");
    ASSERT_TRUE(IniFile::EnsureSection(path, "B"));
    ASSERT_TRUE(IniFile::EnsureSection(path, "b"));
    // "b" matches "B" ignoring case, so the second call adds nothing. The unterminated "k=1" gets
    // CR LF before the new head.
    EXPECT_EQ(ReadAll(path), "[A]\r\nk=1\r\n[B]\r\n");
}

// One step: an optional write, then the section names, the keys of "s" and the chosen values it
// must leave. The value "-" stands for not found.
struct IndexStep {
    const char* name;
    const char* section;  // the write (nullptr: no write in this step)
    const char* key;
    const char* value;
    std::vector<std::string> sections;                       // GetSectionNames afterwards
    std::vector<std::string> keysOfS;                        // GetKeyNames(path, "s") afterwards
    std::vector<std::pair<std::string, std::string>> reads;  // "section/key" -> value ("-" missing)
};

TEST(IniFileIndex, EditsKeepLookUpsRight) {
    TempDir dir;
    const std::string path = dir.file("index.ini");
    WriteAll(path,
             "[S]\r\na=1\r\nA=2\r\nb=3\r\n; tail comment\r\n\r\n"
             "[T]\r\nt=1\r\n"
             "[s]\r\nc=4\r\n");
    // Worked example: [S] and the hidden second [s] are both deleted by the null-key step, taking
    // the comment and blank line with them. The later write of c=7 makes a new [S] after [T]. The
    // final bytes are "[T] t=1 x=8" followed by "[S] c=7".
    const IndexStep steps[] = {
        {"as read", nullptr, nullptr, nullptr, {"S", "T"}, {"a", "b"}, {{"s/A", "1"}, {"S/c", "-"}, {"t/T", "1"}}},
        {"replace the first duplicate", "s", "A", "9", {"S", "T"}, {"A", "b"}, {{"S/a", "9"}, {"S/b", "3"}}},
        {"delete every duplicate", "S", "a", nullptr, {"S", "T"}, {"b"}, {{"S/a", "-"}, {"S/b", "3"}}},
        {"a key added after the last key", "S", "New", "5", {"S", "T"}, {"b", "New"}, {{"s/new", "5"}, {"s/b", "3"}}},
        {"another one keeps the first", "S", "z", "6", {"S", "T"}, {"b", "New", "z"}, {{"s/NEW", "5"}, {"S/Z", "6"}}},
        {"delete a key before others", "S", "b", nullptr, {"S", "T"}, {"New", "z"}, {{"s/new", "5"}, {"s/z", "6"}}},
        {"delete every section of the name",
         "s",
         nullptr,
         nullptr,
         {"T"},
         {},
         {{"S/new", "-"}, {"S/c", "-"}, {"T/t", "1"}}},
        {"a new section after the deletion", "S", "c", "7", {"T", "S"}, {"c"}, {{"s/c", "7"}, {"T/t", "1"}}},
        {"the second section then found", "t", "x", "8", {"T", "S"}, {"c"}, {{"T/X", "8"}, {"T/t", "1"}}},
    };
    for (const bool batched : {false, true}) {
        SCOPED_TRACE(batched ? "batched" : "single writes");
        // Each round starts from an empty cache. The file is put back to the original at the
        // round's end.
        IniFile::ClearCache();
        const std::string original = ReadAll(path);
        // Lives to the end of the round's body, after the commit below.
        std::optional<IniFile::Batch> batch;
        if (batched) batch.emplace(path);
        for (const IndexStep& step : steps) {
            SCOPED_TRACE(step.name);
            if (step.section) {
                ASSERT_TRUE(IniFile::WriteString(path, step.section, step.key, step.value));
            }
            EXPECT_EQ(IniFile::GetSectionNames(path), step.sections);
            EXPECT_EQ(IniFile::GetKeyNames(path, "s"), step.keysOfS);
            for (const auto& [where, expected] : step.reads) {
                const size_t slash = where.find('/');
                std::string value;
                const bool found =
                    IniFile::ReadString(path, where.substr(0, slash).c_str(), where.substr(slash + 1).c_str(), value);
                EXPECT_EQ(found ? value : "-", expected) << where;
            }
        }
        if (batch) {
            const std::string batchedBytes = ReadAll(path);
            ASSERT_TRUE(batch->Commit());
            // Bytes read just before the commit must still be the original: nothing was saved
            // early.
            EXPECT_EQ(batchedBytes, original);  // nothing written before the commit
        }
        EXPECT_EQ(ReadAll(path), "[T]\r\nt=1\r\nx=8\r\n[S]\r\nc=7\r\n");
        WriteAll(path, original);
    }
}

TEST(IniFileIndex, LargeSectionFirstSpellingWinsAndCaseIsAsciiOnly) {
    TempDir dir;
    const std::string path = dir.file("large.ini");
    std::string content = "[Big]\r\n";
    for (int i = 0; i < 3000; ++i) content += "Key" + std::to_string(i) + "=first" + std::to_string(i) + "\r\n";
    // The second run of keys repeats every name in upper case. Names keep the first spelling and
    // look-ups give the first values.
    for (int i = 0; i < 3000; ++i) content += "KEY" + std::to_string(i) + "=second\r\n";
    // Only ASCII letters fold: these two are different names.
    content += "[\xC3\x89t\xC3\xA9]\r\n\xC3\x89=upper\r\n\xC3\xA9=lower\r\n";
    WriteAll(path, content);
    const std::vector<std::string> names = IniFile::GetKeyNames(path, "big");
    ASSERT_EQ(names.size(), 3000u);
    for (int i : {0, 1, 1234, 2999}) {
        EXPECT_EQ(names[static_cast<size_t>(i)], "Key" + std::to_string(i));
        EXPECT_EQ(IniFile::GetString(path, "BIG", ("kEy" + std::to_string(i)).c_str()), "first" + std::to_string(i));
    }
    EXPECT_EQ(IniFile::GetString(path, "\xC3\x89T\xC3\xA9", "\xC3\x89"), "upper");
    EXPECT_EQ(IniFile::GetString(path, "\xC3\x89T\xC3\xA9", "\xC3\xA9"), "lower");
    // A section name that differs only in those bytes is not found.
    EXPECT_FALSE(IniFile::SectionExists(path, "\xC3\xA9t\xC3\xA9"));
    EXPECT_EQ(IniFile::GetKeyNames(path, "\xC3\x89t\xC3\xA9"), (std::vector<std::string>{"\xC3\x89", "\xC3\xA9"}));
}

TEST(IniFileCache, InPlaceRewritesRightAfterAReadAreSeen) {
    // Another program rewriting the file in place with the same size, right
    // after each read: file times may not move, the bytes do.
    TempDir dir;
    const std::string path = dir.file("fresh.ini");
    // Each value has three digits, so every rewrite keeps the size. Both reads must see it, the
    // second coming straight after the first.
    for (int i = 0; i < 30; ++i) {
        const std::string value = std::to_string(100 + i);
        WriteAll(path, "[S]\r\nk=" + value + "\r\n");
        ASSERT_EQ(IniFile::GetString(path, "S", "k"), value) << i;
        ASSERT_EQ(IniFile::GetString(path, "S", "k"), value) << i;
    }
}

TEST(IniFileCache, ASettledFileIsTrustedOnItsTimes) {
    TempDir dir;
    const std::string path = dir.file("settled.ini");
    WriteAll(path, "[S]\r\nk=old\r\n");
    // An mtime well before the read: a later real write must move it.
    struct timespec stamp[2];
    ASSERT_EQ(::clock_gettime(CLOCK_REALTIME, &stamp[0]), 0);
    // One second back, at half past, puts the mtime well before the read, so any later real write
    // gives a different mtime.
    stamp[0].tv_sec -= 1;
    stamp[0].tv_nsec = 500000000;
    stamp[1] = stamp[0];
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), stamp, 0), 0);
    IniFile::ClearCache();
    ASSERT_EQ(IniFile::GetString(path, "S", "k"), "old");
    // A same-size rewrite forging the old mtime, which no real write does: its
    // bytes are no longer compared, which is what keeps look-ups cheap.
    WriteAll(path, "[S]\r\nk=new\r\n");
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), stamp, 0), 0);
    // The forged rewrite is not seen, which shows the cached form is trusted on size and mtime
    // alone for a settled file.
    EXPECT_EQ(IniFile::GetString(path, "S", "k"), "old");
    // A real write moves the mtime and is seen.
    WriteAll(path, "[S]\r\nk=two\r\n");
    // WriteAll sets the mtime to now, different from the forged stamp, so the new bytes are read.
    EXPECT_EQ(IniFile::GetString(path, "S", "k"), "two");
}

TEST(IniFileCache, ManyReadsParseOnce) {
    TempDir dir;
    const std::string path = dir.file("c.ini");
    std::string content = "[S]\r\n";
    for (int i = 0; i < 50; ++i) content += "k" + std::to_string(i) + "=" + std::to_string(i) + "\r\n";
    WriteAll(path, content);
    // An old file: its cached form is trusted on (size, mtime) alone.
    struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    IniFile::ClearCache();
    const unsigned long before = IniFile::ParseCount();
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(IniFile::GetString(path, "S", ("k" + std::to_string(i)).c_str()), std::to_string(i));
    // Fifty look-ups cost a single parse.
    EXPECT_EQ(IniFile::ParseCount() - before, 1u);
}

TEST(IniFileCache, ReaderSeesChangesOfAnotherProcess) {
    TempDir dir;
    const std::string path = dir.file("x.ini");
    ASSERT_TRUE(IniFile::WriteString(path, "S", "k", "one"));
    ASSERT_EQ(IniFile::GetString(path, "S", "k"), "one");
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child writes through its own copy of the process, as another program would.
    if (child == 0) _exit(IniFile::WriteString(path, "S", "k", "two") ? 0 : 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(IniFile::GetString(path, "S", "k"), "two");
    // Another program rewriting in place with the same size within one step
    // of the file-time clock: size and mtime stay as they were.
    struct timespec stamp[2];
    ASSERT_EQ(::clock_gettime(CLOCK_REALTIME, &stamp[0]), 0);
    // Access and modification times both set to now, so size and mtime match those of the write
    // just before.
    stamp[1] = stamp[0];
    WriteAll(path, "[S]\r\nk=six\r\n");
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), stamp, 0), 0);
    ASSERT_EQ(IniFile::GetString(path, "S", "k"), "six");
    // The premise is a rewrite within one step (100 ms) of the file-time
    // clock. On a machine so busy that the read above came later than that,
    // the stamp no longer stands for such a rewrite: nothing can be judged.
    struct timespec read {};
    ASSERT_EQ(::clock_gettime(CLOCK_REALTIME, &read), 0);
    // Nanoseconds between the stamp and this check. For example, 0.08 s later gives 80000000,
    // which is under the 100000000 limit, so the test goes on.
    const long long lateNs = (read.tv_sec - stamp[0].tv_sec) * 1000000000LL + (read.tv_nsec - stamp[0].tv_nsec);
    if (lateNs >= 100000000LL)
        GTEST_SKIP() << "the machine took " << lateNs / 1000000 << " ms to read the file back; cannot judge";
    WriteAll(path, "[S]\r\nk=ten\r\n");
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), stamp, 0), 0);
    // Same size, same forged stamp, still recent: the bytes are compared and "ten" is seen.
    EXPECT_EQ(IniFile::GetString(path, "S", "k"), "ten");
}

// A phase's interval runs on the platform clock: a fake one moves only when
// the test says, so what a phase trusts does not depend on the machine's speed.
class IniFileSteadyPhase : public ::testing::Test {
protected:
    void SetUp() override {
        // SetClock returns the clock it replaces, and TearDown puts that clock back. ClearCache
        // keeps earlier checks from carrying into the test.
        m_previous = platform::SetClock(&clock);
        IniFile::ClearCache();
    }
    void TearDown() override { platform::SetClock(m_previous); }

    // Another program saving the file.
    static void WriteFromAnotherProcess(const std::string& path, const char* value) {
        // Forks so the write comes from another process. ASSERT inside this static helper only
        // leaves the helper.
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) _exit(IniFile::WriteString(path, "S", "k", value) ? 0 : 1);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_EQ(status, 0);
    }

    // The interval a phase trusts one check for, advanced on the fake clock by hand.
    static constexpr long long kInterval = IniFile::SteadyPhase::DEFAULT_INTERVAL_NS;
    platform::FakeClock clock;
    TempDir dir;

private:
    platform::Clock* m_previous = nullptr;
};

TEST_F(IniFileSteadyPhase, ReadsAskTheFileSystemOncePerIntervalOnTheirThreadOnly) {
    const std::string path = dir.file("strings.ini");
    std::string content;
    for (const char* section : {"USUAL", "SCRIPT", "EXPERIMENT"}) {
        content += std::string("[") + section + "]\r\n";
        for (int i = 0; i < 20; ++i) content += "IDS_" + std::to_string(i) + "=" + section + std::to_string(i) + "\r\n";
    }
    WriteAll(path, content);
    // Every kind of read, found and not found, as a trial makes them.
    unsigned long reads = 0;
    // Each call makes 45 reads: 20 found and 20 missed key reads, then five other look-ups,
    // counted in reads.
    auto readAll = [&] {
        for (int i = 0; i < 20; ++i) {
            const std::string key = "IDS_" + std::to_string(i);
            ASSERT_EQ(IniFile::GetString(path, "SCRIPT", key.c_str()), "SCRIPT" + std::to_string(i));
            std::string value;
            ASSERT_FALSE(IniFile::ReadString(path, "USUAL", ("missing" + key).c_str(), value));
            reads += 2;
        }
        ASSERT_EQ(IniFile::GetSectionNames(path).size(), 3u);
        ASSERT_EQ(IniFile::GetKeyNames(path, "USUAL").size(), 20u);
        ASSERT_FALSE(IniFile::SectionExists(path, "NONE"));
        // A profile opened for reading, as each key read opens it.
        ASSERT_TRUE(IniFile::Readable(path));
        ASSERT_TRUE(IniFile::Readable(path, true));
        reads += 5;
    };
    auto checksOf = [&](auto&& work) {
        const unsigned long before = IniFile::CheckCount();
        work();
        return IniFile::CheckCount() - before;
    };

    // Outside a phase, every read asks.
    reads = 0;
    // Outside a phase, every read checks the file once, so the checks equal the 45 reads.
    EXPECT_EQ(checksOf(readAll), reads);
    {
        IniFile::SteadyPhase phase;
        unsigned long checks = checksOf([&] {
            for (int round = 0; round < 50; ++round) readAll();
        });
        // The 2250 reads of 50 rounds together cost one check.
        EXPECT_EQ(checks, 1u) << "the phase's first read checks the file, later ones trust that check";
        clock.Advance(kInterval - 1);
        // One nanosecond short of the interval, the earlier check is still trusted.
        EXPECT_EQ(checksOf(readAll), 0u);
        clock.Advance(1);
        EXPECT_EQ(checksOf(readAll), 1u) << "one interval after the check";
        // Another thread of the process, outside any phase, asks at each read.
        reads = 0;
        // The other thread has no phase of its own, so each of its reads checks the file.
        checks = checksOf([&] { std::thread([&] { readAll(); }).join(); });
        EXPECT_EQ(checks, reads);
        // A phase inside the phase checks again at its first read; the outer
        // one holds again when it ends.
        EXPECT_EQ(checksOf([&] {
                      IniFile::SteadyPhase inner;
                      readAll();
                      readAll();
                  }),
                  1u);
        // Once the inner phase ends, the outer one's check is trusted again and nothing is
        // checked.
        EXPECT_EQ(checksOf(readAll), 0u);
        // A file that is not there is asked about each time.
        EXPECT_EQ(checksOf([&] {
                      // A missing file is never trusted, so each of the two reads checks.
                      EXPECT_FALSE(IniFile::Readable(dir.file("none.ini"), true));
                      EXPECT_FALSE(IniFile::Readable(dir.file("none.ini"), true));
                  }),
                  2u);
    }
    reads = 0;
    EXPECT_EQ(checksOf(readAll), reads) << "after the phase every read asks again";
}

TEST_F(IniFileSteadyPhase, AnotherProgramsChangeIsSeenAtThePhasesFirstReadThenWithinAnInterval) {
    const std::string path = dir.file("script.ini");
    ASSERT_TRUE(IniFile::WriteString(path, "S", "k", "one"));
    ASSERT_EQ(IniFile::GetString(path, "S", "k"), "one");
    WriteFromAnotherProcess(path, "two");
    {
        IniFile::SteadyPhase phase;
        // The first read of the phase checks, so the change made just before is seen.
        EXPECT_EQ(IniFile::GetString(path, "S", "k"), "two") << "changed before the phase began";
        WriteFromAnotherProcess(path, "three");
        // Within the interval the file is taken as it was found.
        clock.Advance(kInterval - 1);
        // Within the interval the check made at the first read is trusted, and the newer write is
        // not seen.
        EXPECT_EQ(IniFile::GetString(path, "S", "k"), "two");
        clock.Advance(1);
        EXPECT_EQ(IniFile::GetString(path, "S", "k"), "three");
        // Rewritten in place with the same size and file time: the check
        // after the interval compares the bytes, as a read outside does.
        struct timespec stamp[2];
        ASSERT_EQ(::clock_gettime(CLOCK_REALTIME, &stamp[0]), 0);
        stamp[1] = stamp[0];
        // Stamps the current "three" file with a time of now. The read after the next interval
        // takes in that size and stamp.
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), stamp, 0), 0);
        clock.Advance(kInterval);
        ASSERT_EQ(IniFile::GetString(path, "S", "k"), "three");
        WriteAll(path, "[S]\r\nk=seven\r\n");
        // "k=seven" has the same length as "k=three". With the stamp forged back, only the byte
        // comparison after the interval reveals the change.
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), stamp, 0), 0);
        clock.Advance(kInterval);
        EXPECT_EQ(IniFile::GetString(path, "S", "k"), "seven");
    }
    WriteFromAnotherProcess(path, "four");
    // After the phase, reads check at once.
    EXPECT_EQ(IniFile::GetString(path, "S", "k"), "four") << "after the phase, at the next read";
}

TEST_F(IniFileSteadyPhase, OurOwnWritesAreSeenAtOnce) {
    const std::string path = dir.file("own.ini");
    const std::string link = dir.file("link.ini");
    ASSERT_TRUE(IniFile::WriteString(path, "S", "k", "start"));
    ASSERT_EQ(::symlink(path.c_str(), link.c_str()), 0);
    struct Case {
        const char* name;
        std::string writePath;
        bool otherThread;
        bool batch;
    };
    // Writes by the same path, by a link to it, by a path with "." in it, from another thread and
    // through a batch must all be seen at once.
    const Case cases[] = {
        {"the same path", path, false, false},
        {"through a link", link, false, false},
        {"another spelling of the path", (dir.path() / "." / "own.ini").string(), false, false},
        {"from another thread", path, true, false},
        {"a batch", path, false, true},
    };
    IniFile::SteadyPhase phase;
    std::string previous = "start";
    int serial = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both names read within the phase: each has a check it could trust.
        ASSERT_EQ(IniFile::GetString(path, "S", "k"), previous);
        ASSERT_EQ(IniFile::GetString(link, "S", "k"), previous);
        const std::string value = "value" + std::to_string(++serial);
        auto write = [&] {
            if (c.batch) {
                IniFile::Batch batch(c.writePath);
                ASSERT_TRUE(IniFile::WriteString(c.writePath, "S", "other", value.c_str()));
                ASSERT_TRUE(IniFile::WriteString(c.writePath, "S", "k", value.c_str()));
                ASSERT_TRUE(batch.Commit());
            } else {
                ASSERT_TRUE(IniFile::WriteString(c.writePath, "S", "k", value.c_str()));
            }
        };
        if (c.otherThread)
            std::thread(write).join();
        else
            write();
        // The clock has not moved: no interval has passed.
        EXPECT_EQ(IniFile::GetString(path, "S", "k"), value);
        // Read through the link, the written value is seen as well.
        EXPECT_EQ(IniFile::GetString(link, "S", "k"), value);
        previous = value;
    }
}

TEST(IniFileConcurrency, TwoProcessesLoseNoUpdate) {
    TempDir dir;
    const std::string path = dir.file("shared.ini");
    constexpr int kPerProcess = 40;
    std::vector<pid_t> children;
    for (int p = 0; p < 2; ++p) {
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // Each child writes 40 keys to a shared section and 40 to its own, with every write saved
        // on its own.
        if (child == 0) {
            bool ok = true;
            for (int i = 0; i < kPerProcess; ++i) {
                std::string key = "p" + std::to_string(p) + "_" + std::to_string(i);
                ok = IniFile::WriteString(path, "Shared", key.c_str(), std::to_string(i).c_str()) && ok;
                ok = IniFile::WriteString(path, p == 0 ? "Zero" : "One", key.c_str(), "x") && ok;
            }
            _exit(ok ? 0 : 1);
        }
        children.push_back(child);
    }
    for (pid_t c : children) {
        int status = 0;
        ::waitpid(c, &status, 0);
        EXPECT_EQ(status, 0);
    }
    // 80 shared keys and 40 in each own section mean neither process's save wiped out a key the
    // other had written.
    EXPECT_EQ(IniFile::GetKeyNames(path, "Shared").size(), 2u * kPerProcess);
    EXPECT_EQ(IniFile::GetKeyNames(path, "Zero").size(), size_t(kPerProcess));
    EXPECT_EQ(IniFile::GetKeyNames(path, "One").size(), size_t(kPerProcess));
}

}  // namespace
