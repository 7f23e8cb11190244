// The string-table editor's window driven as a user drives it: a program
// folder with a French and an English file, real widgets offscreen, clicks and
// keys; only the platform's boxes and choosers are faked.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>
#include <filesystem>

#include "CMainFrame.h"
#include "CQuilStringTableApp.h"
#include "CQuilStringTableView.h"
#include "DlgNewCountry.h"
#include "GridCtrl.h"
#include "IniFile.h"
#include "LibResourceString.h"
#include "SettingsStore.h"
#include "Process.h"
#include "ProgramSandbox.h"
#include "RecordingFakes.h"
#include "StringTableDocument.h"
#include "SystemAppVersion.h"
#include "TextCodec.h"
#include "UiHarness.h"

namespace {

using testsupport::ReadAll;
using testsupport::WriteAll;

// Reference file for the window: STRING_USUAL holds three keys, and IDS_NEW_KEY among them is
// absent from the English file; its bytes are compared as they stand after each write, so the file
// must come out unchanged.
const std::string kFrench =
    "[HEADER]\r\nCOUNTRY=FRA\r\nLANGUAGE=Fran\xE7"
    "ais\r\nAUTHOR=ORVIKdev\r\nVERSION=QuilStringTable 1.0.0.0 | 2015-1-1\r\n"
    "\r\n"
    "[STRING_USUAL]\r\nIDS_YES=Oui\r\nIDS_MSG_CAPTURE_DATA=Saisissez les donn\xE9"
    "es\r\nIDS_NEW_KEY=Nouvelle cl\xE9\r\n"
    "\r\n"
    "[STRING_LANGUAGE_WIZARD]\r\nIDS_SECTION=Section\r\nIDS_TITLE=Titre\r\nIDS_HEADER=En-t\xEAte\r\n"
    "IDS_STRING_USUAL=Textes communs\r\nIDS_STRING_LANGUAGE_WIZARD=\xC9"
    "diteur\r\n";
// English is the current language at start; the file lacks IDS_NEW_KEY and holds a comment line
// that must survive when a value is rewritten.
const std::string kEnglish =
    "[HEADER]\r\nCOUNTRY=ENG\r\nLANGUAGE=English\r\nAUTHOR=ORVIKdev\r\nVERSION=QuilStringTable 1.0.0.0 | 2015-1-1\r\n"
    "\r\n"
    "[STRING_USUAL]\r\nIDS_YES=Yes\r\nIDS_MSG_CAPTURE_DATA=Enter the data\r\n"
    "; kept as it stands\r\n"
    "\r\n"
    "[STRING_LANGUAGE_WIZARD]\r\nIDS_SECTION=Section\r\nIDS_TITLE=Title\r\nIDS_HEADER=Header\r\n"
    "IDS_STRING_USUAL=Shared texts\r\nIDS_STRING_LANGUAGE_WIZARD=Editor\r\n";

class StringTableWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A QApplication must exist before any widget is made.
        uitest::EnsureApplication();
        WriteAll(m_box.LanguageFile("FRA"), kFrench);
        WriteAll(m_box.LanguageFile("ENG"), kEnglish);
        // The stamp reads the version block of the program file named after
        // the program, beside the language files.
        std::filesystem::create_symlink(m_built + "QuilStringTable", m_box.ProgramFolder() + "QuilStringTable");
        // Each test starts with English as the suite's language, stored under the package key that
        // Language() reads back.
        SetLanguage("ENG");
    }
    // Ends the program while the sandbox and recording fakes still exist, so anything it writes or
    // shows at shutdown is still captured.
    void TearDown() override { m_app.reset(); }

    static constexpr const char* kPackageKey = "Software\\ORVIKdev\\ZandrelPackage";
    static void SetLanguage(const char* code) {
        // Passing true creates the key when it is missing, so SetString has somewhere to write.
        ASSERT_TRUE(platform::SettingsStore::OpenKey(platform::Hive::User, kPackageKey, true));
        ASSERT_TRUE(platform::SettingsStore::SetString(platform::Hive::User, kPackageKey, "Language", code));
    }
    static std::string Language() {
        platform::SettingValue value;
        if (!platform::SettingsStore::Query(platform::Hive::User, kPackageKey, "Language", value)) return "<none>";
        return value.text;
    }

    void Start() {
        m_app = std::make_unique<CQuilStringTableApp>(false);
        ASSERT_TRUE(m_app->InitInstance({}));
        m_frame = m_app->GetMainFrame();
        // Fixes the stamp's day so Stamp() can predict it; with no version source given, the
        // version comes from the program file linked into the sandbox.
        m_app->GetDocument()->GetDoc().GetTable().SetStampSource(nullptr, [] { return STAMP_DATE{2016, 5, 31}; });
        m_frame->activateWindow();
        // Key clicks go to the active window, so the test waits until the frame really is active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_frame));
    }
    template <class T>
    T* Control(int id) const {
        // A missing control is reported with its id but the test carries on, so callers may
        // receive nullptr.
        T* widget = uitest::Control<T>(m_frame, id);
        EXPECT_NE(widget, nullptr) << id;
        return widget;
    }
    GridCtrl* Grid() const { return Control<GridCtrl>(CQuilStringTableView::IDC_GRID); }
    QTreeWidget* Sections() const { return Control<QTreeWidget>(CQuilStringTableView::IDC_LIST_SECTIONS); }

    void ClickSection(const std::string& name) {
        QTreeWidget* list = Sections();
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = list->topLevelItem(i);
            if (item->text(0).toStdString() == name) {
                list->scrollToItem(item);
                // Scrolling first keeps the item's centre inside the viewport, so the click lands
                // on it and selects it the way a user's click does.
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
                // Pending events are processed so the grid is filled before the caller reads it.
                uitest::Flush();
                return;
            }
        }
        // Reached only when no top-level item's first column matches the name.
        ADD_FAILURE() << "no section " << name;
    }
    int RowOf(const std::string& key) const {
        for (int r = 0; r < Grid()->GetRowCount(); ++r) {
            // Column 0 holds the key names; -1 is returned when the key is not listed.
            if (Grid()->GetItemText(r, 0).toStdString() == key) return r;
        }
        return -1;
    }
    void ClickKey(const std::string& key) {
        const int row = RowOf(key);
        ASSERT_GE(row, 0) << key;
        GridCtrl* grid = Grid();
        const QModelIndex cell = grid->GetModel()->index(row, 0);  // the text column
        grid->scrollTo(cell);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
        uitest::Flush();
    }
    void Type(const QString& text) {
        QLineEdit* edit = Control<QLineEdit>(CQuilStringTableView::IDC_EDIT_TRANSLATION);
        // Selecting everything first makes the typed text replace what the box shows, not add to
        // it.
        edit->selectAll();
        // QTest types ASCII only; other characters arrive as the keyboard
        // sends them, a key event carrying its text.
        for (const QChar c : text) {
            if (c.unicode() < 0x80) {
                QTest::keyClicks(edit, QString(c));
            } else {
                // Key code 0 with only text: QLineEdit inserts the event's text, so one press per
                // character is enough.
                QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
                QApplication::sendEvent(edit, &press);
            }
        }
    }
    void Validate() {
        QTest::mouseClick(Control<QPushButton>(CQuilStringTableView::IDC_VALIDATE), Qt::LeftButton);
        uitest::Flush();
    }
    void ChooseLanguage(const QString& code) {
        QComboBox* combo = Control<QComboBox>(CQuilStringTableView::IDC_COMBO_LANGUAGE);
        const int index = combo->findText(code);
        ASSERT_GE(index, 0) << code.toStdString();
        // Moving onto the entry already shown would not count as a choice, so the helper demands a
        // real change.
        ASSERT_NE(index, combo->currentIndex()) << "a change of language";
        // The user's choice with the keyboard: the combo's own activation.
        combo->setFocus();
        // Each arrow press moves one entry. The loop stops after as many presses as there are
        // entries, so a combo that does not move cannot loop forever.
        const Qt::Key key = index < combo->currentIndex() ? Qt::Key_Up : Qt::Key_Down;
        for (int i = 0; i < combo->count() && combo->currentIndex() != index; ++i) QTest::keyClick(combo, key);
        ASSERT_EQ(combo->currentIndex(), index);
        uitest::Flush();
    }
    std::string Version(const std::string& code) const {
        return platform::IniFile::GetString(m_box.LanguageFile(code), "HEADER", "VERSION");
    }
    std::string Stamp() const {
        // The expected stamp: program name, the built program's four-part product version, a bar
        // and the day fixed in Start.
        return "QuilStringTable " + SystemAppVersion((m_built + "QuilStringTable").c_str()).GetProductVersion(4) +
               " | 2016-5-31";
    }

    // Members are initialised in declaration order, so this holds the program folder as it was
    // before m_box is built; m_box.ProgramFolder() gives the sandbox's own folder.
    const std::string m_built = platform::ProgramFolder();
    testsupport::ProgramSandbox m_box;
    // These fakes record the boxes and file choosers the program opens, without showing them.
    uitest::RecordingPrompt m_prompt;
    uitest::RecordingFileChooser m_chooser;
    std::unique_ptr<CQuilStringTableApp> m_app;
    CMainFrame* m_frame = nullptr;
};

