/*
 * Drives the settings wizard (SheetSettingCommon) through its modal loop and checks both what it
 * shows and what it writes back into the open script's settings groups. Each test opens a script
 * text, usually F1(), selects a group with RetrieveGroup, then calls Run with a list of keys. Run
 * builds one wizard page per key and hands the sheet to a callback through uitest::ModalAnswer,
 * which clicks and types as a user would. Controls are found on the current page by numeric id
 * through On<T>, and message boxes are read back from m_prompt. After Run returns, the test
 * re-reads the group to see what Next, Finish or a refusal stored.
 */
#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

#include <functional>

#include "EditorTestSupport.h"
#include "GridCtrl.h"
#include "LibResourceString.h"
#include "PageScriptKeyBase.h"
#include "ScriptBase.h"
#include "SettingDisplay.h"
#include "SheetSettingCommon.h"

namespace {

using editortest::EditorTest;

// Key numbers given to SettingDisplay::GetPageType in Run; each test lists them in the order its
// pages should appear.
constexpr int PAUSE = 2;
constexpr int CORRECT = 7;
constexpr int RESPONSE_FORMAT = 12;

using editortest::ChooseItem;
using editortest::DoubleClickRow;
using editortest::F1;
using editortest::TypeInto;

class SettingsWizardTest : public EditorTest {
protected:
    // Every check reads the script through this, so it shows whatever RetrieveGroup, Next or
    // Finish last left in the document's script.
    ScriptBase* Script() { return Doc()->GetDoc().GetScript(); }

    // Runs the wizard on the script's current settings for the keys given,
    // as the settings dialog does, and lets `answer` work in it.
    int Run(const std::vector<int>& keys, int group, const std::function<void(SheetSettingCommon*)>& answer) {
        SettingDisplay table;
        // Page types are looked up per key, so types[i] pairs with keys[i]; both arrays reach the
        // sheet only as raw pointers plus one count, so they must stay the same length.
        std::vector<int> types;
        for (int key : keys) types.push_back(table.GetPageType(key));
        SheetSettingCommon sheet(group, Script(), keys.data(), types.data(), static_cast<int>(keys.size()), "caption",
                                 Frame());
        int result = 0;
        // If the callback leaves the sheet open, for example after a refused Finish, reject()
        // closes it so DoModal returns instead of waiting for a user.
        uitest::ModalAnswer modal([&](QWidget* widget) {
            EXPECT_EQ(widget, &sheet);
            answer(&sheet);
            if (sheet.isVisible()) sheet.reject();
        });
        result = sheet.DoModal();
        // Fails the test if the sheet never went modal and the callback therefore never ran.
        EXPECT_TRUE(modal.Answered());
        return result;
    }
    static QAbstractButton* Button(SheetSettingCommon* sheet, QWizard::WizardButton which) {
        return sheet->button(which);
    }
    static void Next(SheetSettingCommon* sheet) {
        QTest::mouseClick(sheet->button(QWizard::NextButton), Qt::LeftButton);
    }
    static void Back(SheetSettingCommon* sheet) {
        QTest::mouseClick(sheet->button(QWizard::BackButton), Qt::LeftButton);
    }
    static void Finish(SheetSettingCommon* sheet) {
        QTest::mouseClick(sheet->button(QWizard::FinishButton), Qt::LeftButton);
    }
    static QWidget* Page(SheetSettingCommon* sheet) { return sheet->currentPage(); }
    // Searches only the current page, which is why the tests fetch a control again after each Next
    // or Back.
    template <class T>
    static T* On(SheetSettingCommon* sheet, int id) {
        return uitest::Control<T>(sheet->currentPage(), id);
    }
    static QStringList Items(QListWidget* list) {
        QStringList out;
        for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
        return out;
    }
    // Parameters of a key of the script's current settings.
    std::string Current(ScriptKeyBase* (ScriptSectionSettings::*key)()) {
        ScriptSectionSettings settings = Script()->GetSettings();
        return (settings.*key)()->GetValue();
    }
};

// ---- The wizard frame: buttons, order, refusal, result -----------------------

TEST_F(SettingsWizardTest, PagesFollowTheTicksWithBackNextAndFinishWhereTheyBelong) {
    Open(F1());
    ASSERT_TRUE(Script()->RetrieveGroup(0));
    const int result = Run({PAUSE, CORRECT, RESPONSE_FORMAT}, 1, [&](SheetSettingCommon* sheet) {
        ASSERT_EQ(sheet->GetPageCount(), 3);
        EXPECT_EQ(sheet->windowTitle(), QStringLiteral("caption"));
        struct Expect {
            const char* title;
            bool back, next, finish;
        };
        // Per page: the title expected in label 1127 and which buttons show; the first page has no
        // usable Back, the middle page shows Back and Next, and the last swaps Next for Finish.
        const Expect pages[] = {{"@IDS_RADIOPAUSE@", false, true, false},
                                {"@IDS_RADIOCORRECT@", true, true, false},
                                {"@IDS_RADIOFILERESPONSE@", true, false, true}};
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(On<QLabel>(sheet, 1127)->text(), QString::fromLatin1(pages[i].title));
            // Every page repeats the same caption, naming group 1 of the settings section.
            EXPECT_EQ(On<QLineEdit>(sheet, 500)->text(),
                      QStringLiteral("@IDS_NUMGROUPDEFINITION@ [@IDS_SECTION_SETTINGS_GROUP@1]"));
            EXPECT_EQ(
                Button(sheet, QWizard::BackButton)->isVisible() && Button(sheet, QWizard::BackButton)->isEnabled(),
                pages[i].back);
            EXPECT_EQ(Button(sheet, QWizard::NextButton)->isVisible(), pages[i].next);
            EXPECT_EQ(Button(sheet, QWizard::FinishButton)->isVisible(), pages[i].finish);
            // Next is pressed only on the first two pages, since the last has no visible Next;
            // Finish there ends the wizard with ID_WIZFINISH.
            if (i < 2) Next(sheet);
        }
        Finish(sheet);
    });
    EXPECT_EQ(result, SheetSettingCommon::ID_WIZFINISH);
    // Passing through all pages with their loaded values raises no message box.
    EXPECT_TRUE(m_prompt.Texts().empty());
}

