/*
 * Tests SConfigDoc's start of an experiment, its reading and saving of list files, and the bounds
 * of its subject and script lists. StartExperiment must check the run values and show one error
 * box on the first failure. When the checks pass, it writes the values to the settings and starts
 * the runner from the program folder. Where the runner should be, tests install a recorder; it
 * writes its arguments to the file named by RECORDER_OUT, and WaitForRecord reads them back. The
 * current folder is the work folder, so relative script paths resolve there.
 */
#include "SConfigDoc.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ConfigTestSupport.h"
#include "IniFile.h"
#include "LibResourceString.h"
#include "PackageConfig.h"
#include "SConfigTestSupport.h"
#include "TestSupport.h"

namespace {

using squilconfigtest::BuildFolder;
using squilconfigtest::InstallRecorder;
using squilconfigtest::WaitForRecord;

class SConfigDocTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::IniFile::ClearCache();
        ASSERT_TRUE(
            m_texts.Init("STRING_USUAL STRING_CONFIG STRING_SCRIPT", (BuildFolder() + "PackageString.ENG").c_str()));
        m_sandbox = std::make_unique<configtest::Sandbox>();
        m_work = m_sandbox->File("work") + "/";
        std::filesystem::create_directories(m_work + "stimuli");
        std::filesystem::create_directories(m_work + "responses");
        m_record = m_sandbox->File("record");
        ::setenv("RECORDER_OUT", m_record.c_str(), 1);
        m_previousFolder = std::filesystem::current_path();
        // Relative paths given to the document resolve against m_work from here on.
        std::filesystem::current_path(m_work);
    }
    void TearDown() override {
        // The previous folder is restored before the sandbox is removed, since the work folder
        // lies inside it.
        std::filesystem::current_path(m_previousFolder);
        ::unsetenv("RECORDER_OUT");
        m_sandbox.reset();
    }
    std::string Text(const char* key) { return m_texts.GetString(key); }
    // A document whose run values pass every check, for the script given.
    void MakeRunnable(SConfigDoc& doc, const std::string& script) {
        // Both folders exist from SetUp, and the code, group and script pass the checks
        // FailedCheckShowsItsTextAndWritesNothing spoils one at a time.
        doc.Run() = {.dirStimuli = m_work + "stimuli/",
                     .dirResponse = m_work + "responses/",
                     .subjectCode = "S01",
                     .subjectGroup = "2",
                     .firstName = "Ann",
                     .lastName = "Lee",
                     .subjectInfo = "right-handed",
                     .joystick = 1,
                     .keyboard = 0,
                     .authoriseResponseOverwriting = 1};
        doc.SetScriptFile(script);
    }

    LibResourceString m_texts;
    std::unique_ptr<configtest::Sandbox> m_sandbox;
    std::string m_work;
    std::string m_record;
    std::filesystem::path m_previousFolder;
};