TEST_F(StringTableWindowTest, SectionsOfTheReferenceWithTheirTitlesInTheCurrentLanguage) {
    Start();
    QTreeWidget* list = Sections();
    // The sections come from the French reference, three of them, while their titles come from
    // English, the current language.
    ASSERT_EQ(list->topLevelItemCount(), 3);
    EXPECT_EQ(list->topLevelItem(0)->text(0).toStdString(), "HEADER");
    EXPECT_EQ(list->topLevelItem(0)->text(1).toStdString(), "Header");
    EXPECT_EQ(list->topLevelItem(1)->text(1).toStdString(), "Shared texts");
    EXPECT_EQ(list->headerItem()->text(0).toStdString(), "Section");
    EXPECT_EQ(list->headerItem()->text(1).toStdString(), "Title");
    EXPECT_EQ(Control<QComboBox>(CQuilStringTableView::IDC_COMBO_LANGUAGE)->currentText().toStdString(), "ENG");
    // No section is selected yet, so the grid is empty.
    EXPECT_EQ(Grid()->GetRowCount(), 0);
    EXPECT_TRUE(m_prompt.Boxes().empty());
}

TEST_F(StringTableWindowTest, ValidatedTranslationGoesIntoThatSectionAndNothingElseChanges) {
    Start();
    ClickSection("STRING_USUAL");
    // The reference gives STRING_USUAL three keys, including the one English lacks.
    ASSERT_EQ(Grid()->GetRowCount(), 3);
    ClickKey("IDS_YES");
    // The caption is the key with its IDS_ prefix dropped and its underscores turned into spaces.
    EXPECT_EQ(Control<QLabel>(CQuilStringTableView::IDC_CAPTION)->text().toStdString(), "YES");
    EXPECT_EQ(Control<QLabel>(CQuilStringTableView::IDC_REFERENCE_TEXT)->text().toStdString(), "Oui");
    EXPECT_EQ(Control<QLineEdit>(CQuilStringTableView::IDC_EDIT_TRANSLATION)->text().toStdString(), "Yes");
    // Validate stays off while the box matches the stored text.
    EXPECT_FALSE(Control<QPushButton>(CQuilStringTableView::IDC_VALIDATE)->isEnabled());
    Type("Yes, indeed");
    EXPECT_TRUE(Control<QPushButton>(CQuilStringTableView::IDC_VALIDATE)->isEnabled());
    Validate();
    std::string expected = kEnglish;
    // 11 is the length of 'IDS_YES=Yes', so only that value changes; the comment line and the CRLF
    // endings stay as they were.
    expected.replace(expected.find("IDS_YES=Yes"), 11, "IDS_YES=Yes, indeed");
    EXPECT_EQ(ReadAll(m_box.LanguageFile("ENG")), expected);
    EXPECT_EQ(ReadAll(m_box.LanguageFile("FRA")), kFrench);
    EXPECT_EQ(Grid()->GetItemText(RowOf("IDS_YES"), 1).toStdString(), "Yes, indeed");
    // After the write the box matches the file again, so Validate turns off.
    EXPECT_FALSE(Control<QPushButton>(CQuilStringTableView::IDC_VALIDATE)->isEnabled());
    EXPECT_TRUE(m_prompt.Boxes().empty());
}