// A single page is both first and last, so only Finish shows and Back is disabled. Escape and the
// Cancel button both end with IDCANCEL, and the pause stays at 500.
TEST_F(SettingsWizardTest, OnePageShowsFinishAloneAndCancelOrEscapeGiveTwo) {
    Open(F1());
    ASSERT_TRUE(Script()->RetrieveGroup(0));
    EXPECT_EQ(Run({PAUSE}, 1,
                  [](SheetSettingCommon* sheet) {
                      EXPECT_FALSE(Button(sheet, QWizard::NextButton)->isVisible());
                      EXPECT_TRUE(Button(sheet, QWizard::FinishButton)->isVisible());
                      EXPECT_FALSE(Button(sheet, QWizard::BackButton)->isEnabled());
                      QTest::keyClick(sheet, Qt::Key_Escape);
                  }),
              platform::IDCANCEL);
    EXPECT_EQ(
        Run({PAUSE}, 1,
            [](SheetSettingCommon* sheet) { QTest::mouseClick(sheet->button(QWizard::CancelButton), Qt::LeftButton); }),
        platform::IDCANCEL);
    // Nothing was stored.
    ASSERT_TRUE(Script()->RetrieveGroup(0));
    EXPECT_EQ(Script()->GetPause(), 500);
}

TEST_F(SettingsWizardTest, ARefusedNextOrFinishKeepsThePageAndTheScript) {
    Open(F1());
    ASSERT_TRUE(Script()->RetrieveGroup(0));
    // Emptying the correct-value combo on the first page and pressing Next gives IDS_MSG16, keeps
    // page 0 and leaves #ANSWER in the script.
    Run({CORRECT, PAUSE}, 1, [&](SheetSettingCommon* sheet) {
        QComboBox* combo = On<QComboBox>(sheet, 1183);
        combo->setFocus();
        combo->lineEdit()->selectAll();
        QTest::keyClick(combo->lineEdit(), Qt::Key_Delete);
        Next(sheet);
        EXPECT_EQ(sheet->currentPage(), sheet->GetPage(0));
        EXPECT_EQ(m_prompt.Texts(), std::vector<std::string>{"@IDS_MSG16@"});
        EXPECT_EQ(Script()->GetCorrect(), "#ANSWER");
    });
    // Here the pause page is passed first, then 'abc' in the combo is refused at Finish; the sheet
    // stays visible on page 1, and Run's reject() closes it afterwards.
    Run({PAUSE, CORRECT}, 1, [&](SheetSettingCommon* sheet) {
        Next(sheet);
        QComboBox* combo = On<QComboBox>(sheet, 1183);
        combo->lineEdit()->selectAll();
        QTest::keyClicks(combo->lineEdit(), "abc");
        Finish(sheet);
        EXPECT_TRUE(sheet->isVisible());
        EXPECT_EQ(sheet->currentPage(), sheet->GetPage(1));
    });
    EXPECT_EQ(m_prompt.Texts().back(), "@IDS_MSG24@ @IDS_MSG25@ 2.");
}