TEST_F(SConfigDocTest, StartGivesTheRunnerItsPathAndTheAbsoluteScriptPathAndWritesTheTenValues) {
    const std::string runner = InstallRecorder(m_sandbox->ProgramFolder(), "SZandrelExperiment");
    std::filesystem::create_directories(m_work + "my dir");
    struct Case {
        std::string given;
        std::string received;
    };
    // A relative path with a blank and quotes gains the m_work prefix. "-lex.spt" and "--" look
    // like options but must arrive whole as the script argument. An absolute path with a non-ASCII
    // byte and "$(x)" passes unchanged.
    const Case cases[] = {
        {"my dir/lex \"q\".spt", m_work + "my dir/lex \"q\".spt"},
        {"-lex.spt", m_work + "-lex.spt"},
        {"--", m_work + "--"},
        {m_work + "my dir/caf\xE9 $(x).spt", m_work + "my dir/caf\xE9 $(x).spt"},
    };
    for (const Case& c : cases) {
        testsupport::WriteAll(c.received, "[INFORMATION]\r\n");
        std::filesystem::remove(m_record);
        testsupport::RecordingPrompt prompt;
        SConfigDoc doc;
        MakeRunnable(doc, c.given);
        ASSERT_TRUE(doc.StartExperiment()) << c.given;
        EXPECT_TRUE(prompt.Boxes().empty());
        // The record holds argv[0], the runner's path, then the absolute script path, and no other
        // argument.
        EXPECT_EQ(WaitForRecord(m_record), (std::vector<std::string>{runner, c.received})) << c.given;
        // The path as given stays the document's.
        EXPECT_EQ(doc.GetScriptFile(), c.given);
    }
    // The ten values as the runner reads them.
    PackageConfig reread;
    // A fresh PackageConfig reads back what the last StartExperiment wrote to the settings.
    EXPECT_EQ(reread.GetDirStimuli(), m_work + "stimuli/");
    EXPECT_EQ(reread.GetDirResponse(), m_work + "responses/");
    EXPECT_EQ(reread.GetSubjectCode(), "S01");
    EXPECT_EQ(reread.GetSubjectGroup(), "2");
    EXPECT_EQ(reread.GetFirstName(), "Ann");
    EXPECT_EQ(reread.GetLastName(), "Lee");
    EXPECT_EQ(reread.GetJoystick(), 1);
    EXPECT_EQ(reread.GetKeyboard(), 0);
    EXPECT_EQ(reread.GetAuthoriseResponseOverwriting(), 1);
    EXPECT_EQ(reread.GetSubjectInfo(), "right-handed");
}

TEST_F(SConfigDocTest, FailedCheckShowsItsTextAndWritesNothing) {
    InstallRecorder(m_sandbox->ProgramFolder(), "SZandrelExperiment");
    const std::string script = m_work + "lex.spt";
    testsupport::WriteAll(script, "[INFORMATION]\r\n");
    struct Case {
        const char* what;
        std::function<void(SConfigDoc&)> spoil;
        const char* key;
    };
    // Each case breaks one value. "both folders" expects the stimuli text, so the stimuli folder
    // is checked before the response folder. The accented code and the group "../1" fail the
    // character checks, and "S" fails the length check.
    const std::vector<Case> cases = {
        {"response folder", [&](SConfigDoc& m) { m.Run().dirResponse = m_work + "nowhere/"; },
         "IDS_NONAVAILABLE_DIRRESPONSE"},
        {"both folders",
         [&](SConfigDoc& m) {
             m.Run().dirStimuli = m_work + "none/";
             m.Run().dirResponse = m_work + "none/";
         },
         "IDS_NONAVAILABLE_DIRSTIMULI"},
        {"short code", [](SConfigDoc& m) { m.Run().subjectCode = "S"; }, "IDS_WRONG_LENGTH_FOR_SUBJECT_CODE"},
        {"code with blank", [](SConfigDoc& m) { m.Run().subjectCode = "S 1"; },
         "IDS_NO_REGULAR_CHARACTERS_IN_SUBJECT_CODE"},
        {"code with accent", [](SConfigDoc& m) { m.Run().subjectCode = "S\xC3\xA9"; },
         "IDS_NO_REGULAR_CHARACTERS_IN_SUBJECT_CODE"},
        {"group", [](SConfigDoc& m) { m.Run().subjectGroup = "../1"; }, "IDS_NO_REGULAR_CHARACTERS_IN_SUBJECT_GROUP"},
        {"no script", [](SConfigDoc& m) { m.SetScriptFile(""); }, "IDS_EMPTY_SCRIPTNAME"},
        {"missing script", [&](SConfigDoc& m) { m.SetScriptFile(m_work + "gone.spt"); }, "IDS_NONAVAILABLE_SCRIPTFILE"},
    };
    for (const Case& c : cases) {
        testsupport::RecordingPrompt prompt;
        SConfigDoc doc;
        // The settings file is read before each case and compared after, so a failed check must
        // write none of the values.
        const std::string before = testsupport::ReadAll(m_sandbox->UserHive());
        MakeRunnable(doc, script);
        c.spoil(doc);
        EXPECT_FALSE(doc.StartExperiment()) << c.what;
        ASSERT_EQ(prompt.Boxes().size(), 1u) << c.what;
        EXPECT_EQ(prompt.Boxes()[0].text, Text(c.key)) << c.what;
        EXPECT_EQ(prompt.Boxes()[0].caption, Text("IDS_EXPERIMENT_CANNOT_START"));
        EXPECT_EQ(prompt.Boxes()[0].icon, platform::PromptIcon::Error);
        EXPECT_EQ(testsupport::ReadAll(m_sandbox->UserHive()), before) << c.what;
    }
    // Across all cases the recorder never ran.
    EXPECT_FALSE(std::filesystem::exists(m_record));
}