TEST_F(StringTableWindowTest, OneStampPerStretchOfEdits) {
    Start();
    ClickSection("STRING_USUAL");
    ClickKey("IDS_YES");
    Type("Yes!");
    Validate();
    ClickKey("IDS_MSG_CAPTURE_DATA");
    Type("Type the data");
    Validate();
    // Validations write the values but leave VERSION alone; only the end of a stretch of edits
    // stamps it.
    EXPECT_EQ(Version("ENG"), "QuilStringTable 1.0.0.0 | 2015-1-1") << "not stamped at each key";
    ChooseLanguage("FRA");
    EXPECT_EQ(Language(), "FRA");
    // The language change ends the stretch: the file being left gets the stamp and the file chosen
    // stays as it was.
    EXPECT_EQ(Version("ENG"), Stamp());
    EXPECT_EQ(ReadAll(m_box.LanguageFile("FRA")), kFrench);
    // A switch back with nothing written stamps nothing.
    ASSERT_TRUE(platform::IniFile::WriteString(m_box.LanguageFile("ENG"), "HEADER", "VERSION", "kept"));
    ChooseLanguage("ENG");
    EXPECT_EQ(Version("ENG"), "kept");
    EXPECT_EQ(Version("FRA"), "QuilStringTable 1.0.0.0 | 2015-1-1");
}