// ---- The page contract: copies, Back, storing the group ------------------------

TEST_F(SettingsWizardTest, AfterBackNextKeepsWhatLaterPagesHandedOver) {
    // Next stores a page's value into the script at once, which the check after the second Next
    // shows before any Finish.
    Open(F1());
    ASSERT_TRUE(Script()->RetrieveGroup(0));
    Run({PAUSE, CORRECT, RESPONSE_FORMAT}, 1, [&](SheetSettingCommon* sheet) {
        TypeInto(On<QLineEdit>(sheet, 1205), "750");
        Next(sheet);
        QComboBox* combo = On<QComboBox>(sheet, 1183);
        combo->lineEdit()->selectAll();
        QTest::keyClicks(combo->lineEdit(), "#1");
        Next(sheet);
        EXPECT_EQ(Script()->GetCorrect(), "#1");
        Back(sheet);
        // Back stores nothing, but the page keeps its typed text; the next Next from page 0 then
        // writes 800 and leaves the #1 stored earlier by page 1 alone.
        Back(sheet);
        // The page keeps what was typed; Back wrote nothing.
        EXPECT_EQ(On<QLineEdit>(sheet, 1205)->text(), QStringLiteral("750"));
        TypeInto(On<QLineEdit>(sheet, 1205), "800");
        Next(sheet);
        EXPECT_EQ(Script()->GetCorrect(), "#1");
        EXPECT_EQ(Script()->GetPause(), 800);
        Next(sheet);
        Finish(sheet);
    });
    ASSERT_TRUE(Script()->RetrieveGroup(0));
    EXPECT_EQ(Script()->GetPause(), 800);
    EXPECT_EQ(Script()->GetCorrect(), "#1");
    EXPECT_EQ(Script()->GetResponseFieldCount(), 4);
}

// Group index 0 with SetNewCommonGroup: the caption names the common section and the cleared pause
// shows 200.
TEST_F(SettingsWizardTest, FinishStoresANewCommonGroupFirstAndAGroupIntoItsElement) {
    Open(F1());
    // A new SETTINGS_COMMON in a script whose list is emptied first.
    Script()->RemoveGroup(0);
    ASSERT_EQ(Script()->GetGroupCount(), 0);
    Script()->ResetSettings();
    Script()->SetNewCommonGroup(true);
    EXPECT_EQ(Run({PAUSE}, 0,
                  [](SheetSettingCommon* sheet) {
                      EXPECT_EQ(On<QLineEdit>(sheet, 500)->text(),
                                QStringLiteral("@IDS_NUMGROUPDEFINITION@ [@IDS_SECTION_SETTINGS_COMMON@]"));
                      EXPECT_EQ(On<QLineEdit>(sheet, 1205)->text(), QStringLiteral("200"));
                      Finish(sheet);
                  }),
              SheetSettingCommon::ID_WIZFINISH);
    // Finish inserted the common group, set IsCommonGroupPresent and cleared the new-common flag.
    EXPECT_EQ(Script()->GetGroupCount(), 1);
    EXPECT_TRUE(Script()->IsCommonGroupPresent());
    EXPECT_FALSE(Script()->IsNewCommonGroup());
    ASSERT_TRUE(Script()->RetrieveGroup(0));
    EXPECT_EQ(Script()->GetPause(), 200);

    // Two new groups, then group 2 edited again: stored into element 2.
    for (int pause : {301, 302}) {
        Script()->ResetSettings();
        Script()->SetNewGroup(true);
        Run({PAUSE}, Script()->GetGroupCount(), [&](SheetSettingCommon* sheet) {
            TypeInto(On<QLineEdit>(sheet, 1205), QString::number(pause));
            Finish(sheet);
        });
    }
    ASSERT_EQ(Script()->GetGroupCount(), 3);
    ASSERT_TRUE(Script()->RetrieveGroup(2));
    // Without SetNewGroup, Finish stores into the existing element 2 instead of appending, so the
    // count stays 3 and each group number equals its index.
    Run({PAUSE}, 2, [&](SheetSettingCommon* sheet) {
        EXPECT_EQ(On<QLineEdit>(sheet, 1205)->text(), QStringLiteral("302"));
        TypeInto(On<QLineEdit>(sheet, 1205), "402");
        Finish(sheet);
    });
    ASSERT_EQ(Script()->GetGroupCount(), 3);
    const int expected[] = {200, 301, 402};
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(Script()->RetrieveGroup(i));
        EXPECT_EQ(Script()->GetPause(), expected[i]) << i;
        EXPECT_EQ(Script()->GetGroupNumber(i), i);
    }
}