TEST_F(SConfigDocTest, MissingRunnerIsNamedAndTheValuesStayWritten) {
    const std::string script = m_work + "lex.spt";
    testsupport::WriteAll(script, "[INFORMATION]\r\n");
    testsupport::RecordingPrompt prompt;
    SConfigDoc doc;
    // No recorder is installed here, so the runner is missing and the box names its full path in
    // the program folder.
    MakeRunnable(doc, script);
    doc.Run().subjectCode = "NEW7";
    EXPECT_FALSE(doc.StartExperiment());
    ASSERT_EQ(prompt.Boxes().size(), 1u);
    EXPECT_EQ(prompt.Boxes()[0].text, Text("IDS_CANNOT_FIND_EXPERIMENT_APPLICATION") + " : " +
                                          m_sandbox->ProgramFolder() + "SZandrelExperiment");
    EXPECT_EQ(prompt.Boxes()[0].caption, Text("IDS_EXPERIMENT_CANNOT_START"));
    // NEW7 is in the settings although the start failed: the values are written before the runner
    // is looked for.
    EXPECT_EQ(PackageConfig().GetSubjectCode(), "NEW7");
}

TEST_F(SConfigDocTest, OpenTakesTheListsFromTheFileAndTheRunValuesFromTheSettings) {
    const std::string path = m_work + "lab.scg";
    // SUBJECT1 gives one subject. "lost" and "also" have no bracketed fields, so both are named in
    // one box, joined by ", " in file order.
    testsupport::WriteAll(path,
                          "[SUBJECTS]\r\nSUBJECT1=[S01][2][a][b][c]\r\nlost=nothing\r\nalso=\r\n"
                          "[SCRIPTS]\r\nScript1=/lab/lex.spt\r\nDirStimuli1=/st/\r\nDirResponse1=/re/\r\n");
    testsupport::RecordingPrompt prompt;
    SConfigDoc doc;
    doc.Run().subjectCode = "TYPED";
    doc.SetScriptFile("/typed.spt");
    ASSERT_TRUE(doc.OnOpenDocument(path));
    // Opening replaces the typed run values with those of the settings and clears the script file.
    EXPECT_EQ(doc.Run().subjectCode, "XX");
    EXPECT_EQ(doc.GetScriptFile(), "");
    ASSERT_EQ(doc.GetSubjectCount(), 1);
    STRUCTSUBJECT subject;
    doc.GetSubject(&subject, 0);
    EXPECT_EQ(subject.code, "S01");
    ASSERT_EQ(doc.GetScriptCount(), 1);
    STRUCTSCRIPT script;
    doc.GetScript(&script, 0);
    EXPECT_EQ(script.path, "/lab/lex.spt");
    // The keys that gave no subject are named.
    ASSERT_EQ(prompt.Boxes().size(), 1u);
    EXPECT_EQ(prompt.Boxes()[0].text, Text("IDS_SUBJECTS_WITHOUT_FIELDS") + " : lost, also");
}