TEST_F(StringTableWindowTest, TheEndOfTheProgramEndsTheStretch) {
    Start();
    ClickSection("STRING_USUAL");
    ClickKey("IDS_YES");
    Type("Yes!");
    Validate();
    EXPECT_TRUE(m_frame->close());
    // Destroying the app ends the stretch, which writes the stamp into the English file.
    m_app.reset();
    EXPECT_EQ(Version("ENG"), Stamp());
}

// Boxes have their own event loop; whatever was edited, the window's end
// ends the program.
TEST_F(StringTableWindowTest, ClosingTheWindowEndsTheProgram) {
    Start();
    m_prompt.AnswerLikeABox();
    ClickSection("STRING_USUAL");
    ClickKey("IDS_YES");
    Type("Yes!");
    Validate();
    // Leaves unvalidated text in the box, so the exit happens with an edit still open.
    Type("not validated");
    QSignalSpy ended(m_app.get(), &CQuilStringTableApp::ended);
    uitest::Command(m_frame, CMainFrame::ID_APP_EXIT)->trigger();
    // True once the app has emitted ended exactly once while events were processed.
    EXPECT_TRUE(uitest::WaitFor([&] { return ended.count() == 1; }));
    EXPECT_FALSE(m_frame->isVisible());
}

TEST_F(StringTableWindowTest, MissingKeyShowsTheMarkerInTheGridAndAnEmptyBox) {
    Start();
    ClickSection("STRING_USUAL");
    // A key the current file lacks shows as its '@KEY@' marker in the grid.
    EXPECT_EQ(Grid()->GetItemText(RowOf("IDS_NEW_KEY"), 1).toStdString(), "@IDS_NEW_KEY@");
    ClickKey("IDS_NEW_KEY");
    // The edit box stays empty, not filled with the marker.
    EXPECT_EQ(Control<QLineEdit>(CQuilStringTableView::IDC_EDIT_TRANSLATION)->text().toStdString(), "");
    // The label holds the reference text in UTF-8, converted from the file's single-byte form.
    EXPECT_EQ(Control<QLabel>(CQuilStringTableView::IDC_REFERENCE_TEXT)->text().toStdString(), "Nouvelle cl\xC3\xA9");
    ClickKey("IDS_MSG_CAPTURE_DATA");
    // Every underscore becomes a space once the prefix is gone.
    EXPECT_EQ(Control<QLabel>(CQuilStringTableView::IDC_CAPTION)->text().toStdString(), "MSG CAPTURE DATA");
}