// ---- PAUSE -------------------------------------------------------------------

TEST_F(SettingsWizardTest, PauseShowsTwoHundredWithoutOneAndWritesTheLeadingNumber) {
    // The pause key is cleared before each run, so the edit shows 200. An untouched Finish writes
    // 200, and typed text is written as its leading number: 'abc' gives 0, '-5' gives -5 and
    // '12ab' gives 12.
    struct Case {
        const char* typed;
        int written;
    };
    const Case cases[] = {{"", 200}, {"750", 750}, {"abc", 0}, {"-5", -5}, {"12ab", 12}};
    Open(F1());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        ASSERT_TRUE(Script()->RetrieveGroup(0));
        Script()->GetCurrentSettings()->GetPauseKey()->Clear();
        Run({PAUSE}, 1, [&](SheetSettingCommon* sheet) {
            QLineEdit* edit = On<QLineEdit>(sheet, 1205);
            EXPECT_EQ(edit->text(), QStringLiteral("200"));
            EXPECT_TRUE(edit->isVisible());
            // The pause page shows only its edit; the combo, list and grid used by the other page
            // types are hidden.
            EXPECT_FALSE(On<QComboBox>(sheet, 1183)->isVisible());
            EXPECT_FALSE(On<QListWidget>(sheet, 1204)->isVisible());
            EXPECT_FALSE(On<GridCtrl>(sheet, 1022)->isVisible());
            EXPECT_EQ(On<QLabel>(sheet, 501)->text(), QStringLiteral("@IDS_DELAY@"));
            // An empty case types nothing, so the shown 200 is what gets stored.
            if (*c.typed) TypeInto(edit, QString::fromLatin1(c.typed));
            Finish(sheet);
        });
        ASSERT_TRUE(Script()->RetrieveGroup(0));
        EXPECT_EQ(Script()->GetPause(), c.written);
    }
}

// ---- CORRECT -------------------------------------------------------------------