TEST_F(SConfigDocTest, OpenThatCannotReadLeavesEverythingAsItWas) {
    const std::string path = m_work + "lab.scg";
    testsupport::WriteAll(path, "[SUBJECTS]\r\nSUBJECT1=[S01][2][a][b][c]\r\n");
    testsupport::RecordingPrompt prompt;
    SConfigDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    doc.Run().subjectCode = "TYPED";
    // A missing file and a folder cannot be read. A 0200 file can't be read either, except by
    // root, which reads it anyway, so that case is skipped then.
    std::vector<std::string> unreadable = {m_work + "missing.scg", m_work};
    if (!testsupport::RunningAsRoot()) {
        testsupport::WriteAll(m_work + "locked.scg", "[SUBJECTS]\r\nSUBJECT1=[Z9][1][][][]\r\n");
        ASSERT_EQ(::chmod((m_work + "locked.scg").c_str(), 0200), 0);
        unreadable.push_back(m_work + "locked.scg");
    }
    // Each failed open must keep the typed code and the one subject of the earlier open.
    for (const std::string& bad : unreadable) {
        EXPECT_FALSE(doc.OnOpenDocument(bad));
        ASSERT_FALSE(prompt.Boxes().empty());
        EXPECT_EQ(prompt.Boxes().back().text, Text("IDS_CANNOT_READ_FILE") + " '" + bad + "'");
        EXPECT_EQ(doc.Run().subjectCode, "TYPED");
        ASSERT_EQ(doc.GetSubjectCount(), 1);
    }
}

TEST_F(SConfigDocTest, FailedSaveIsShownWithThePath) {
    testsupport::RecordingPrompt prompt;
    SConfigDoc doc;
    STRUCTSUBJECT subject;
    subject.Set("S01", "1", "", "", "");
    doc.AddSubject(&subject);
    const std::string bad = m_work + "missing/lab.scg";
    // The folder is missing, so the box gives the path and, on a second line, the reason.
    EXPECT_FALSE(doc.OnSaveDocument(bad));
    ASSERT_EQ(prompt.Boxes().size(), 1u);
    EXPECT_EQ(prompt.Boxes()[0].text,
              Text("IDS_CANNOT_SAVE_FILE") + " '" + bad + "'\n" + Text("IDS_SAVE_FAILED_NO_FOLDER"));
    // A good path saves without adding a box.
    EXPECT_TRUE(doc.OnSaveDocument(m_work + "lab.scg"));
    EXPECT_EQ(prompt.Boxes().size(), 1u);
}

TEST_F(SConfigDocTest, ListOperationsIgnoreIndexesOutsideTheList) {
    SConfigDoc doc;
    STRUCTSUBJECT a, b, out;
    a.Set("A1", "1", "", "", "");
    b.Set("B2", "2", "", "", "");
    doc.AddSubject(&a);
    // A null subject adds nothing, so after removing 2 and -1, both ignored, two subjects remain.
    doc.AddSubject(nullptr);
    doc.AddSubject(&b);
    doc.RemoveSubject(2);
    doc.RemoveSubject(-1);
    ASSERT_EQ(doc.GetSubjectCount(), 2);
    out.code = "untouched";
    // Index 2 is past the end, so out keeps its value.
    doc.GetSubject(&out, 2);
    EXPECT_EQ(out.code, "untouched");
    // Removing index 0 shifts b down to index 0.
    doc.RemoveSubject(0);
    doc.GetSubject(&out, 0);
    EXPECT_EQ(out, b);
    STRUCTSCRIPT s{"n", "/p", "/s", "/r"};
    doc.AddScript(&s);
    // As with subjects, a null script adds nothing, and index 1 is past the one script so
    // RemoveScript ignores it.
    doc.AddScript(nullptr);
    doc.RemoveScript(1);
    EXPECT_EQ(doc.GetScriptCount(), 1);
    doc.ClearScripts();
    doc.ClearSubjects();
    EXPECT_EQ(doc.GetScriptCount() + doc.GetSubjectCount(), 0);
}

}  // namespace