TEST_F(StringTableWindowTest, ReadOnlyFileIsToldAndNothingChanges) {
    // Root ignores the read-only bit, so the write would not be refused.
    if (testsupport::RunningAsRoot()) GTEST_SKIP() << "root writes read-only files";
    Start();
    ClickSection("STRING_USUAL");
    ClickKey("IDS_YES");
    ::chmod(m_box.LanguageFile("ENG").c_str(), 0444);
    Type("Yes!");
    Validate();
    ASSERT_EQ(m_prompt.Texts().size(), 1u);
    const auto text = [](const char* key) {
        return platform::DecodeForDisplay(LibResourceString::GetInstance()->GetString(key));
    };
    // The box names the file on one line and the reason on the next.
    EXPECT_EQ(m_prompt.Texts()[0], text("IDS_CANNOT_SAVE_FILE") + " '" + m_box.LanguageFile("ENG") + "'\n" +
                                       text("IDS_SAVE_FAILED_NO_RIGHT"));
    // The refused text is still pending, so Validate stays on.
    EXPECT_TRUE(Control<QPushButton>(CQuilStringTableView::IDC_VALIDATE)->isEnabled());
    EXPECT_EQ(ReadAll(m_box.LanguageFile("ENG")), kEnglish);
}

TEST_F(StringTableWindowTest, CharacterTheFilesCannotHoldIsRefusedByName) {
    Start();
    ClickSection("STRING_USUAL");
    ClickKey("IDS_YES");
    Type(QString::fromUtf8("Ja \xE2\x9C\x93"));  // a check mark
    Validate();
    ASSERT_EQ(m_prompt.Texts().size(), 1u);
    // The refused character is quoted in the message in its UTF-8 form.
    EXPECT_NE(m_prompt.Texts()[0].find("'\xE2\x9C\x93'"), std::string::npos) << m_prompt.Texts()[0];
    EXPECT_EQ(ReadAll(m_box.LanguageFile("ENG")), kEnglish);
    // A Western accent is one byte of the file.
    Type(QString::fromUtf8("Oui, \xC3\xA9videmment"));
    Validate();
    // The accented letter is stored as a single byte, not as the two UTF-8 bytes typed.
    EXPECT_EQ(platform::IniFile::GetString(m_box.LanguageFile("ENG"), "STRING_USUAL", "IDS_YES"), "Oui, \xE9videmment");
}

TEST_F(StringTableWindowTest, ColumnsFillTheGridExactly) {
    Start();
    GridCtrl* grid = Grid();
    for (int width : {600, 733}) {
        grid->resize(width, 300);
        uitest::Flush();
        // The client width counts the row header as well as the viewport, and the two columns
        // together must cover exactly that width at both sizes.
        const int client = grid->viewport()->width() + grid->verticalHeader()->width();
        EXPECT_EQ(grid->GetColumnWidth(0) + grid->GetColumnWidth(1), client) << width;
        EXPECT_GE(grid->GetColumnWidth(0), CQuilStringTableView::KEY_COLUMN_WIDTH);
        EXPECT_GE(grid->GetColumnWidth(1), CQuilStringTableView::TEXT_COLUMN_WIDTH);
    }
    // Cells are changed only through the edit box, never in the grid itself.
    EXPECT_FALSE(grid->IsEditable());
}

