/*
 * Tests SConfigModel without a window: each test builds a model, sets its run values through the
 * setters and checks what StartExperiment, OpenFile, SaveFile and the list operations return,
 * which message boxes a RecordingPrompt captures, and what ends up in the settings store and in
 * the record file. A recorder program installed under the runner's name writes the arguments it
 * was started with to the file named by RECORDER_OUT, so a test can see exactly what the runner
 * would receive. The fixture gives every test a sandbox whose work folder holds stimuli and
 * responses subfolders and becomes the current folder, so relative script paths resolve inside it.
 * Expected message texts are looked up in the loaded string table rather than written out, so the
 * tests follow its wording.
 */
#include "SConfigModel.h"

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
#include "SConfigModelTestSupport.h"
#include "TestSupport.h"

namespace {

using squilconfigtest::BuildFolder;
using squilconfigtest::InstallRecorder;
using squilconfigtest::WaitForRecord;

class SConfigModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Clears the ini cache so that values read by an earlier test, from an earlier sandbox,
        // cannot be served to this one.
        platform::IniFile::ClearCache();
        // Loads the three named string groups from the English table in the build folder; every
        // expected message text comes from it, so a failed load stops the test at once.
        ASSERT_TRUE(
            m_texts.Init("STRING_USUAL STRING_CONFIG STRING_SCRIPT", (BuildFolder() + "PackageString.ENG").c_str()));
        m_sandbox = std::make_unique<configtest::Sandbox>();
        // The trailing slash lets the paths below be built by plain concatenation, such as m_work
        // + "stimuli/".
        m_work = m_sandbox->File("work") + "/";
        std::filesystem::create_directories(m_work + "stimuli");
        std::filesystem::create_directories(m_work + "responses");
        // The recorder writes its arguments to this file; tests remove it before a run so that
        // WaitForRecord only sees that run's record.
        m_record = m_sandbox->File("record");
        ::setenv("RECORDER_OUT", m_record.c_str(), 1);
        // The current folder is process-wide, so the old one is kept to be restored in TearDown.
        m_previousFolder = std::filesystem::current_path();
        // From here a relative script such as "-lex.spt" resolves to m_work + "-lex.spt", which is
        // what the runner is expected to receive.
        std::filesystem::current_path(m_work);
    }
    void TearDown() override {
        // Restored before the sandbox is reset, so the process is not left inside a folder that is
        // being deleted.
        std::filesystem::current_path(m_previousFolder);
        ::unsetenv("RECORDER_OUT");
        m_sandbox.reset();
    }
    // Looks up a message in the table loaded in SetUp, in the form the model compares against.
    std::string Text(const char* key) { return m_texts.GetString(key); }
    // A model whose run values pass every check, for the script given.
    void MakeRunnable(SConfigModel& model, const std::string& script) {
        model.SetDirStimuli(m_work + "stimuli/");
        model.SetDirResponse(m_work + "responses/");
        // "S01" passes the code checks, while the failure test's one-character "S", "S 1" with a
        // blank and "S-1" do not.
        model.SetSubjectCode("S01");
        model.SetSubjectGroup("2");
        model.SetFirstName("Ann");
        model.SetLastName("Lee");
        model.SetSubjectInfo("right-handed");
        model.SetScriptFile(script);
        // Joystick on, keyboard off and overwriting allowed: the start test reads these back as 1,
        // 0 and 1 from the settings.
        model.SetJoystick(1);
        model.SetKeyboard(0);
        model.SetAuthoriseResponseOverwriting(1);
    }

    // String table that every expected message text is taken from.
    LibResourceString m_texts;
    // Owns the temporary settings, program folder and work folder; it is reset last in TearDown.
    std::unique_ptr<configtest::Sandbox> m_sandbox;
    std::string m_work;
    // Path the recorder programs write their arguments to.
    std::string m_record;
    std::filesystem::path m_previousFolder;
};

