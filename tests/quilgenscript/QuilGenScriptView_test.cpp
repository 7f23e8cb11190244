/*
 * Tests the view's buttons and fields: editor buttons that refuse to open until the script holds
 * enough trial data and events, the modified flag after a trial-data editor returns, the text
 * encoding a script is read and written in, long values shown from their start, and a remark typed
 * on several lines. Each test writes a script with ScriptText, starts the app on it, works the
 * controls with Click, Type and key presses, and reads the saved file back through IniFile after
 * clearing its cache.
 */
#include <QDialog>

#include "EditorTestSupport.h"

namespace {

using editortest::EditorTest;
using editortest::ScriptText;

TEST_F(EditorTest, TheButtonsAskForTrialDataAndEventsFirst) {
    struct Case {
        int rows;
        int commands;
        int button;
        const char* message;  // "" when the button goes on to its editor
    } cases[] = {
        {1, 3, 1008, "@IDS_MSG_CAPTURE_DATA@"},
        {1, 3, 1009, "@IDS_MSG_CAPTURE_DATA@"},
        {2, 2, 1009, "@IDS_MSG_CAPTURE_EVENTS@"},
        {2, 2, 1008, ""},
        {2, 3, 1009, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + " rows, " + std::to_string(c.commands) + " commands, button " +
                     std::to_string(c.button));
        const std::string path = m_dir.file("buttons.spt");
        // ScriptText is given the case's row and command counts, so each case sets how much trial
        // data and how many events the file holds.
        testsupport::WriteAll(path, ScriptText("DATE=01/02/2015\r\n", c.rows, c.commands));
        platform::IniFile::ClearCache();
        ASSERT_TRUE(Start({path}));
        m_prompt.Clear();
        {
            // A button that goes on opens its editor, closed here at once.
            uitest::ModalAnswer editor([](QWidget* widget) {
                if (auto* dialog = qobject_cast<QDialog*>(widget)) dialog->reject();
            });
            Click(c.button);
            // The editor opens only when no message is expected; button 1008 opens d169 and 1009
            // opens d143.
            EXPECT_EQ(editor.Answered(), !*c.message);
            if (!*c.message) {
                EXPECT_EQ(editor.AnsweredName(), c.button == 1008 ? QStringLiteral("d169") : QStringLiteral("d143"));
            }
        }
        const std::vector<std::string> texts = m_prompt.Texts();
        if (*c.message) {
            ASSERT_EQ(texts.size(), 1u);
            EXPECT_EQ(texts[0], c.message);
            // The refusal box shows no icon.
            EXPECT_EQ(m_prompt.Boxes()[0].icon, platform::PromptIcon::None);
        } else {
            EXPECT_TRUE(texts.empty());
        }
        // Neither a refusal nor an editor opened and rejected marks the script.
        EXPECT_FALSE(Doc()->IsModified());
        m_app.reset();
    }
}

TEST_F(EditorTest, AnEditorThatChangedTheScriptMarksItWhateverClosedIt) {
    struct Case {
        int result;
        bool changed;
        bool modified;
    } cases[] = {
        {platform::IDOK, true, true},
        {platform::IDCANCEL, true, true},
        {platform::IDCANCEL, false, false},
        {platform::IDOK, false, true},
    };
    const std::string path = m_dir.file("dialogs.spt");
    testsupport::WriteAll(path, ScriptText("DATE=01/02/2015\r\n", 2, 3));
    for (const Case& c : cases) {
        ASSERT_TRUE(Start({path}));
        int runs = 0;
        // The trial-data dialog is replaced by a function that counts its runs, checks it gets the
        // document's script, and returns the case's result and changed flag.
        m_app->GetView()->SetTrialDataDialog([&](ScriptBase* script, QWidget*) {
            ++runs;
            EXPECT_EQ(script, Doc()->GetDoc().GetScript());
            return CQuilGenScriptView::DialogOutcome{c.result, c.changed};
        });
        Click(1007);
        EXPECT_EQ(runs, 1);
        // The script is marked when the editor changed it, whichever button closed it, and also
        // after OK with no change; only Cancel with no change leaves it unmarked.
        EXPECT_EQ(Doc()->IsModified(), c.modified);
        Doc()->SetModifiedFlag(false);
        m_app.reset();
    }
}

TEST_F(EditorTest, AWindows1252ScriptShowsItsLettersAndStaysWindows1252) {
    const std::string path = m_dir.file("accents.spt");
    // The file holds the one-byte Windows-1252 form of a letter, and the field shows that letter's
    // two-byte UTF-8 form.
    testsupport::WriteAll(path, ScriptText("DATE=01/02/2015\r\nPURPOSE=d\xe9"
                                           "cision\r\n"));
    ASSERT_TRUE(Start({path}));
    EXPECT_EQ(Field(1005),
              "d\xc3\xa9"
              "cision");
    Type(1003, QString::fromUtf8("\xc3\xa8ve"));
    Press(Qt::Key_S, Qt::ControlModifier);
    platform::IniFile::ClearCache();
    std::string author, purpose;
    platform::IniFile::ReadString(path, "INFORMATION", "AUTHOR", author);
    platform::IniFile::ReadString(path, "INFORMATION", "PURPOSE", purpose);
    // The typed letter is written back in one byte, the encoding the file was read in.
    EXPECT_EQ(author, "\xe8ve");
    EXPECT_EQ(purpose,
              "d\xe9"
              "cision");
}

// A purpose longer than its field shows its first words, in every field of
// one line, once the script is open.
TEST_F(EditorTest, ALongFieldShowsItsStart) {
    const std::string path = m_dir.file("long.spt");
    // The value runs past 300 characters, longer than either field.
    const std::string purpose = "Lexical decision: " + std::string(300, 'w') + " end";
    testsupport::WriteAll(path, ScriptText("DATE=01/02/2015\r\nPURPOSE=" + purpose + "\r\nAUTHOR=" + purpose + "\r\n"));
    ASSERT_TRUE(Start({path}));
    for (int id : {1003, 1005}) {
        auto* line = Control<QLineEdit>(id);
        ASSERT_NE(line, nullptr) << id;
        EXPECT_EQ(line->text().toStdString(), purpose) << id;
        // A cursor at 0 is what makes each field show the value's start.
        EXPECT_EQ(line->cursorPosition(), 0) << id;
    }
}

TEST_F(EditorTest, AUtf8ScriptStaysUtf8AndANewScriptIsWindows1252) {
    const std::string path = m_dir.file("utf8.spt");
    testsupport::WriteAll(path, ScriptText("DATE=01/02/2015\r\nPURPOSE=d\xc3\xa9"
                                           "cision\r\n"));
    ASSERT_TRUE(Start({path}));
    EXPECT_EQ(Field(1005),
              "d\xc3\xa9"
              "cision");
    Type(1003, QString::fromUtf8("\xc3\xa8ve"));
    Press(Qt::Key_S, Qt::ControlModifier);
    platform::IniFile::ClearCache();
    std::string author;
    platform::IniFile::ReadString(path, "INFORMATION", "AUTHOR", author);
    // This file was read as UTF-8, so the same typed letter is written in two bytes.
    EXPECT_EQ(author, "\xc3\xa8ve");

    Press(Qt::Key_N, Qt::ControlModifier);
    Type(1003, QString::fromUtf8("\xc3\xa8ve"));
    const std::string fresh = m_dir.file("fresh.spt");
    m_chooser.Answer(fresh);
    Press(Qt::Key_S, Qt::ControlModifier);
    platform::IniFile::ClearCache();
    platform::IniFile::ReadString(fresh, "INFORMATION", "AUTHOR", author);
    // A script made by New is saved in Windows-1252, so the letter takes one byte.
    EXPECT_EQ(author, "\xe8ve");
}

TEST_F(EditorTest, ARemarkTypedOnSeveralLinesIsSavedAsOneLine) {
    const std::string path = m_dir.file("remark.spt");
    testsupport::WriteAll(path, ScriptText("DATE=01/02/2015\r\n"));
    ASSERT_TRUE(Start({path}));
    auto* remark = Control<QPlainTextEdit>(1006);
    remark->setFocus();
    QTest::keyClicks(remark, "first");
    // Return starts a second line in the remark; the save joins the lines with a space and still
    // writes the editor's own DATE.
    QTest::keyClick(remark, Qt::Key_Return);
    QTest::keyClicks(remark, "second");
    EXPECT_TRUE(Doc()->IsModified());
    Press(Qt::Key_S, Qt::ControlModifier);
    platform::IniFile::ClearCache();
    std::string rem, date;
    platform::IniFile::ReadString(path, "INFORMATION", "REM", rem);
    platform::IniFile::ReadString(path, "INFORMATION", "DATE", date);
    EXPECT_EQ(rem, "first second");
    EXPECT_EQ(date, "07/03/2016");
}

}  // namespace