TEST_F(StringTableWindowTest, SaveCommandsNeverWriteAndOpenOnlyNamesTheWindow) {
    Start();
    for (int id : {CMainFrame::ID_FILE_SAVE, CMainFrame::ID_FILE_SAVE_AS}) {
        // Both save commands stay disabled, so neither a click nor a shortcut can write a file.
        EXPECT_FALSE(uitest::Command(m_frame, id)->isEnabled()) << id;
    }
    m_chooser.Answer(m_box.LanguageFile("FRA"));
    // Ctrl+O opens the file chooser, which the fake answers with the French file.
    QTest::keyClick(m_frame, Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(m_chooser.Requests().size(), 1u);
    EXPECT_EQ(m_chooser.Requests()[0].fileName, "PackageString.*");
    EXPECT_NE(m_chooser.Requests()[0].filter.find("PackageString.*"), std::string::npos);
    // Opening only renames the window; the language setting and both files stay as they were.
    EXPECT_TRUE(m_frame->windowTitle().startsWith("PackageString.FRA"));
    EXPECT_EQ(Language(), "ENG") << "the texts stay those of the suite's language";
    EXPECT_EQ(ReadAll(m_box.LanguageFile("FRA")), kFrench);
    EXPECT_EQ(ReadAll(m_box.LanguageFile("ENG")), kEnglish);
}

// "QuilStringTable cat.bmp": a file only names the window, but one that is no
// language file is said and refused: the window opens unnamed, and keeps its
// name when one is opened later; the file is never written. A language file
// opens as before, without a box.
TEST_F(StringTableWindowTest, AFileThatIsNoLanguageFileIsSaid) {
    using namespace std::string_literals;
    const std::string picture = m_box.Data("cat.bmp");
    // Arbitrary bytes used only to check, at the end, that the file was never rewritten.
    const std::string pixels = "BM\x46\0\0\0\0\0\0\0\x36\0\0\0(\0\0\0\xff\xff"s;
    WriteAll(picture, pixels);
    m_app = std::make_unique<CQuilStringTableApp>(false);
    // The file is passed the way it would come from the command line.
    ASSERT_TRUE(m_app->InitInstance({.file = picture}));
    m_frame = m_app->GetMainFrame();
    ASSERT_EQ(m_prompt.Texts().size(), 1u);
    // The path comes first and the reason on the next line; the reason key is absent from the
    // English file, so it shows as its marker.
    EXPECT_EQ(m_prompt.Texts()[0], picture + "\n@IDS_MSG_NOT_A_LANGUAGE_FILE@");
    EXPECT_EQ(m_prompt.Boxes()[0].icon, platform::PromptIcon::Warning);
    EXPECT_FALSE(m_frame->windowTitle().contains("cat.bmp")) << m_frame->windowTitle().toStdString();
    m_chooser.Answer(m_box.LanguageFile("FRA"));
    m_frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_frame));
    QTest::keyClick(m_frame, Qt::Key_O, Qt::ControlModifier);
    EXPECT_TRUE(m_frame->windowTitle().startsWith("PackageString.FRA"));
    // A language file opens without a box, so the count stays at one.
    EXPECT_EQ(m_prompt.Texts().size(), 1u);
    // Refused by Open: the window keeps the name it had.
    m_chooser.Answer(picture);
    QTest::keyClick(m_frame, Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(m_prompt.Texts().size(), 2u);
    EXPECT_TRUE(m_frame->windowTitle().startsWith("PackageString.FRA")) << m_frame->windowTitle().toStdString();
    // Neither refusal wrote to the file.
    EXPECT_EQ(ReadAll(picture), pixels);
}

// The new-language dialog, opened by New.
class NewLanguageTest : public StringTableWindowTest {
protected:
    // Runs New; answer fills the dialog and closes it.
    void New(const std::function<void(QWidget*)>& answer) {
        // The answer runs once the modal dialog is shown; without it, the click below would block
        // in the dialog's own loop.
        uitest::ModalAnswer modal(answer);
        QAction* command = uitest::Command(m_frame, CMainFrame::ID_FILE_NEW);
        QTest::mouseClick(m_frame->GetToolBar()->widgetForAction(command), Qt::LeftButton);
        uitest::Flush();
        EXPECT_TRUE(modal.Answered());
        EXPECT_EQ(modal.AnsweredName().toStdString(), "d131");
    }
    static void Fill(QWidget* dialog, const QString& code, const QString& language, const QString& authors) {
        QTest::keyClicks(uitest::Control<QLineEdit>(dialog, DlgNewCountry::IDC_CODE), code);
        QTest::keyClicks(uitest::Control<QLineEdit>(dialog, DlgNewCountry::IDC_LANGUAGE), language);
        QTest::keyClicks(uitest::Control<QLineEdit>(dialog, DlgNewCountry::IDC_AUTHORS), authors);
    }
    static void Press(QWidget* dialog, int id) {
        QTest::mouseClick(uitest::Control<QPushButton>(dialog, id), Qt::LeftButton);
    }
};

TEST_F(NewLanguageTest, LowerCaseArrivesAsCapitalsAndAFourthCharacterCannotBeTyped) {
    Start();
    std::string typed;
    New([&](QWidget* dialog) {
        Fill(dialog, "engl", "", "");
        typed = uitest::Control<QLineEdit>(dialog, DlgNewCountry::IDC_CODE)->text().toStdString();
        // Button 2 is Cancel, as the check after the dialog shows; button 1 is OK.
        Press(dialog, 2);
    });
    // Lower case is raised to capitals and a fourth letter is refused, so typing four lower-case
    // letters gives three capitals.
    EXPECT_EQ(typed, "ENG");
    EXPECT_TRUE(m_prompt.Boxes().empty()) << "Cancel asks nothing";
}