TEST_F(SettingsWizardTest, CorrectIsWrittenOnlyAsAColumnReference) {
    // Only a # reference naming a column of FIELDS is accepted: a field name in its own case
    // (#WORD), a number from 1 to the column count (#1), or the grid's column caption plus number,
    // stored as #2. With two fields, #3 and #0 are out of range. Lowercase names, a bare # and
    // text without # get IDS_MSG24/25, and an empty combo gets IDS_MSG16.
    struct Case {
        const char* typed;
        const char* message;  // "" when accepted
        const char* written;
    };
    const Case cases[] = {
        {"", "@IDS_MSG16@", "#ANSWER"},
        {"abc", "@IDS_MSG24@ @IDS_MSG25@ 2.", "#ANSWER"},
        {"#answer", "@IDS_MSG24@ @IDS_MSG25@ 2.", "#ANSWER"},
        {"#3", "@IDS_MSG24@ @IDS_MSG25@ 2.", "#ANSWER"},
        {"#0", "@IDS_MSG24@ @IDS_MSG25@ 2.", "#ANSWER"},
        {"#", "@IDS_MSG24@ @IDS_MSG25@ 2.", "#ANSWER"},
        {"#@IDS_GRIDNAMECOLUMN@2", "", "#2"},
        {"#WORD", "", "#WORD"},
        {"#1", "", "#1"},
    };
    // A refused Finish stores nothing: the group keeps what it had.
    Open(F1());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        ASSERT_TRUE(Script()->RetrieveGroup(0));
        // Reset to #ANSWER before each case, so a refused Finish shows up as an unchanged stored
        // value.
        Script()->GetCurrentSettings()->SetCorrect("#ANSWER");
        // Boxes are counted from here, because m_prompt keeps the texts of earlier cases.
        const std::size_t boxes = m_prompt.Texts().size();
        const int result = Run({CORRECT}, 1, [&](SheetSettingCommon* sheet) {
            QComboBox* combo = On<QComboBox>(sheet, 1183);
            EXPECT_EQ(combo->currentText(), QStringLiteral("#ANSWER"));
            EXPECT_EQ(On<QLabel>(sheet, 501)->text(), QStringLiteral("@IDS_COLUMN@"));
            EXPECT_TRUE(On<GridCtrl>(sheet, 1022)->isVisible());
            combo->lineEdit()->selectAll();
            if (*c.typed)
                QTest::keyClicks(combo->lineEdit(), QString::fromLatin1(c.typed));
            else
                QTest::keyClick(combo->lineEdit(), Qt::Key_Delete);
            Finish(sheet);
        });
        const std::vector<std::string> texts = m_prompt.Texts();
        if (*c.message) {
            EXPECT_EQ(result, platform::IDCANCEL);
            ASSERT_EQ(texts.size(), boxes + 1);
            EXPECT_EQ(texts.back(), c.message);
        } else {
            EXPECT_EQ(result, SheetSettingCommon::ID_WIZFINISH);
            EXPECT_EQ(texts.size(), boxes);
        }
        ASSERT_TRUE(Script()->RetrieveGroup(0));
        EXPECT_EQ(Script()->GetCorrect(), c.written);
    }
}

// The trial lines gain a third value, so the grid has a column past FIELDS. Headers read caption
// plus 1-based number, with ':name' only for a named field. Choosing a cell puts #name for a named
// column and #number otherwise into the combo, and Finish stores the last choice.
TEST_F(SettingsWizardTest, AGridCellPutsItsColumnIntoTheCorrectCombo) {
    std::string text = F1();
    text.replace(text.find("FIELDS=<WORD><ANSWER>"), 21, "FIELDS=<WORD><ANSWER>");
    text.replace(text.find("TRIAL1=<chat><YES>"), 18, "TRIAL1=<chat><YES><x>");
    text.replace(text.find("TRIAL2=<chien><NO>"), 18, "TRIAL2=<chien><NO><y>");
    Open(text);
    ASSERT_TRUE(Script()->RetrieveGroup(0));
    Run({CORRECT}, 1, [&](SheetSettingCommon* sheet) {
        GridCtrl* grid = On<GridCtrl>(sheet, 1022);
        // Row 0 holds the column headers; trial values start at row 1, so (2, 1) is the second
        // trial's second value.
        EXPECT_EQ(grid->GetItemText(0, 0), QStringLiteral("@IDS_GRIDNAMECOLUMN@1:WORD"));
        EXPECT_EQ(grid->GetItemText(0, 2), QStringLiteral("@IDS_GRIDNAMECOLUMN@3"));
        EXPECT_EQ(grid->GetItemText(2, 1), QStringLiteral("NO"));
        QComboBox* combo = On<QComboBox>(sheet, 1183);
        ASSERT_TRUE(grid->SetCurrentCell(1, 0));
        EXPECT_EQ(combo->currentText(), QStringLiteral("#WORD"));
        ASSERT_TRUE(grid->SetCurrentCell(2, 2));
        EXPECT_EQ(combo->currentText(), QStringLiteral("#3"));
        Finish(sheet);
    });
    ASSERT_TRUE(Script()->RetrieveGroup(0));
    EXPECT_EQ(Script()->GetCorrect(), "#3");
}

// ---- RESPONSE_FORMAT -----------------------------------------------------------

