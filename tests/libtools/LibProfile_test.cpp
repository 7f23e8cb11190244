/*
 * Exercises LibProfile, a reader and writer for INI-style files, against real files in a temporary
 * folder, checking both the values it returns and the exact bytes it leaves on disk. Each test
 * opens or constructs a profile with a numeric mode, then reads, lists or writes sections and
 * keys. An open that fails leaves the object invalid, after which reads give defaults and writes
 * fail. Files use CRLF line ends, and the expected contents after writes use them too. One test
 * switches the process locale and restores the C locale before it ends.
 */
#include "LibProfile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <string>
#include <vector>

#include "TestSupport.h"

using testsupport::ReadAll;
using testsupport::TempDir;
using testsupport::WriteAll;

namespace {

// True when the path names any existing file, which lets a test prove that an open did not create
// one.
bool Exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

TEST(LibProfile, OpenModesTable) {
    struct Case {
        bool fileExists;
        int mode;
        bool valid;
    };
    // Modes 0, 4 and 6 need the file to exist, modes 2 and 99 succeed with or without it, and the
    // other modes tried fail even on an existing file.
    const Case cases[] = {
        {true, 0, true},  {false, 0, false}, {true, 4, true},   {false, 4, false},
        {true, 6, true},  {false, 6, false}, {true, 2, true},   {false, 2, true},
        {true, 99, true}, {false, 99, true}, {true, 1, false},  {true, 3, false},
        {true, 5, false}, {true, 7, false},  {true, -1, false}, {false, 100, false},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh TempDir, so a file that one case writes or creates never makes
        // the next case's file exist.
        TempDir dir;
        const std::string path = dir.file("p.ini");
        if (c.fileExists) WriteAll(path, "[S]\r\nk=v\r\n");
        LibProfile profile;
        EXPECT_EQ(profile.Open(path.c_str(), c.mode), c.valid) << c.fileExists << " mode " << c.mode;
        EXPECT_EQ(profile.IsInvalid(), !c.valid);
        // A failed open keeps no file name, so GetFileName is empty exactly when the case is
        // invalid.
        EXPECT_EQ(profile.GetFileName(), c.valid ? path : std::string()) << c.mode;
        if (!c.valid) {
            // Reads give defaults and writes fail once an open failed.
            EXPECT_EQ(profile.ReadString("S", "k"), "");
            EXPECT_FALSE(profile.WriteString("S", "k", "x"));
        }
        // The constructor takes the same path and mode as Open and must end with the same
        // validity.
        LibProfile constructed(path.c_str(), c.mode);
        EXPECT_EQ(constructed.IsInvalid(), !c.valid);
    }
    // A null path fails even with mode 2, which needs no existing file.
    EXPECT_FALSE(LibProfile().Open(nullptr, 2));
}

TEST(LibProfile, MayBeCreatedCreatesNothingUntilTheFirstWrite) {
    TempDir dir;
    const std::string path = dir.file("new.ini");
    LibProfile profile(path.c_str(), LibProfile::MODE_CREATE);
    ASSERT_FALSE(profile.IsInvalid());
    // Opening with MODE_CREATE leaves the disk untouched; the file appears only with the first
    // write and holds just that section and key.
    EXPECT_FALSE(Exists(path));
    EXPECT_TRUE(profile.WriteString("S", "k", "v"));
    EXPECT_EQ(ReadAll(path), "[S]\r\nk=v\r\n");
}

TEST(LibProfile, EraseFirstRemovesEverySectionEvenWithBlanksInNames) {
    TempDir dir;
    const std::string missing = dir.file("missing.ini");
    // Mode 99 on a missing file still opens and keeps the name, but creates nothing.
    EXPECT_TRUE(LibProfile(missing.c_str(), 99).GetFileName() == missing);
    EXPECT_FALSE(Exists(missing));

    const std::string path = dir.file("erase.ini");
    WriteAll(path, "; head\r\n[ALPHA]\r\na=1\r\n[BETA GAMMA]\r\nb=2\r\n[alpha]\r\nc=3\r\n");
    LibProfile profile(path.c_str(), 99);
    ASSERT_FALSE(profile.IsInvalid());
    // With mode 99, every section is removed at open, including the lowercase one and the one
    // whose name holds a blank, while the comment line before the first header stays.
    EXPECT_EQ(ReadAll(path), "; head\r\n");
    EXPECT_TRUE(profile.ReadSectionNames());
    // ReadSectionNames still reports success when there are no sections, with a count of zero.
    EXPECT_EQ(profile.GetSectionCount(), 0);
    EXPECT_TRUE(profile.WriteString("NEW", "k", "v"));
    // A new section is appended after the kept head line.
    EXPECT_EQ(ReadAll(path), "; head\r\n[NEW]\r\nk=v\r\n");
}

TEST(LibProfile, EraseFirstFailsOnAReadOnlyFile) {
    if (testsupport::RunningAsRoot()) GTEST_SKIP() << "root writes read-only files; the refusal cannot be seen";
    TempDir dir;
    const std::string path = dir.file("ro.ini");
    WriteAll(path, "[S]\r\nk=v\r\n");
    ::chmod(path.c_str(), 0444);
    LibProfile profile;
    EXPECT_FALSE(profile.Open(path.c_str(), 99));
    EXPECT_EQ(profile.GetFileName(), "");
    // Modes 6 and 2 also fail on the read-only file while mode 4 opens it, and the closing check
    // proves none of the attempts changed the file.
    EXPECT_FALSE(LibProfile(path.c_str(), 6).GetFileName() == path);
    EXPECT_FALSE(LibProfile(path.c_str(), 2).GetFileName() == path);
    EXPECT_TRUE(LibProfile(path.c_str(), 4).GetFileName() == path);
    EXPECT_EQ(ReadAll(path), "[S]\r\nk=v\r\n");
}

TEST(LibProfile, ReadsTable) {
    TempDir dir;
    const std::string path = dir.file("r.ini");
    const std::string thousand(1000, 'q');
    // The "int" value has a blank after the equals sign, and the expected text shows that the
    // blank is dropped.
    WriteAll(path, "[S]\r\nempty=\r\nint= 42abc\r\nneg=-7\r\nfloat=2.5\r\nword=hello\r\nlong=" + thousand +
                       "\r\n[Keyless]\r\n; nothing\r\n");
    LibProfile p(path.c_str(), 4);
    struct Case {
        const char* key;
        int exists;
        const char* text;
        int asInt;
        double asDouble;
    };
    // KeyExists returns the value's length (5 for "42abc", 2 for "-7"), so an empty value counts
    // as absent; ReadInt stops at the first non-digit, taking 42 from "42abc" and 2 from "2.5",
    // and gives 0 for "hello".
    const Case cases[] = {
        {"empty", 0, "", 0, 0.0},    {"int", 5, "42abc", 42, 42.0}, {"neg", 2, "-7", -7, -7.0},
        {"float", 3, "2.5", 2, 2.5}, {"word", 5, "hello", 0, 0.0},  {"missing", 0, "", 0, 0.0},
    };
    for (const Case& c : cases) {
        // Section "s" finds section "S", so section names match without regard to case.
        EXPECT_EQ(p.KeyExists("s", c.key), c.exists) << c.key;
        EXPECT_EQ(p.ReadString("S", c.key), c.text) << c.key;
        EXPECT_EQ(p.ReadInt("S", c.key), c.asInt) << c.key;
        EXPECT_DOUBLE_EQ(p.ReadDouble("S", c.key), c.asDouble) << c.key;
        EXPECT_FLOAT_EQ(p.ReadFloat("S", c.key), static_cast<float>(c.asDouble)) << c.key;
        // These sentinels show whether a TryRead call wrote its output: a missing or empty key
        // must leave them as they are.
        std::string s = "untouched";
        int i = -99;
        float f = -9.f;
        double d = -9.0;
        const bool present = c.exists != 0;
        EXPECT_EQ(p.TryReadString("S", c.key, s), present) << c.key;
        EXPECT_EQ(p.TryReadInt("S", c.key, &i), present) << c.key;
        EXPECT_EQ(p.TryReadFloat("S", c.key, &f), present) << c.key;
        EXPECT_EQ(p.TryReadDouble("S", c.key, &d), present) << c.key;
        EXPECT_EQ(s, present ? std::string(c.text) : "untouched") << c.key;
        EXPECT_EQ(i, present ? c.asInt : -99) << c.key;
        EXPECT_DOUBLE_EQ(d, present ? c.asDouble : -9.0) << c.key;
    }
    // KeyExists caps the length it reports at 255 for the 1000-character value, while both string
    // reads return the whole text.
    EXPECT_EQ(p.KeyExists("S", "long"), 255);
    EXPECT_EQ(p.ReadString("S", "long"), thousand);
    std::string whole;
    EXPECT_TRUE(p.TryReadString("S", "long", whole));
    EXPECT_EQ(whole, thousand);
    // With a null key, KeyExists is nonzero only for a section that has keys; a keyless or missing
    // section gives 0.
    EXPECT_NE(p.KeyExists("S", nullptr), 0);
    EXPECT_EQ(p.KeyExists("Keyless", nullptr), 0);
    EXPECT_EQ(p.KeyExists("Nowhere", nullptr), 0);
}

TEST(LibProfile, NameListsAreCutAtBlanks) {
    TempDir dir;
    const std::string path = dir.file("n.ini");
    WriteAll(path, "[ALPHA]\r\nfirst key=1\r\nsecond=2\r\n[BETA GAMMA]\r\n[Empty]\r\n");
    LibProfile p(path.c_str(), 0);
    EXPECT_TRUE(p.ReadSectionNames());
    // "BETA GAMMA" counts as two sections and "first key" as two keys, so four section names and
    // three key names come back, in file order.
    ASSERT_EQ(p.GetSectionCount(), 4);
    const std::vector<std::string> sections{"ALPHA", "BETA", "GAMMA", "Empty"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(p.GetSectionName(i), sections[static_cast<size_t>(i)]);
    // ReadKeyNames finds "ALPHA" when asked for "alpha".
    EXPECT_TRUE(p.ReadKeyNames("alpha"));
    ASSERT_EQ(p.GetKeyCount(), 3);
    EXPECT_EQ(p.GetKeyName(0), "first");
    EXPECT_EQ(p.GetKeyName(1), "key");
    EXPECT_EQ(p.GetKeyName(2), "second");
    // A section with no keys makes ReadKeyNames return false and resets the key count to 0, the
    // same as a missing section.
    EXPECT_FALSE(p.ReadKeyNames("Empty"));
    EXPECT_EQ(p.GetKeyCount(), 0);
    EXPECT_FALSE(p.ReadKeyNames("Missing"));
}

TEST(LibProfile, WritesAndTypedWritesUnderAFrenchLocale) {
    // The locale is tried under three common names; whether any of them exists decides only how
    // the test is reported at the end.
    const bool french = std::setlocale(LC_ALL, "fr_FR.UTF-8") || std::setlocale(LC_ALL, "fr_FR.utf8") ||
                        std::setlocale(LC_ALL, "fr_FR");
    TempDir dir;
    const std::string path = dir.file("w.ini");
    // Mode 2 on a missing file, so every write below starts from nothing.
    LibProfile p(path.c_str(), 2);
    EXPECT_TRUE(p.WriteInt("N", "i", -12));
    EXPECT_TRUE(p.WriteFloat("N", "f", 1.5f));
    EXPECT_TRUE(p.WriteDouble("N", "d", 0.1));
    EXPECT_TRUE(p.WriteString("N", "gone", "x"));
    // A null value deletes the key, and a null key with a null value deletes the whole section,
    // which is why only [N] remains.
    EXPECT_TRUE(p.WriteString("N", "gone", nullptr));
    EXPECT_TRUE(p.WriteString("Old", "k", "v"));
    EXPECT_TRUE(p.WriteString("Old", nullptr, nullptr));
    // Floating values are written with six decimals and a dot, even where the French locale would
    // use a comma.
    EXPECT_EQ(ReadAll(path), "[N]\r\ni=-12\r\nf=1.500000\r\nd=0.100000\r\n");
    EXPECT_DOUBLE_EQ(p.ReadDouble("N", "d"), 0.1);
    EXPECT_FLOAT_EQ(p.ReadFloat("N", "f"), 1.5f);
    // A value holding a line break is refused.
    EXPECT_FALSE(p.WriteString("N", "k", "two\r\nlines"));
    // The C locale is restored before the possible skip, so later tests never run under French;
    // the checks above count either way.
    std::setlocale(LC_ALL, "C");
    if (!french) GTEST_SKIP() << "no French locale installed; checked in the C locale only";
}

}  // namespace