TEST_F(NewLanguageTest, CodeThatIsNoCodeKeepsTheDialogOpen) {
    Start();
    // Too short, a slash and a space: each breaks the three-letters-or-digits rule.
    for (const char* code : {"en", "E/1", "E 1"}) {
        m_prompt.Clear();
        bool stayed = false;
        New([&](QWidget* dialog) {
            Fill(dialog, code, "x", "y");
            Press(dialog, 1);
            // Read before pressing Cancel: an invalid code must leave the dialog open.
            stayed = dialog->isVisible();
            Press(dialog, 2);
        });
        EXPECT_TRUE(stayed) << code;
        ASSERT_EQ(m_prompt.Texts().size(), 1u) << code;
        EXPECT_EQ(m_prompt.Texts()[0], "Country code must contains 3 characters (A-Z, 0-9)");
    }
    EXPECT_EQ(Language(), "ENG");
}

TEST_F(NewLanguageTest, ConfirmedLanguageGetsItsFileAndBecomesTheSuitesLanguage) {
    Start();
    // Yes answers the confirmation that follows OK.
    m_prompt.Answer(platform::IDYES);
    New([&](QWidget* dialog) {
        Fill(dialog, "deu", "Deutsch", "Lab team");
        Press(dialog, 1);
    });
    ASSERT_EQ(m_prompt.Texts().size(), 1u);
    EXPECT_EQ(m_prompt.Texts()[0], "Are you sure you want to create resources for country [DEU] ?");
    EXPECT_EQ(ReadAll(m_box.LanguageFile("DEU")),
              "[HEADER]\r\nCOUNTRY=DEU\r\nLANGUAGE=Deutsch\r\nAUTHOR=Lab team\r\nVERSION=" + Stamp() + "\r\n");
    EXPECT_EQ(Language(), "DEU");
    // The window follows: the new language is chosen, its titles are missing.
    EXPECT_EQ(Control<QComboBox>(CQuilStringTableView::IDC_COMBO_LANGUAGE)->currentText().toStdString(), "DEU");
    // DEU has no titles yet, so the section titles show as markers.
    EXPECT_EQ(Sections()->topLevelItem(1)->text(1).toStdString(), "@IDS_STRING_USUAL@");
}

TEST_F(NewLanguageTest, NoToTheConfirmationChangesNothing) {
    Start();
    // With no answer set, the confirmation is answered No.
    New([&](QWidget* dialog) {
        Fill(dialog, "DEU", "Deutsch", "Lab team");
        Press(dialog, 1);
    });
    EXPECT_EQ(m_prompt.Texts().size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(m_box.LanguageFile("DEU")));
    EXPECT_EQ(Language(), "ENG");
}

TEST_F(StringTableWindowTest, MissingReferenceFileIsToldWithItsPath) {
    // Without the French reference there are no sections to list, and the box gives the missing
    // path.
    std::filesystem::remove(m_box.LanguageFile("FRA"));
    Start();
    EXPECT_EQ(Sections()->topLevelItemCount(), 0);
    ASSERT_FALSE(m_prompt.Texts().empty());
    EXPECT_NE(m_prompt.Texts()[0].find(" : " + m_box.LanguageFile("FRA")), std::string::npos) << m_prompt.Texts()[0];
}

TEST_F(StringTableWindowTest, F1OpensTheManualPageAlone) {
    // Only a French manual exists; F1 must open it even though the language is English.
    std::filesystem::create_directories(m_box.ProgramFolder() + "Manual_FRA");
    WriteAll(m_box.ProgramFolder() + "Manual_FRA/quilstringtable.htm", "<html></html>");
    std::vector<std::vector<std::string>> started;
    // The launcher is replaced so that F1 records the command it would run; the previous launcher
    // is put back right after.
    platform::Launcher previous = platform::SetLauncherForTests([&](const std::vector<std::string>& argv, bool, int*) {
        started.push_back(argv);
        return true;
    });
    Start();
    QTest::keyClick(m_frame, Qt::Key_F1);
    platform::SetLauncherForTests(previous);
    ASSERT_EQ(started.size(), 1u);
    // Exactly one launch: the opener with the page's path and nothing else.
    EXPECT_EQ(started[0],
              (std::vector<std::string>{"xdg-open", m_box.ProgramFolder() + "Manual_FRA/quilstringtable.htm"}));
}

}  // namespace