std::string WithResponseFormat(const std::string& value, const std::string& fields = "<WORD><RT>") {
    std::string text = F1();
    text.replace(text.find("FIELDS=<WORD><ANSWER>"), 21, "FIELDS=" + fields);
    const std::size_t at = text.find("RESPONSE_FORMAT=");
    const std::size_t end = text.find("\n", at);
    text.replace(at, end - at, "RESPONSE_FORMAT=" + value + "\r");
    return text;
}

// Entries found in the value are listed by kind: $SUBJECT, a # reference to a FIELDS name in exact
// case, and $ERROR, which is written back as $RESP_STATUS. Text before the first bracket is
// dropped, and a grid-caption reference such as #@..@2 is written back as #2.
TEST_F(SettingsWizardTest, ResponseFormatLoadsTypedEntriesAndWritesThemBack) {
    struct Case {
        const char* value;
        std::vector<const char*> shown;
        const char* written;
    };
    const Case cases[] = {
        {"<$SUBJECT><#RT><abc><$ERROR>",
         {"@IDS_LISTRESPONSENAMESUBJECT@", "@IDS_LISTRESPONSENUMCOLUMN@ 'RT'", "@IDS_LISTRESPONSETEXT@",
          "@IDS_LISTRESPONSEERRORRESPONSE@"},
         "<$SUBJECT><#RT><abc><$RESP_STATUS>"},
        // Unknown variables, references to no column and other letter cases
        // stay free texts; the head is not kept.
        {"head<$CORRECT><#rt><#9><$subject><#@IDS_GRIDNAMECOLUMN@2><#1>",
         {"@IDS_LISTRESPONSETEXT@", "@IDS_LISTRESPONSETEXT@", "@IDS_LISTRESPONSETEXT@", "@IDS_LISTRESPONSETEXT@",
          "@IDS_LISTRESPONSENUMCOLUMN@ '@IDS_GRIDNAMECOLUMN@2'", "@IDS_LISTRESPONSENUMCOLUMN@ '1'"},
         "<$CORRECT><#rt><#9><$subject><#2><#1>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        Open(WithResponseFormat(c.value));
        ASSERT_TRUE(Script()->RetrieveGroup(0));
        Run({RESPONSE_FORMAT}, 1, [&](SheetSettingCommon* sheet) {
            QStringList expected;
            for (const char* s : c.shown) expected << QString::fromLatin1(s);
            EXPECT_EQ(Items(On<QListWidget>(sheet, 1204)), expected);
            EXPECT_FALSE(On<QLineEdit>(sheet, 1205)->isVisible());
            EXPECT_FALSE(On<QComboBox>(sheet, 1183)->isVisible());
            EXPECT_FALSE(On<GridCtrl>(sheet, 1022)->isVisible());
            Finish(sheet);
        });
        ASSERT_TRUE(Script()->RetrieveGroup(0));
        EXPECT_EQ(Script()->GetCurrentSettings()->GetResponseFormatKey()->GetValue(), c.written);
        // Closes the application so that the next case's Open starts from its own text.
        m_app.reset();
    }
}

TEST_F(SettingsWizardTest, ResponseFormatChoicesAddInsertDeleteAndFreeTexts) {
    Open(WithResponseFormat("<$SUBJECT>", "<WORD><>"));
    ASSERT_TRUE(Script()->RetrieveGroup(0));
    Run({RESPONSE_FORMAT}, 1, [&](SheetSettingCommon* sheet) {
        QListWidget* choices = On<QListWidget>(sheet, 1200);
        QListWidget* list = On<QListWidget>(sheet, 1204);
        const QStringList choiceTexts = Items(choices);
        // The choices list starts with free text, one column entry per field (the unnamed second
        // field shown by its grid caption) and the subject's response, and ends with the date
        // entry.
        ASSERT_GE(choiceTexts.size(), 13);
        EXPECT_EQ(choiceTexts.mid(0, 4), (QStringList{"@IDS_LISTRESPONSETEXT@", "@IDS_LISTRESPONSENUMCOLUMN@ 'WORD'",
                                                      "@IDS_LISTRESPONSENUMCOLUMN@ '@IDS_GRIDNAMECOLUMN@2'",
                                                      "@IDS_LISTRESPONSERESPONSESUBJECT@"}));
        EXPECT_EQ(choiceTexts.back(), QStringLiteral("@IDS_LISTDATESUBJECT@"));

        // Without a choice: the three messages.
        QTest::mouseClick(On<QPushButton>(sheet, 1201), Qt::LeftButton);
        QTest::mouseClick(On<QPushButton>(sheet, 1202), Qt::LeftButton);
        QTest::mouseClick(On<QPushButton>(sheet, 1203), Qt::LeftButton);
        EXPECT_EQ(m_prompt.Texts(), (std::vector<std::string>{"@IDS_MSG18@", "@IDS_MSG20@", "@IDS_MSG19@"}));

        // Two free texts; the first typed, with brackets in it.
        ChooseItem(choices, "@IDS_LISTRESPONSETEXT@");
        QTest::mouseClick(On<QPushButton>(sheet, 1201), Qt::LeftButton);
        QTest::mouseClick(On<QPushButton>(sheet, 1201), Qt::LeftButton);
        ChooseItem(choices, "@IDS_LISTRESPONSENUMCOLUMN@ '@IDS_GRIDNAMECOLUMN@2'");
        QTest::mouseClick(On<QPushButton>(sheet, 1201), Qt::LeftButton);
        ASSERT_EQ(list->count(), 4);
        list->setCurrentRow(1);
        // Double-clicking a free-text row opens the edit labelled IDS_RESPONSETEXT for that
        // entry's text.
        DoubleClickRow(list, 1);
        QLineEdit* edit = On<QLineEdit>(sheet, 1205);
        EXPECT_TRUE(edit->isVisible());
        EXPECT_EQ(On<QLabel>(sheet, 501)->text(), QStringLiteral("@IDS_RESPONSETEXT@"));
        QTest::keyClicks(edit, "a<b>c");
        // The selection moves before the edit loses its focus: the text stays
        // with its own entry.
        list->setCurrentRow(2);
        // Insert the subject's response before the column entry.
        list->setCurrentRow(3);
        // With row 3, the column entry, selected, insert puts the subject's response before it,
        // pushing the column entry to row 4.
        ChooseItem(choices, "@IDS_LISTRESPONSERESPONSESUBJECT@");
        list->setCurrentRow(3);
        QTest::mouseClick(On<QPushButton>(sheet, 1202), Qt::LeftButton);
        // A double-click on a column entry shows the grid.
        list->setCurrentRow(4);
        DoubleClickRow(list, 4);
        EXPECT_TRUE(On<GridCtrl>(sheet, 1022)->isVisible());
        EXPECT_FALSE(edit->isVisible());
        // Deleting the first entry keeps every free text with its own entry.
        list->setCurrentRow(0);
        QTest::mouseClick(On<QPushButton>(sheet, 1203), Qt::LeftButton);
        // $SUBJECT is gone; the second free text was never typed into and is not written, which
        // leaves the three parameters checked below.
        EXPECT_EQ(Items(list),
                  (QStringList{"@IDS_LISTRESPONSETEXT@", "@IDS_LISTRESPONSETEXT@", "@IDS_LISTRESPONSERESPONSESUBJECT@",
                               "@IDS_LISTRESPONSENUMCOLUMN@ '@IDS_GRIDNAMECOLUMN@2'"}));
        Finish(sheet);
    });
    ASSERT_TRUE(Script()->RetrieveGroup(0));
    ScriptKeyBase* key = Script()->GetCurrentSettings()->GetResponseFormatKey();
    ASSERT_EQ(key->GetParamCount(), 3);
    EXPECT_EQ(key->GetParam(0), "a<b>c");
    EXPECT_EQ(key->GetParam(1), "$RESPONSE");
    EXPECT_EQ(key->GetParam(2), "#2");
    // And so it reads back from the file.
    Press(Qt::Key_S, Qt::ControlModifier);
    m_app.reset();
    platform::IniFile::ClearCache();
    ASSERT_TRUE(Start({m_path}));
    ASSERT_TRUE(Script()->RetrieveGroup(0));
    EXPECT_EQ(Script()->GetResponseFieldRaw(0), "a<b>c");
    EXPECT_EQ(Script()->GetResponseFieldCount(), 3);
}

// Removing both trial lines (20 characters each, CRLF included) leaves a script without trials.
TEST_F(SettingsWizardTest, AnEmptyResponseListIsRefusedAndAScriptWithoutTrialsStartsEmpty) {
    std::string text = WithResponseFormat("<$SUBJECT>");
    text.replace(text.find("TRIAL1=<chat><YES>\r\n"), 20, "");
    text.replace(text.find("TRIAL2=<chien><NO>\r\n"), 20, "");
    Open(text);
    // A group with a response format, added to a script without trials.
    Script()->ResetSettings();
    Script()->GetCurrentSettings()->SetResponseFormat("<$SUBJECT>");
    Script()->SetNewGroup(true);
    const int groups = Script()->GetGroupCount();
    // The new group's list starts empty even though its key holds <$SUBJECT>. Finish on the empty
    // list is refused with IDS_MSG9, and once the time-response entry is added, Finish appends the
    // group at index groups.
    Run({RESPONSE_FORMAT}, groups + 1, [&](SheetSettingCommon* sheet) {
        EXPECT_EQ(On<QListWidget>(sheet, 1204)->count(), 0);
        Finish(sheet);
        EXPECT_TRUE(sheet->isVisible());
        EXPECT_EQ(m_prompt.Texts().back(), "@IDS_MSG9@");
        ChooseItem(On<QListWidget>(sheet, 1200), "@IDS_LISTRESPONSETIMERESPONSE@");
        QTest::mouseClick(On<QPushButton>(sheet, 1201), Qt::LeftButton);
        Finish(sheet);
    });
    ASSERT_EQ(Script()->GetGroupCount(), groups + 1);
    ASSERT_TRUE(Script()->RetrieveGroup(groups));
    EXPECT_EQ(Script()->GetCurrentSettings()->GetResponseFormatKey()->GetValue(), "<$RTIME>");
}

TEST_F(SettingsWizardTest, AFrenchColumnCaptionWithAnApostropheWorks) {
    Open(WithResponseFormat("<$SUBJECT><#RT>"));
    const std::string language = m_dir.file("PackageString.FRA");
    // Loads captions that contain apostrophes and a non-ASCII UTF-8 title into the shared
    // LibResourceString instance.
    testsupport::WriteAll(language,
                          "[STRING_GEN_SCRIPT]\r\nIDS_LISTRESPONSENUMCOLUMN=Colonne d'essai\r\n"
                          "IDS_LISTRESPONSETEXT=Texte\r\nIDS_GRIDNAMECOLUMN=Col\r\n"
                          "IDS_RADIOFILERESPONSE=Format d'une ligne de r\xC3\xA9ponse\r\n");
    LibResourceString* strings = LibResourceString::GetInstance();
    ASSERT_TRUE(strings->Init(nullptr, language.c_str()));
    ASSERT_TRUE(Script()->RetrieveGroup(0));
    Run({RESPONSE_FORMAT}, 1, [&](SheetSettingCommon* sheet) {
        EXPECT_EQ(On<QLabel>(sheet, 1127)->text(), QString::fromUtf8("Format d'une ligne de r\xC3\xA9ponse"));
        QListWidget* list = On<QListWidget>(sheet, 1204);
        // The apostrophe inside the translated column caption does not stop the loaded #RT from
        // being shown as its column entry.
        EXPECT_EQ(Items(list), (QStringList{"@IDS_LISTRESPONSENAMESUBJECT@", "Colonne d'essai 'RT'"}));
        ChooseItem(On<QListWidget>(sheet, 1200), "Colonne d'essai 'WORD'");
        QTest::mouseClick(On<QPushButton>(sheet, 1201), Qt::LeftButton);
        ChooseItem(On<QListWidget>(sheet, 1200), "Texte");
        QTest::mouseClick(On<QPushButton>(sheet, 1201), Qt::LeftButton);
        list->setCurrentRow(3);
        DoubleClickRow(list, 3);
        // Row 3 is the free text added just above; its apostrophe is written back as typed.
        QTest::keyClicks(On<QLineEdit>(sheet, 1205), "l'essai");
        Finish(sheet);
    });
    ASSERT_TRUE(Script()->RetrieveGroup(0));
    EXPECT_EQ(Script()->GetCurrentSettings()->GetResponseFormatKey()->GetValue(), "<$SUBJECT><#RT><#WORD><l'essai>");
}

}  // namespace
