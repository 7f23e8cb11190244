/*
 * Tests the reading and saving of the lab's scg file: how a subject value is cut into bracketed
 * fields, how subjects and scripts are read, and how Save rewrites the SUBJECTS and SCRIPTS
 * sections. Each test writes its input into its own TempDir and calls ScgFile directly. Round-trip
 * checks save a list and compare it with what ReadSubjects and ReadScripts return. The failure
 * tests check that a refused save leaves the old file exactly as it was.
 */
#include "ScgFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "IniFile.h"
#include "SConfigTestSupport.h"
#include "TestSupport.h"

namespace {

using Fields = std::vector<std::string>;

// Builds an expected subject through Set, so expected records are filled the same way as the
// tests' other subjects.
STRUCTSUBJECT Subject(const char* code, const char* group, const char* first, const char* last, const char* info) {
    STRUCTSUBJECT s;
    s.Set(code, group, first, last, info);
    return s;
}

class ScgFileTest : public ::testing::Test {
protected:
    // Clears the INI cache before each test, so no test sees content cached by an earlier one.
    void SetUp() override { platform::IniFile::ClearCache(); }
    // Writes the bytes into the test's temporary folder and returns the full path, ready to pass
    // to ScgFile.
    std::string Write(const std::string& name, const std::string& bytes) {
        testsupport::WriteAll(m_dir.file(name), bytes);
        return m_dir.file(name);
    }
    testsupport::TempDir m_dir;
};

TEST_F(ScgFileTest, SubjectValueIsCutIntoBracketedFields) {
    struct Case {
        const char* value;
        Fields fields;
    };
    // Text outside brackets is ignored, as with "x" and "y" in the second case. A '[' met inside
    // an open field stays in it, so "[a[b]" gives "a[b". A sixth field is kept here, since only
    // ReadSubjects limits the count. A value with no '[' gives no fields, even "]]".
    const Case cases[] = {
        {"[S01][2][][][]", {"S01", "2", "", "", ""}},
        {"x[S01] [2] [a][b][c]y", {"S01", "2", "a", "b", "c"}},
        {"[S01][2][a[b][c][d]", {"S01", "2", "a[b", "c", "d"}},
        {"[S01][2][a][b][c][extra]", {"S01", "2", "a", "b", "c", "extra"}},
        // A field without its ']' runs to the value's end, last character included.
        {"[S01][2][first", {"S01", "2", "first"}},
        {"[S01", {"S01"}},
        {"[", {""}},
        {"S01 2 first", {}},
        {"", {}},
        {"]]", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(ScgFile::SplitFields(c.value), c.fields) << c.value;
}

// Subjects come in file order whatever their key names, such as zeta and long. A sixth field is
// dropped, missing fields are empty, and a 33-character code becomes 32 characters. A nine-digit
// group "123456789" becomes "12345678".
TEST_F(ScgFileTest, SubjectsAreReadInFileOrderWithFiveFieldsEach) {
    const std::string code33(33, 'c');
    const std::string path = Write("lab.scg",
                                   "[SUBJECTS]\r\n"
                                   "SUBJECT1=[S01][2][first][last][note]\r\n"
                                   "zeta=[S02][1][a][b][c][six]\r\n"
                                   "SUBJECT3=[S03][4]\r\n"
                                   "broken=no brackets at all\r\n"
                                   "empty=\r\n"
                                   "long=[" +
                                       code33 + "][123456789][x][y][z]\r\n");
    std::vector<STRUCTSUBJECT> subjects;
    std::vector<std::string> skipped;
    // The skipped list collects the keys whose values hold no bracketed field: "broken" and
    // "empty".
    ASSERT_TRUE(ScgFile::ReadSubjects(path, subjects, &skipped));
    std::vector<STRUCTSUBJECT> expected = {
        Subject("S01", "2", "first", "last", "note"),
        Subject("S02", "1", "a", "b", "c"),
        Subject("S03", "4", "", "", ""),
        Subject(code33.substr(0, 32).c_str(), "12345678", "x", "y", "z"),
    };
    EXPECT_EQ(subjects, expected);
    EXPECT_EQ(skipped, (std::vector<std::string>{"broken", "empty"}));

    std::vector<STRUCTSUBJECT> none;
    // A file without SUBJECTS and a missing file both return false, and neither adds a subject to
    // the list.
    EXPECT_FALSE(ScgFile::ReadSubjects(Write("nosubjects.scg", "[SCRIPTS]\r\nScript1=a.spt\r\n"), none));
    EXPECT_FALSE(ScgFile::ReadSubjects(m_dir.file("missing.scg"), none));
    EXPECT_TRUE(none.empty());
}

// Script keys match "Script" in any case, with an optional number. The number picks DirStimuliN
// and DirResponseN; without them, the folder falls back to PATH. A relative file name is joined to
// DirScript with a '/' added ("/lab/scripts" becomes "/lab/scripts/lex.spt"). An empty Script2 is
// skipped, so DirStimuli2 is unused. "Scripts 9" and "Notes" are not scripts.
TEST_F(ScgFileTest, ScriptsTakeTheirFoldersFromTheirSuffixOrFromPath) {
    const std::string path = Write("lab.scg",
                                   "[PATH]\r\n"
                                   "DirScript=/lab/scripts\r\n"
                                   "DirStimuli=/lab/stimuli/\r\n"
                                   "DirResponse=/lab/responses/\r\n"
                                   "[SCRIPTS]\r\n"
                                   "Script1=/other/lexical.spt\r\n"
                                   "DirStimuli1=/other/stimuli/\r\n"
                                   "DirResponse1=/other/responses/\r\n"
                                   "script7=lex.spt\r\n"
                                   "DirStimuli7=/st/\r\n"
                                   "Script2=\r\n"
                                   "DirStimuli2=/never/\r\n"
                                   "Script=plain.spt\r\n"
                                   "DirStimuli=/plain/stimuli/\r\n"
                                   "Scripts 9=/blank/key.spt\r\n"
                                   "Notes=/not/a/script.spt\r\n");
    // Starts non-empty to show that ReadScripts replaces the list rather than appending to it.
    std::vector<STRUCTSCRIPT> scripts = {{"old", "/old.spt", "", ""}};
    ASSERT_TRUE(ScgFile::ReadScripts(path, scripts));
    std::vector<STRUCTSCRIPT> expected = {
        {"lexical", "/other/lexical.spt", "/other/stimuli/", "/other/responses/"},
        {"lex", "/lab/scripts/lex.spt", "/st/", "/lab/responses/"},
        {"plain", "/lab/scripts/plain.spt", "/plain/stimuli/", "/lab/responses/"},
    };
    EXPECT_EQ(scripts, expected);

    // Without PATH a bare file name stays as it is.
    ASSERT_TRUE(ScgFile::ReadScripts(Write("bare.scg", "[SCRIPTS]\r\nScript1=lex.spt\r\n"), scripts));
    EXPECT_EQ(scripts, (std::vector<STRUCTSCRIPT>{{"lex", "lex.spt", "", ""}}));
    // No SCRIPTS section: an empty list.
    ASSERT_TRUE(ScgFile::ReadScripts(Write("none.scg", "[SUBJECTS]\r\nS=[a]\r\n"), scripts));
    EXPECT_TRUE(scripts.empty());
}

// Save numbers keys from 1 and ends lines with CRLF. The script name is not written, since reading
// takes it from the file name, as "lexical" from lexical.spt.
TEST_F(ScgFileTest, SaveOfANewFileWritesExactlyTheTwoSections) {
    const std::string path = m_dir.file("new.scg");
    ASSERT_TRUE(ScgFile::Save(path, {Subject("S01", "2", "first", "last", "note")},
                              {{"lexical", "/lab/scripts/lexical.spt", "/lab/stimuli/lexical/", "/lab/responses/"}}));
    EXPECT_EQ(testsupport::ReadAll(path),
              "[SUBJECTS]\r\n"
              "SUBJECT1=[S01][2][first][last][note]\r\n"
              "[SCRIPTS]\r\n"
              "Script1=/lab/scripts/lexical.spt\r\n"
              "DirStimuli1=/lab/stimuli/lexical/\r\n"
              "DirResponse1=/lab/responses/\r\n");

    // No subjects: no SUBJECTS section.
    ASSERT_TRUE(ScgFile::Save(path, {}, {{"a", "/a.spt", "/s/", "/r/"}}));
    EXPECT_EQ(testsupport::ReadAll(path), "[SCRIPTS]\r\nScript1=/a.spt\r\nDirStimuli1=/s/\r\nDirResponse1=/r/\r\n");

    // Two empty lists still make a file that opens.
    const std::string empty = m_dir.file("empty.scg");
    // With nothing to write, Save still succeeds and leaves a zero-byte file.
    ASSERT_TRUE(ScgFile::Save(empty, {}, {}));
    struct stat st {};
    ASSERT_EQ(::stat(empty.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 0);
}

// Save replaces only the two list sections. The comment line, the spaced PATH entry and the
// LF-ended NOTES section must survive unchanged. The lowercase "[scripts]" heading is matched as
// SCRIPTS.
TEST_F(ScgFileTest, SaveReplacesTheListsAndKeepsEveryOtherSectionByteForByte) {
    const std::string path = Write("lab.scg",
                                   "; lab file kept by hand\r\n"
                                   "[PATH]\r\n"
                                   "DirScript = /lab/scripts   \r\n"
                                   "DirStimuli=/lab/stimuli/\r\n"
                                   "[SUBJECTS]\r\n"
                                   "old=[X1][1][a][b][c]\n"
                                   "[NOTES]\n"
                                   "todo=  call the subjects ; really\n"
                                   "\n"
                                   "[scripts]\r\n"
                                   "Script1=lex.spt\r\n");
    const std::vector<STRUCTSUBJECT> subjects = {Subject("S01", "2", "first", "last", "note"),
                                                 Subject("S02", "1", "", "", "")};
    std::vector<STRUCTSCRIPT> scripts;
    // Reading first turns "lex.spt" into "/lab/scripts/lex.spt", and that full path is what Save
    // writes back.
    ASSERT_TRUE(ScgFile::ReadScripts(path, scripts));
    ASSERT_TRUE(ScgFile::Save(path, subjects, scripts));
    const std::string saved = testsupport::ReadAll(path);
    EXPECT_NE(saved.find("; lab file kept by hand\r\n"
                         "[PATH]\r\n"
                         "DirScript = /lab/scripts   \r\n"
                         "DirStimuli=/lab/stimuli/\r\n"),
              std::string::npos)
        << saved;
    EXPECT_NE(saved.find("[NOTES]\n"
                         "todo=  call the subjects ; really\n"),
              std::string::npos)
        << saved;
    // The old subject key disappears, so SUBJECTS is rewritten whole rather than merged.
    EXPECT_EQ(saved.find("old="), std::string::npos) << saved;

    std::vector<STRUCTSUBJECT> readSubjects;
    std::vector<STRUCTSCRIPT> readScripts;
    ASSERT_TRUE(ScgFile::ReadSubjects(path, readSubjects));
    ASSERT_TRUE(ScgFile::ReadScripts(path, readScripts));
    EXPECT_EQ(readSubjects, subjects);
    EXPECT_EQ(readScripts, scripts);
    EXPECT_EQ(readScripts.at(0).path, "/lab/scripts/lex.spt");
    EXPECT_EQ(readScripts.at(0).dirStimuli, "/lab/stimuli/");
}

// Quotes, spaces, a leading dash, a lone Latin-1 byte (0xE9) and UTF-8 must all read back
// unchanged.
TEST_F(ScgFileTest, PathsKeepTheirBytesThroughSaveAndRead) {
    const std::vector<STRUCTSCRIPT> scripts = {
        {"lex \"q\"", "/lab/my dir/lex \"q\".spt", "/lab/stim uli/", "/lab/r\xE9ponses/"},
        {"-dash", "-dash.spt", "", ""},
        {"caf\xC3\xA9", "/lab/caf\xC3\xA9.spt", "/s/", "/r/"},
    };
    const std::string path = m_dir.file("bytes.scg");
    ASSERT_TRUE(ScgFile::Save(path, {}, scripts));
    std::vector<STRUCTSCRIPT> read;
    ASSERT_TRUE(ScgFile::ReadScripts(path, read));
    EXPECT_EQ(read, scripts);
}

// A lone CR is no line end to the INI layer: a file holding one in a value
// loads, saves and reads back with it, while a LF or a NUL is still refused.
TEST_F(ScgFileTest, ALoneCarriageReturnInAValueIsSavedAsItWasRead) {
    // Copies the fixture into the temporary folder, so the Save below never writes over the
    // fixture itself.
    const std::string path =
        Write("lab.scg", testsupport::ReadAll((testsupport::FixturesDir() / "squilconfig" / "lone_cr.scg").string()));
    std::vector<STRUCTSUBJECT> subjects;
    std::vector<STRUCTSCRIPT> scripts;
    ASSERT_TRUE(ScgFile::ReadSubjects(path, subjects));
    ASSERT_TRUE(ScgFile::ReadScripts(path, scripts));
    ASSERT_EQ(subjects.size(), 1u);
    ASSERT_EQ(scripts.size(), 1u);
    EXPECT_EQ(subjects[0], Subject("S01", "2", "Anne\rMarie", "Doe", "left\rhanded"));
    EXPECT_EQ(scripts[0].path, "/lab/scripts/lex\ricon.spt");
    EXPECT_EQ(scripts[0].dirStimuli, "/lab/stim\r/");

    // Adds a CR at both ends of fields, to check that Save keeps the CR where it stands.
    subjects.push_back(Subject("S02", "1", "carriage\r", "\rreturn", ""));
    ASSERT_TRUE(ScgFile::Save(path, subjects, scripts));
    std::vector<STRUCTSUBJECT> readSubjects;
    std::vector<STRUCTSCRIPT> readScripts;
    ASSERT_TRUE(ScgFile::ReadSubjects(path, readSubjects));
    ASSERT_TRUE(ScgFile::ReadScripts(path, readScripts));
    EXPECT_EQ(readSubjects, subjects);
    EXPECT_EQ(readScripts, scripts);
    // Save also keeps the PATH section the fixture brought in.
    EXPECT_NE(testsupport::ReadAll(path).find("[PATH]\r\nDirScript=/lab/scripts\r\n"), std::string::npos);

    const std::string saved = testsupport::ReadAll(path);
    // Each of LF, CRLF and NUL is tried both in a subject field and in a script folder. Every
    // attempt must fail and leave the file equal to the copy taken before the loop.
    for (const std::string& bad : {std::string("a\nb"), std::string("a\r\nb"), std::string("a\0b", 3)}) {
        std::vector<STRUCTSUBJECT> withBreak = subjects;
        withBreak[0].info = bad;
        EXPECT_FALSE(ScgFile::Save(path, withBreak, scripts));
        std::vector<STRUCTSCRIPT> scriptWithBreak = scripts;
        scriptWithBreak[0].dirResponse = bad;
        EXPECT_FALSE(ScgFile::Save(path, subjects, scriptWithBreak));
        EXPECT_EQ(testsupport::ReadAll(path), saved);
    }
}

TEST_F(ScgFileTest, FailedSaveLeavesTheOldFile) {
    const std::string before = "[PATH]\r\nDirScript=/lab\r\n[SUBJECTS]\r\nSUBJECT1=[A1][1][][][]\r\n";
    const std::string path = Write("lab.scg", before);
    const std::vector<STRUCTSUBJECT> subjects = {Subject("S01", "2", "", "", "")};

    // Into a missing folder: nothing is made.
    EXPECT_FALSE(ScgFile::Save(m_dir.file("missing/lab.scg"), subjects, {}));
    EXPECT_FALSE(std::filesystem::exists(m_dir.path() / "missing"));
    // A text the file cannot hold saves nothing at all.
    EXPECT_FALSE(ScgFile::Save(path, subjects, {{"a", "/a\nb.spt", "", ""}}));
    EXPECT_EQ(testsupport::ReadAll(path), before);
    // An empty path must also fail.
    EXPECT_FALSE(ScgFile::Save("", subjects, {}));

    // Root ignores the mode bits, so the permission checks below could not fail for root.
    if (testsupport::RunningAsRoot()) return;  // root reads and writes anything
    // A file that cannot be read would lose its other sections.
    ASSERT_EQ(::chmod(path.c_str(), 0200), 0);
    EXPECT_FALSE(ScgFile::Save(path, subjects, {}));
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    EXPECT_EQ(testsupport::ReadAll(path), before);
    // A folder that cannot be written to.
    ASSERT_EQ(::chmod(m_dir.path().c_str(), 0500), 0);
    EXPECT_FALSE(ScgFile::Save(path, subjects, {}));
    ASSERT_EQ(::chmod(m_dir.path().c_str(), 0700), 0);
    EXPECT_EQ(testsupport::ReadAll(path), before);
}

}  // namespace