// Each case gives the model a script path that a shell or an option parser would treat specially
// (a quote and a space, a leading dash, a bare "--", "$(x)"); the runner must receive it as one
// unchanged argument after its own path, made absolute against the work folder when it was
// relative.
TEST_F(SConfigModelTest, StartGivesTheRunnerItsPathAndTheAbsoluteScriptPathAndWritesTheTenValues) {
    // InstallRecorder returns the path of the installed program, which the recorder writes as the
    // first element of its record.
    const std::string runner = InstallRecorder(m_sandbox->ProgramFolder(), "SZandrelExperiment");
    std::filesystem::create_directories(m_work + "my dir");
    struct Case {
        std::string given;
        std::string received;
    };
    // The first three given paths are relative and are expected to arrive joined to the work
    // folder; the fourth is already absolute and arrives as it is.
    const Case cases[] = {
        {"my dir/lex \"q\".spt", m_work + "my dir/lex \"q\".spt"},
        {"-lex.spt", m_work + "-lex.spt"},
        {"--", m_work + "--"},
        {m_work + "my dir/caf\xE9 $(x).spt", m_work + "my dir/caf\xE9 $(x).spt"},
    };
    for (const Case& c : cases) {
        // The script must exist at the path the runner receives, since a missing script fails the
        // checks (see the next test).
        testsupport::WriteAll(c.received, "[INFORMATION]\r\n");
        // Removed so that a record left by the previous case cannot satisfy WaitForRecord.
        std::filesystem::remove(m_record);
        // Captures every message box shown while it lives; an empty list after the start means no
        // error was shown.
        testsupport::RecordingPrompt prompt;
        SConfigModel model;
        MakeRunnable(model, c.given);
        ASSERT_TRUE(model.StartExperiment()) << c.given;
        EXPECT_TRUE(prompt.Boxes().empty());
        // The runner is a separate process, so its record is waited for rather than read at once.
        EXPECT_EQ(WaitForRecord(m_record), (std::vector<std::string>{runner, c.received})) << c.given;
        // The path as given stays the document's.
        EXPECT_EQ(model.GetScriptFile(), c.given);
    }
    // The ten values as the runner reads them.
    PackageConfig reread;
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

// Each case spoils one value of an otherwise runnable model; the start must fail with exactly one
// error box carrying the expected text and caption, leave the user's settings file byte for byte
// as it was, and never start the runner.
TEST_F(SConfigModelTest, FailedCheckShowsItsTextAndWritesNothing) {
    InstallRecorder(m_sandbox->ProgramFolder(), "SZandrelExperiment");
    const std::string script = m_work + "lex.spt";
    testsupport::WriteAll(script, "[INFORMATION]\r\n");
    struct Case {
        const char* what;
        std::function<void(SConfigModel&)> spoil;
        const char* key;
    };
    const std::vector<Case> cases = {
        {"response folder", [&](SConfigModel& m) { m.SetDirResponse(m_work + "nowhere/"); },
         "IDS_NONAVAILABLE_DIRRESPONSE"},
        {"both folders",
         [&](SConfigModel& m) {
             // With both folders missing the stimuli message is expected, so the stimuli folder is
             // checked before the response folder.
             m.SetDirStimuli(m_work + "none/");
             m.SetDirResponse(m_work + "none/");
         },
         "IDS_NONAVAILABLE_DIRSTIMULI"},
        {"short code", [](SConfigModel& m) { m.SetSubjectCode("S"); }, "IDS_WRONG_LENGTH_FOR_SUBJECT_CODE"},
        {"code with blank", [](SConfigModel& m) { m.SetSubjectCode("S 1"); },
         "IDS_NO_REGULAR_CHARACTERS_IN_SUBJECT_CODE"},
        {"code with accent", [](SConfigModel& m) { m.SetSubjectCode("S\xC3\xA9"); },
         "IDS_NO_REGULAR_CHARACTERS_IN_SUBJECT_CODE"},
        {"group", [](SConfigModel& m) { m.SetSubjectGroup("../1"); }, "IDS_NO_REGULAR_CHARACTERS_IN_SUBJECT_GROUP"},
        {"no script", [](SConfigModel& m) { m.SetScriptFile(""); }, "IDS_EMPTY_SCRIPTNAME"},
        {"missing script", [&](SConfigModel& m) { m.SetScriptFile(m_work + "gone.spt"); },
         "IDS_NONAVAILABLE_SCRIPTFILE"},
    };
    for (const Case& c : cases) {
        testsupport::RecordingPrompt prompt;
        SConfigModel model;
        // Taken on each pass, before the model is set up, so any write made by a failing start
        // would show as a difference.
        const std::string before = testsupport::ReadAll(m_sandbox->UserHive());
        MakeRunnable(model, script);
        c.spoil(model);
        EXPECT_FALSE(model.StartExperiment()) << c.what;
        // Exactly one box: a failed check stops at its own message and shows no other.
        ASSERT_EQ(prompt.Boxes().size(), 1u) << c.what;
        EXPECT_EQ(prompt.Boxes()[0].text, Text(c.key)) << c.what;
        EXPECT_EQ(prompt.Boxes()[0].caption, Text("IDS_EXPERIMENT_CANNOT_START"));
        EXPECT_EQ(prompt.Boxes()[0].icon, platform::PromptIcon::Error);
        EXPECT_EQ(testsupport::ReadAll(m_sandbox->UserHive()), before) << c.what;
    }
    // Checked once after all the cases: none of them may have started the runner.
    EXPECT_FALSE(std::filesystem::exists(m_record));
}

// No recorder is installed here, so the runner is missing; the message names its full path in the
// program folder, and the values are written before the runner is looked for, so the settings read
// back the code "NEW7".
TEST_F(SConfigModelTest, MissingRunnerIsNamedAndTheValuesStayWritten) {
    const std::string script = m_work + "lex.spt";
    testsupport::WriteAll(script, "[INFORMATION]\r\n");
    testsupport::RecordingPrompt prompt;
    SConfigModel model;
    MakeRunnable(model, script);
    model.SetSubjectCode("NEW7");
    EXPECT_FALSE(model.StartExperiment());
    ASSERT_EQ(prompt.Boxes().size(), 1u);
    EXPECT_EQ(prompt.Boxes()[0].text, Text("IDS_CANNOT_FIND_EXPERIMENT_APPLICATION") + " : " +
                                          m_sandbox->ProgramFolder() + "SZandrelExperiment");
    EXPECT_EQ(prompt.Boxes()[0].caption, Text("IDS_EXPERIMENT_CANNOT_START"));
    EXPECT_EQ(PackageConfig().GetSubjectCode(), "NEW7");
}

// Opening fills the subject and script lists from the file, while the code and script typed before
// the open are replaced by the values the sandbox's settings give: "XX" and an empty script.
TEST_F(SConfigModelTest, OpenTakesTheListsFromTheFileAndTheRunValuesFromTheSettings) {
    const std::string path = m_work + "lab.scg";
    // The keys "lost" and "also" hold no bracketed fields, so they give no subject; the warning
    // lists them in file order joined by ", ".
    testsupport::WriteAll(path,
                          "[SUBJECTS]\r\nSUBJECT1=[S01][2][a][b][c]\r\nlost=nothing\r\nalso=\r\n"
                          "[SCRIPTS]\r\nScript1=/lab/lex.spt\r\nDirStimuli1=/st/\r\nDirResponse1=/re/\r\n");
    testsupport::RecordingPrompt prompt;
    SConfigModel model;
    model.SetSubjectCode("TYPED");
    model.SetScriptFile("/typed.spt");
    ASSERT_TRUE(model.OpenFile(path));
    EXPECT_EQ(model.GetSubjectCode(), "XX");
    EXPECT_EQ(model.GetScriptFile(), "");
    ASSERT_EQ(model.GetSubjectCount(), 1);
    STRUCTSUBJECT subject;
    model.GetSubject(&subject, 0);
    EXPECT_EQ(subject.code, "S01");
    ASSERT_EQ(model.GetScriptCount(), 1);
    STRUCTSCRIPT script;
    model.GetScript(&script, 0);
    EXPECT_EQ(script.path, "/lab/lex.spt");
    // The keys that gave no subject are named.
    ASSERT_EQ(prompt.Boxes().size(), 1u);
    EXPECT_EQ(prompt.Boxes()[0].text, Text("IDS_SUBJECTS_WITHOUT_FIELDS") + " : lost, also");
}

// Three sources that cannot be read (a missing file, a folder and a write-only file) must each
// fail with the read error naming the path, and leave the typed code and the list loaded earlier
// as they were.
TEST_F(SConfigModelTest, OpenThatCannotReadLeavesEverythingAsItWas) {
    const std::string path = m_work + "lab.scg";
    testsupport::WriteAll(path, "[SUBJECTS]\r\nSUBJECT1=[S01][2][a][b][c]\r\n");
    testsupport::RecordingPrompt prompt;
    SConfigModel model;
    ASSERT_TRUE(model.OpenFile(path));
    model.SetSubjectCode("TYPED");
    std::vector<std::string> unreadable = {m_work + "missing.scg", m_work};
    // Root can read a file whatever its mode, so the write-only case is added only for other
    // users.
    if (!testsupport::RunningAsRoot()) {
        testsupport::WriteAll(m_work + "locked.scg", "[SUBJECTS]\r\nSUBJECT1=[Z9][1][][][]\r\n");
        // Mode 0200 lets the owner write but not read.
        ASSERT_EQ(::chmod((m_work + "locked.scg").c_str(), 0200), 0);
        unreadable.push_back(m_work + "locked.scg");
    }
    for (const std::string& bad : unreadable) {
        EXPECT_FALSE(model.OpenFile(bad));
        // The prompt lives outside the loop and its boxes pile up, so the latest one belongs to
        // the current path.
        ASSERT_FALSE(prompt.Boxes().empty());
        EXPECT_EQ(prompt.Boxes().back().text, Text("IDS_CANNOT_READ_FILE") + " '" + bad + "'");
        EXPECT_EQ(model.GetSubjectCode(), "TYPED");
        ASSERT_EQ(model.GetSubjectCount(), 1);
    }
}

// A save into a folder that does not exist fails with one box naming the path; the save that
// follows into an existing folder succeeds and adds no box.
TEST_F(SConfigModelTest, FailedSaveIsShownWithThePath) {
    testsupport::RecordingPrompt prompt;
    SConfigModel model;
    STRUCTSUBJECT subject;
    subject.Set("S01", "1", "", "", "");
    model.AddSubject(&subject);
    const std::string bad = m_work + "missing/lab.scg";
    EXPECT_FALSE(model.SaveFile(bad));
    ASSERT_EQ(prompt.Boxes().size(), 1u);
    EXPECT_EQ(prompt.Boxes()[0].text, Text("IDS_CANNOT_SAVE_FILE") + " '" + bad + "'");
    EXPECT_TRUE(model.SaveFile(m_work + "lab.scg"));
    EXPECT_EQ(prompt.Boxes().size(), 1u);
}

// Null pointers and indexes outside the list are ignored: after adding a, null and b the list
// holds two rows, removing index 2 or -1 changes nothing, a read at index 2 leaves out untouched,
// and removing index 0 leaves b first.
TEST_F(SConfigModelTest, ListOperationsIgnoreIndexesOutsideTheList) {
    SConfigModel model;
    STRUCTSUBJECT a, b, out;
    a.Set("A1", "1", "", "", "");
    b.Set("B2", "2", "", "", "");
    model.AddSubject(&a);
    model.AddSubject(nullptr);
    model.AddSubject(&b);
    model.RemoveSubject(2);
    model.RemoveSubject(-1);
    ASSERT_EQ(model.GetSubjectCount(), 2);
    out.code = "untouched";
    model.GetSubject(&out, 2);
    EXPECT_EQ(out.code, "untouched");
    model.RemoveSubject(0);
    model.GetSubject(&out, 0);
    EXPECT_EQ(out, b);
    STRUCTSCRIPT s{"n", "/p", "/s", "/r"};
    model.AddScript(&s);
    model.AddScript(nullptr);
    // Index 1 is past the single script, since the null add gave no row, so the count stays 1.
    model.RemoveScript(1);
    EXPECT_EQ(model.GetScriptCount(), 1);
    model.ClearScripts();
    model.ClearSubjects();
    EXPECT_EQ(model.GetScriptCount() + model.GetSubjectCount(), 0);
}

}  // namespace
