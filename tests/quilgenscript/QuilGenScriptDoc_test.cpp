/*
 * Tests how the editor's document opens and saves script files: the stamp fields shown on open and
 * replaced on save, the question before typed text is lost, files whose read stopped partway and
 * whose unread lines must survive a save, bytes such as lone carriage returns and comments kept
 * through a save, saves that cannot write, and the reset done by New and Open. Scripts are written
 * into the fixture's folder, started with Start or opened with OpenDocumentFile, saved with Ctrl+S
 * or Save As, and read back byte for byte or through IniFile after its cache is cleared. Answers
 * for the prompt and the file chooser are set before each action, and their recorded boxes and
 * requests are checked after it.
 */
#include "EditorTestSupport.h"
#include "ScriptZandrel.h"
#include "SpecialFiles.h"

#include <algorithm>
#include <sys/stat.h>

namespace {

using editortest::EditorTest;
using editortest::ScriptText;

std::string Section(const std::string& text, const std::string& name) {
    const std::size_t start = text.find("[" + name + "]");
    if (start == std::string::npos) return "<none>";
    const std::size_t end = text.find("\r\n[", start + 1);
    return text.substr(start, end == std::string::npos ? std::string::npos : end + 2 - start);
}

TEST_F(EditorTest, OpenShowsTheScriptsStampAndSaveReplacesItByTheEditors) {
    const std::string path = m_dir.file("lexical.spt");
    const std::string before =
        ScriptText("AUTHOR=lab7\r\nDATE=01/02/2015\r\nVERSION=1.0.0.0\r\nPURPOSE=lexical test\r\n");
    testsupport::WriteAll(path, before);
    ASSERT_TRUE(Start({path}));
    // As opened, field 1001 shows DATE, 1002 VERSION, 1003 AUTHOR and 1005 PURPOSE, as the file
    // has them.
    EXPECT_EQ(Field(1001), "01/02/2015");
    EXPECT_EQ(Field(1002), "1.0.0.0");
    EXPECT_EQ(Field(1003), "lab7");
    EXPECT_EQ(Field(1005), "lexical test");
    EXPECT_FALSE(Doc()->IsModified());

    // The flag is set by hand so that Ctrl+S writes though nothing was typed.
    Doc()->SetModifiedFlag();
    Press(Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(Doc()->IsModified());
    EXPECT_TRUE(m_prompt.Boxes().empty());
    const std::string after = testsupport::ReadAll(path);
    // The save rewrites INFORMATION with the editor's own DATE and VERSION, in the order DATE,
    // AUTHOR, VERSION, PURPOSE, and keeps the other values.
    EXPECT_EQ(Section(after, "INFORMATION"),
              "[INFORMATION]\r\nDATE=07/03/2016\r\nAUTHOR=lab7\r\nVERSION=9.9.9.9\r\nPURPOSE=lexical test\r\n");
    for (const char* section : {"TRIAL_DATA", "TRIAL_EVENTS", "SETTINGS_GROUP1"})
        EXPECT_EQ(Section(after, section), Section(before, section)) << section;
    // Every byte from TRIAL_DATA to the file's end must match, which also covers any section the
    // loop above does not name.
    std::size_t infoEnd = after.find("[TRIAL_DATA]");
    EXPECT_EQ(after.substr(infoEnd), before.substr(before.find("[TRIAL_DATA]")));
    EXPECT_EQ(Field(1001), "07/03/2016");
    EXPECT_EQ(Field(1002), "9.9.9.9");
}

TEST_F(EditorTest, TypedTextMarksTheScriptAndClosingAsks) {
    struct Case {
        const char* name;
        int answer;
        bool closes;
        const char* author;  // AUTHOR in the file afterwards
    } cases[] = {
        {"yes saves", platform::IDYES, true, "team2"},
        {"no loses the text", platform::IDNO, true, ""},
        {"cancel keeps the window", platform::IDCANCEL, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = m_dir.file(std::string(c.name) + ".spt");
        testsupport::WriteAll(path, ScriptText("DATE=01/02/2015\r\n"));
        ASSERT_TRUE(Start({path}));
        Type(1003, "team2");
        EXPECT_TRUE(Doc()->IsModified());
        // Boxes from the start are cleared so the single box counted below is the close question.
        m_prompt.Clear();
        m_prompt.Answer(c.answer);
        Frame()->close();
        uitest::Flush();
        ASSERT_EQ(m_prompt.Boxes().size(), 1u);
        EXPECT_EQ(m_prompt.Boxes()[0].buttons, platform::PromptButtons::YesNoCancel);
        EXPECT_EQ(Frame()->isVisible(), !c.closes);
        // The cache is cleared so AUTHOR is read from the file on disk and not from a value an
        // earlier read kept.
        platform::IniFile::ClearCache();
        std::string author;
        platform::IniFile::ReadString(path, "INFORMATION", "AUTHOR", author);
        // With No or Cancel nothing is written, so AUTHOR stays empty as in the script written
        // above, which has none.
        EXPECT_EQ(author, c.author);
        m_app.reset();
    }
}

TEST_F(EditorTest, AScriptWhoseReadFailedIsNeverWrittenOver) {
    const std::string path = m_dir.file("broken.spt");
    // TRIAL2 has one cell more than TRIAL1: the read stops at TRIAL_DATA.
    std::string text = ScriptText("AUTHOR=lab7\r\nDATE=01/02/2015\r\n");
    const std::string row = "TRIAL2=<chair><CK_A>";
    // The row is replaced in place, so the broken file differs from a readable one only by the
    // extra cell.
    text.replace(text.find(row), row.size(), "TRIAL2=<chair><CK_A><extra>");
    // SETTINGS_COMMON is added at the end so the copy can be checked for a section the read never
    // reached.
    text += "[SETTINGS_COMMON]\r\nPAUSE=<300>\r\n";
    testsupport::WriteAll(path, text);
    ASSERT_TRUE(Start({path}));
    ASSERT_EQ(m_prompt.Boxes().size(), 1u);
    // The box text must begin with the not-read message: rfind from position 0 can only match a
    // prefix.
    EXPECT_EQ(m_prompt.Boxes()[0].text.rfind("@IDS_MSG_SCRIPT_NOT_READ@", 0), 0u) << m_prompt.Boxes()[0].text;
    EXPECT_EQ(Field(1003), "lab7");

    // Save asks for a name and leaves the file as it was.
    m_chooser.AnswerCancel();
    // Ctrl+S on a script whose read failed asks for a name as Save As does; cancelling leaves the
    // path and the original bytes as they were.
    Press(Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(m_chooser.Requests().size(), 1u);
    EXPECT_EQ(m_chooser.Requests()[0].kind, FileChooserRequest::Kind::Save);
    EXPECT_EQ(testsupport::ReadAll(path), text);
    EXPECT_EQ(Doc()->GetPathName(), path);

    // The new file keeps the sections the read never reached.
    const std::string copy = m_dir.file("copy.spt");
    m_chooser.Answer(copy);
    Press(Qt::Key_S, Qt::ControlModifier);
    // The path moves to the copy while the broken original still holds its bytes.
    EXPECT_EQ(testsupport::ReadAll(path), text);
    EXPECT_EQ(Doc()->GetPathName(), copy);
    EXPECT_FALSE(Doc()->IsModified());
    const std::string saved = testsupport::ReadAll(copy);
    for (const char* section : {"TRIAL_EVENTS", "SETTINGS_GROUP1", "SETTINGS_COMMON"})
        EXPECT_EQ(Section(saved, section), Section(text, section)) << section << "\n" << saved;
}

std::string ScriptFixture(const char* name) {
    // Reads a script of the fixtures' script folder as raw bytes, CRs included.
    return testsupport::ReadAll((testsupport::FixturesDir() / "script" / name).string());
}

TEST_F(EditorTest, SaveAsAfterAReadThatStoppedInASectionWritesEveryLineBack) {
    // Each fixture makes the read stop inside a section, so the start shows one box; a Save As
    // with no edit must then give the file back byte for byte and show no further box.
    for (const char* name : {"partial_row_gap.spt", "partial_row_key.spt", "partial_blank_command.spt"}) {
        SCOPED_TRACE(name);
        const std::string text = ScriptFixture(name);
        const std::string path = m_dir.file(name);
        testsupport::WriteAll(path, text);
        platform::IniFile::ClearCache();
        m_prompt.Clear();
        ASSERT_TRUE(Start({path}));
        ASSERT_EQ(m_prompt.Boxes().size(), 1u);  // the read stopped
        const std::string copy = m_dir.file(std::string("copy-") + name);
        m_chooser.Answer(copy);
        Press(Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(m_prompt.Boxes().size(), 1u);
        EXPECT_EQ(Doc()->GetPathName(), copy);
        EXPECT_EQ(testsupport::ReadAll(copy), text);
        m_app.reset();
    }
}

TEST_F(EditorTest, SaveAsNamesTheUnreadLinesAnEditWouldReplaceAndAsks) {
    // No row of the table was read (a key no row has): a row typed into the
    // empty table would take the place of TRIAL1 as the file has it.
    const std::string text = ScriptFixture("partial_row_key.spt");
    const std::string path = m_dir.file("rows.spt");
    testsupport::WriteAll(path, text);
    ASSERT_TRUE(Start({path}));
    // The empty table gets one row, written below as TRIAL1=<new><CK_A>, so the save would put it
    // in place of the unread TRIAL1.
    Doc()->GetDoc().GetScript()->SetTrialDataCell(0, 0, "new");
    Doc()->GetDoc().GetScript()->SetTrialDataCell(1, 0, "CK_A");
    Doc()->SetModifiedFlag();
    m_prompt.Clear();

    const std::string copy = m_dir.file("copy.spt");
    m_chooser.Answer(copy);
    // No to the question stops the save: no file appears at the copy's path, and the old path and
    // the modified flag stay.
    m_prompt.Answer(platform::IDNO);
    Press(Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(m_prompt.Boxes().size(), 1u);
    EXPECT_EQ(m_prompt.Boxes()[0].buttons, platform::PromptButtons::YesNo);
    // The box names each line an edit would replace by its section and its line as the file holds
    // it.
    EXPECT_NE(m_prompt.Boxes()[0].text.find("@IDS_MSG_LINES_WOULD_BE_LOST@\n[TRIAL_DATA] TRIAL1=<table><CK_A>"),
              std::string::npos)
        << m_prompt.Boxes()[0].text;
    EXPECT_FALSE(std::filesystem::exists(copy));
    EXPECT_EQ(Doc()->GetPathName(), path);
    EXPECT_TRUE(Doc()->IsModified());

    m_chooser.Answer(copy);
    // With Yes the save goes on: a second box is recorded, the new row takes TRIAL1's place, the
    // other unread lines, Row4 among them, are written as read, and the original file is
    // untouched.
    m_prompt.Answer(platform::IDYES);
    Press(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(m_prompt.Boxes().size(), 2u);
    EXPECT_EQ(Doc()->GetPathName(), copy);
    EXPECT_FALSE(Doc()->IsModified());
    const std::string saved = testsupport::ReadAll(copy);
    EXPECT_NE(saved.find("TRIAL1=<new><CK_A>\r\nTRIAL2=<chair><CK_L>\r\nRow4=<x>\r\nTRIAL3=<lamp><CK_A>\r\n"),
              std::string::npos)
        << saved;
    EXPECT_EQ(testsupport::ReadAll(path), text);
}

TEST_F(EditorTest, SaveKeepsCommentsAndEmptyResponseFields) {
    // Each fixture is saved over itself with no edit and must come back byte for byte, comments
    // and empty response fields included, with no box.
    for (const char* name : {"comments.spt", "empty_response_field.spt"}) {
        SCOPED_TRACE(name);
        const std::string text = ScriptFixture(name);
        const std::string path = m_dir.file(name);
        testsupport::WriteAll(path, text);
        platform::IniFile::ClearCache();
        m_prompt.Clear();
        ASSERT_TRUE(Start({path}));
        Doc()->SetModifiedFlag();
        Press(Qt::Key_S, Qt::ControlModifier);
        EXPECT_TRUE(m_prompt.Boxes().empty());
        EXPECT_FALSE(Doc()->IsModified());
        EXPECT_EQ(testsupport::ReadAll(path), text);
        m_app.reset();
    }
}

TEST_F(EditorTest, ValuesHoldingALoneCarriageReturnSaveBackAsRead) {
    // A lone CR inside a value is no line break for the reader: it is in a
    // field, a cell, a command, an unmodelled key and at a value's end. The
    // file already holds the editor's stamp, so a save must give it back
    // byte for byte.
    const std::string path = m_dir.file("lone-cr.spt");
    const std::string text =
        testsupport::ReadAll((testsupport::FixturesDir() / "quilgenscript" / "lone_cr.spt").string());
    // The fixture is checked to hold a lone CR, or the byte-for-byte comparison below would prove
    // nothing about it.
    ASSERT_NE(text.find("lexical\rtest"), std::string::npos);
    testsupport::WriteAll(path, text);
    ASSERT_TRUE(Start({path}));
    ASSERT_TRUE(m_prompt.Boxes().empty()) << m_prompt.Boxes()[0].text;

    Doc()->SetModifiedFlag();
    Press(Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(m_prompt.Boxes().empty()) << m_prompt.Boxes()[0].text;
    EXPECT_FALSE(Doc()->IsModified());
    EXPECT_EQ(testsupport::ReadAll(path), text);

    // Text typed into a field is one line of the script whatever it holds;
    // typed at the end, where a click after the text puts the cursor (the
    // field shows its start).
    Control<QLineEdit>(1005)->end(false);
    Type(1005, " again");
    Press(Qt::Key_S, Qt::ControlModifier);
    platform::IniFile::ClearCache();
    // Once the field has been edited, the CR in PURPOSE comes back as a space, so the value saves
    // as one line.
    EXPECT_EQ(platform::IniFile::GetString(path, "INFORMATION", "PURPOSE"), "lexical test again");
}

TEST_F(EditorTest, ASaveThatCannotWriteKeepsPathFlagAndOldFile) {
    const std::string path = m_dir.file("kept.spt");
    const std::string text = ScriptText("DATE=01/02/2015\r\n");
    testsupport::WriteAll(path, text);
    std::filesystem::create_directories(m_dir.path() / "closed");
    testsupport::WriteAll(m_dir.file("plain-file"), "x");
    // What lies where the script would go is left there, and named.
    ASSERT_EQ(::mkfifo(m_dir.file("pipe.spt").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("gone/target.spt", m_dir.file("dangling.spt").c_str()), 0);
    // A link naming itself makes a loop of links.
    ASSERT_EQ(::symlink("loop.spt", m_dir.file("loop.spt").c_str()), 0);
    struct Case {
        const char* name;
        std::string target;
        bool needsNonRoot;
        // Why, under the path.
        const char* why;
    } cases[] = {
        {"read-only folder", m_dir.file("closed/new.spt"), true, "@IDS_SAVE_FAILED_NO_RIGHT@"},
        {"folder that is a file", m_dir.file("plain-file/new.spt"), false, "@IDS_SAVE_FAILED_NO_FOLDER@"},
        {"named pipe", m_dir.file("pipe.spt"), false, "@IDS_SAVE_REFUSED_FIFO@"},
        {"link whose target does not exist", m_dir.file("dangling.spt"), false, "@IDS_SAVE_REFUSED_DANGLING_LINK@"},
        {"loop of links", m_dir.file("loop.spt"), false, "@IDS_SAVE_REFUSED_LINK_LOOP@"},
    };
    ::chmod((m_dir.path() / "closed").c_str(), 0500);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // As root the read-only folder can still be written, so that case is skipped there.
        if (c.needsNonRoot && testsupport::RunningAsRoot()) continue;
        // The target's state is taken before the save so it can be shown to be left as it was.
        const std::string before = testsupport::Describe(c.target);
        // A save that waited in the open of the pipe fails here.
        testsupport::FifoGuard guard(m_dir.file("pipe.spt"), std::chrono::seconds(20));
        ASSERT_TRUE(Start({path}));
        Type(1003, "x");
        m_prompt.Clear();
        m_chooser.Answer(c.target);
        // Save As comes from the menu command, and the chooser hands it the case's target.
        uitest::Command(Frame(), CMainFrame::ID_FILE_SAVE_AS)->trigger();
        ASSERT_EQ(m_prompt.Boxes().size(), 1u);
        // The warning names the target on its first line and the reason on the second.
        EXPECT_EQ(m_prompt.Boxes()[0].text, "@IDS_CANNOT_SAVE_FILE@ " + c.target + "\n" + c.why);
        EXPECT_EQ(m_prompt.Boxes()[0].caption, "@IDS_WARNING@");
        EXPECT_EQ(Doc()->GetPathName(), path);
        EXPECT_TRUE(Doc()->IsModified());
        EXPECT_EQ(testsupport::ReadAll(path), text);
        EXPECT_EQ(testsupport::Describe(c.target), before);
        Doc()->SetModifiedFlag(false);
        m_app.reset();
    }
    ::chmod((m_dir.path() / "closed").c_str(), 0700);
    // Nothing is left beside the old file either.
    std::vector<std::string> names;
    // The folder is listed to show that no failed save left a temporary or partial file: only the
    // script and the entries made for the cases remain.
    for (const auto& entry : std::filesystem::directory_iterator(m_dir.path()))
        names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names,
              (std::vector<std::string>{"closed", "dangling.spt", "kept.spt", "loop.spt", "pipe.spt", "plain-file"}));
}

TEST_F(EditorTest, NewForgetsEveryGroupAndFlagOfTheLastScript) {
    const std::string path = m_dir.file("common.spt");
    testsupport::WriteAll(
        path, ScriptText("DATE=01/02/2015\r\nVERSION=1.0.0.0\r\n") + "[SETTINGS_COMMON]\r\nPAUSE=<300>\r\n");
    ASSERT_TRUE(Start({path}));
    ScriptBase* script = Doc()->GetDoc().GetScript();
    ASSERT_TRUE(script->IsCommonGroupPresent());
    ASSERT_EQ(script->GetGroupCount(), 2);
    // Groups and flags are set so New has something to clear: both new-group flags, group 2 as
    // current and a pause of 900.
    script->SetNewCommonGroup(true);
    script->SetNewGroup(true);
    script->SetCurrentGroupNumber(2);
    script->GetCurrentSettings()->SetPause(900);

    Press(Qt::Key_N, Qt::ControlModifier);
    // After New the same script object holds no group, no flag, group 1 as current and a pause of
    // 0, while the fields show the editor's stamp and nothing else.
    EXPECT_EQ(script->GetGroupCount(), 0);
    EXPECT_FALSE(script->IsCommonGroupPresent());
    EXPECT_FALSE(script->IsNewCommonGroup());
    EXPECT_FALSE(script->IsNewGroup());
    EXPECT_EQ(script->GetCurrentGroup(), 1);
    EXPECT_EQ(script->GetPause(), 0);
    EXPECT_EQ(Field(1001), "07/03/2016");
    EXPECT_EQ(Field(1002), "9.9.9.9");
    for (int id : {1003, 1004, 1005, 1006}) EXPECT_EQ(Field(id), "") << id;
    EXPECT_TRUE(Doc()->GetPathName().empty());

    // A new script saved holds nothing of the last one, and loads again.
    const std::string fresh = m_dir.file("fresh.spt");
    m_chooser.Answer(fresh);
    Press(Qt::Key_S, Qt::ControlModifier);
    const std::string saved = testsupport::ReadAll(fresh);
    // Neither a settings section nor a trial row of the last script reaches the saved file.
    EXPECT_EQ(saved.find("SETTINGS"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("TRIAL1"), std::string::npos) << saved;
    m_prompt.Clear();
    // Opening the saved file again must show no box and give a complete read.
    ASSERT_TRUE(Doc()->OpenDocumentFile(fresh));
    EXPECT_TRUE(m_prompt.Boxes().empty()) << m_prompt.Boxes()[0].text;
    EXPECT_FALSE(Doc()->GetDoc().IsReadIncomplete());
}

TEST_F(EditorTest, OpenClearsTheEditorFlagsOfTheLastScript) {
    const std::string first = m_dir.file("first.spt");
    const std::string second = m_dir.file("second.spt");
    testsupport::WriteAll(first, ScriptText("DATE=01/02/2015\r\n"));
    testsupport::WriteAll(second, ScriptText("DATE=02/02/2015\r\n"));
    ASSERT_TRUE(Start({first}));
    Doc()->GetDoc().GetScript()->SetNewCommonGroup(true);
    Doc()->GetDoc().GetScript()->SetNewGroup(true);
    // Opening a second script clears both new-group flags set on the first and shows the second's
    // DATE.
    ASSERT_TRUE(Doc()->OpenDocumentFile(second));
    EXPECT_FALSE(Doc()->GetDoc().GetScript()->IsNewCommonGroup());
    EXPECT_FALSE(Doc()->GetDoc().GetScript()->IsNewGroup());
    EXPECT_EQ(Field(1001), "02/02/2015");
}

// A feedback key whose list names no item holds nothing the editor can
// compose; the user did not touch it, so the save writes its line as read.
// Alone in SETTINGS_COMMON, it is what keeps that group a group.
TEST_F(EditorTest, AFeedbackKeyWhoseListNamesNoItemIsSavedAsRead) {
    struct Case {
        const char* name;
        std::string common;  // the lines of SETTINGS_COMMON
    } cases[] = {
        {"text feedback alone", "TEXT_FEEDBACK=<POSITIVE\r\n"},
        {"display feedback alone", "DISPLAY_FEEDBACK=<POSITIVE\r\n"},
        {"sound feedback, an empty list closed", "SOUND_FEEDBACK=<NEGATIVE>\r\n"},
        {"beside a key with a value", "TEXT_FEEDBACK=<POSITIVE\r\nPAUSE=<300>\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = m_dir.file("feedback.spt");
        std::string text = ScriptText("DATE=07/03/2016\r\nVERSION=9.9.9.9\r\n");
        // SETTINGS_COMMON goes just before SETTINGS_GROUP1, so its lines stand in the file exactly
        // as the case gives them.
        text.insert(text.find("[SETTINGS_GROUP1]"), "[SETTINGS_COMMON]\r\n" + c.common);
        testsupport::WriteAll(path, text);
        platform::IniFile::ClearCache();
        m_prompt.Clear();
        ASSERT_TRUE(Start({path}));
        ASSERT_TRUE(Doc()->GetDoc().GetScript()->IsCommonGroupPresent());
        ASSERT_EQ(Doc()->GetDoc().GetScript()->GetGroupCount(), 2);

        Doc()->SetModifiedFlag();
        Press(Qt::Key_S, Qt::ControlModifier);
        EXPECT_TRUE(m_prompt.Boxes().empty());
        EXPECT_FALSE(Doc()->IsModified());
        // The file comes back unchanged, the unfinished or empty lists included.
        EXPECT_EQ(testsupport::ReadAll(path), text);

        platform::IniFile::ClearCache();
        // A separate ScriptZandrel loads the saved file, so the common group is shown to survive a
        // read outside the editor.
        ScriptZandrel again;
        again.SetFilePath(path.c_str());
        ASSERT_TRUE(again.Load(true));
        EXPECT_TRUE(again.IsCommonGroupPresent());
        EXPECT_EQ(again.GetGroupCount(), 2);
        m_app.reset();
    }
}

}  // namespace
