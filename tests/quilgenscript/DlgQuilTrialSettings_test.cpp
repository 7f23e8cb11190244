/*
 * Drives the script editor's trial-settings dialog from the main form. Each test opens a script
 * and presses the settings button. It then works the dialog's combo of sections, its check boxes,
 * the add (1136) and delete (1137) buttons, and the Parameters wizard. Afterwards it checks the
 * prompts asked, the script's group state and the sections written by Ctrl+S. Prompt answers must
 * be queued with m_prompt.Answer before the click that asks, and they are used in order. RunDialog
 * and RunWizard close any window the answer leaves open, so a test never hangs on a modal loop.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QWizard>

#include <functional>

#include "DlgQuilTrialSettings.h"
#include "EditorTestSupport.h"
#include "ScriptBase.h"
#include "SheetSettingCommon.h"

namespace {

using editortest::ChooseItem;
using editortest::ClickOn;
using editortest::EditorTest;
using editortest::F1;
using editortest::Section;
using editortest::TypeInto;

// A script with SETTINGS_COMMON and the groups given (their PAUSE values).
std::string WithGroups(const std::string& groups) {
    // Keeps everything before the first [SETTINGS_GROUP1] heading and puts the given sections in
    // place of the rest. The text stays whole if that heading is absent.
    std::string text = F1();
    return text.substr(0, text.find("[SETTINGS_GROUP1]")) + groups;
}

// Each section gets its own PAUSE value (100, 201, 202, 203), so after a delete the saved file
// shows which group's lines moved to which number.
const char* kCommonAndThree =
    "[SETTINGS_COMMON]\r\nPAUSE=100\r\n"
    "[SETTINGS_GROUP1]\r\nTRIAL_ORDER=<1-2>\r\nPAUSE=201\r\n"
    "[SETTINGS_GROUP2]\r\nTRIAL_ORDER=<1-2>\r\nPAUSE=202\r\n"
    "[SETTINGS_GROUP3]\r\nTRIAL_ORDER=<1-2>\r\nPAUSE=203\r\n";

class SettingsDialogTest : public EditorTest {
protected:
    ScriptBase* Script() { return Doc()->GetDoc().GetScript(); }
    // Clicks the form's settings button and lets `answer` work in the dialog.
    bool RunDialog(const std::function<void(DlgQuilTrialSettings*)>& answer) {
        // The answer runs inside the dialog's modal loop, which starts when button 1009 is clicked
        // on the form.
        uitest::ModalAnswer modal([&](QWidget* widget) {
            auto* dialog = qobject_cast<DlgQuilTrialSettings*>(widget);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(widget->objectName(), QStringLiteral("d143"));
            answer(dialog);
            // Rejecting whatever the answer left open ends the modal loop; a test that pressed OK
            // or Escape has already closed it.
            if (dialog->isVisible()) dialog->reject();
        });
        Click(1009);
        return modal.Answered();
    }
    // Presses Parameters and lets `answer` work in the wizard; false when no
    // wizard came.
    static bool RunWizard(DlgQuilTrialSettings* dialog, const std::function<void(QWizard*)>& answer) {
        // Waits up to 3000 ms for the wizard; Answered() then reports whether it appeared at all.
        uitest::ModalAnswer modal(
            [&](QWidget* widget) {
                auto* wizard = qobject_cast<QWizard*>(widget);
                ASSERT_NE(wizard, nullptr);
                answer(wizard);
                if (wizard->isVisible()) wizard->reject();
            },
            3000);
        ClickOn(dialog, 1010);
        return modal.Answered();
    }
    static QComboBox* Combo(DlgQuilTrialSettings* dialog) { return uitest::Control<QComboBox>(dialog, 1048); }
    static QStringList Entries(DlgQuilTrialSettings* dialog) {
        QStringList out;
        for (int i = 0; i < Combo(dialog)->count(); ++i) out << Combo(dialog)->itemText(i);
        return out;
    }
    // Chooses an entry with the keyboard, as a user does.
    static void Choose(DlgQuilTrialSettings* dialog, const QString& text) {
        QComboBox* combo = Combo(dialog);
        const int target = combo->findText(text);
        ASSERT_GE(target, 0) << text.toStdString();
        combo->setFocus();
        // When the target is already current, the cursor is first moved off it, so the Home and
        // Down presses that follow really change the selection. For target 2 in four entries: Up
        // to 1, Home to 0, Down twice to 2. With one entry there is nowhere to move.
        if (combo->currentIndex() == target && combo->count() > 1)
            QTest::keyClick(combo, target > 0 ? Qt::Key_Up : Qt::Key_Down);
        QTest::keyClick(combo, Qt::Key_Home);
        for (int i = 0; i < target; ++i) QTest::keyClick(combo, Qt::Key_Down);
        ASSERT_EQ(combo->currentIndex(), target);
    }
    static std::vector<int> Ticked(DlgQuilTrialSettings* dialog) {
        std::vector<int> out;
        // Scans ids 1035 to 1047 upward, so the expected lists in the tests must be in ascending
        // order.
        for (int id = 1035; id <= 1047; ++id)
            if (uitest::Control<QCheckBox>(dialog, id)->isChecked()) out.push_back(id);
        return out;
    }
    template <class T>
    static T* OnPage(QWizard* wizard, int id) {
        return uitest::Control<T>(wizard->currentPage(), id);
    }
};

TEST_F(SettingsDialogTest, ANewGroupIsDefinedThroughTheWizardAndSavedAfterTheOthers) {
    Open(F1());
    const std::string before = testsupport::ReadAll(m_path);
    // Queued before the dialog opens: the first answer declines the common section, so the add
    // creates numbered group 2; the next two accept leaving those boxes unticked when Parameters
    // is pressed.
    m_prompt.Answer(platform::IDNO);   // no SETTINGS_COMMON: a numbered group
    m_prompt.Answer(platform::IDYES);  // TRIAL_ORDER not ticked
    m_prompt.Answer(platform::IDYES);  // INPUT not ticked
    ASSERT_TRUE(RunDialog([&](DlgQuilTrialSettings* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("@IDS_BUTTONSETTINGS@"));
        EXPECT_EQ(Entries(dialog), QStringList{"@IDS_SECTION_SETTINGS_GROUP@1"});
        // Parameters stays disabled until an entry is chosen or added.
        EXPECT_FALSE(uitest::Control<QPushButton>(dialog, 1010)->isEnabled());
        ClickOn(dialog, 1136);
        EXPECT_EQ(Combo(dialog)->currentText(), QStringLiteral("@IDS_SECTION_SETTINGS_GROUP@2"));
        EXPECT_TRUE(Ticked(dialog).empty());
        ClickOn(dialog, 1037);
        ClickOn(dialog, 1047);
        EXPECT_TRUE(RunWizard(dialog, [&](QWizard* wizard) {
            EXPECT_EQ(wizard->windowTitle(), QStringLiteral("@IDS_BUTTONSETTINGS@ [@IDS_SECTION_SETTINGS_GROUP@2]"));
            QLineEdit* pause = OnPage<QLineEdit>(wizard, 1205);
            // A new group's wizard starts from a pause of 200, not from group 1's value.
            EXPECT_EQ(pause->text(), QStringLiteral("200"));
            TypeInto(pause, "750");
            QTest::mouseClick(wizard->button(QWizard::NextButton), Qt::LeftButton);
            // Button 1201 moves the item chosen in list 1200 into the response format; the order
            // of the two clicks gives <$SUBJECT><#WORD>.
            QListWidget* choices = OnPage<QListWidget>(wizard, 1200);
            ChooseItem(choices, "@IDS_LISTRESPONSENAMESUBJECT@");
            ClickOn(wizard->currentPage(), 1201);
            ChooseItem(choices, "@IDS_LISTRESPONSENUMCOLUMN@ 'WORD'");
            ClickOn(wizard->currentPage(), 1201);
            QTest::mouseClick(wizard->button(QWizard::FinishButton), Qt::LeftButton);
            EXPECT_FALSE(wizard->isVisible());
        }));
        ClickOn(dialog, 1);
    }));
    const std::vector<std::string> questions = {"@IDS_MSG29@", "@IDS_MSG26@ \"@IDS_RADIOTRIALORDER@\" @IDS_MSG27bis@",
                                                "@IDS_MSG26@ \"@IDS_RADIOKEYRESPONSE@\" @IDS_MSG27bis@"};
    // The three prompts come in the order asked: the common-section question on add, then one for
    // each unticked key when Parameters is pressed.
    EXPECT_EQ(m_prompt.Texts(), questions);
    EXPECT_TRUE(Doc()->IsModified());
    const std::string saved = Saved();
    EXPECT_EQ(Section(saved, "SETTINGS_GROUP1"), Section(before, "SETTINGS_GROUP1"));
    EXPECT_EQ(Section(saved, "SETTINGS_GROUP2"),
              (std::vector<std::string>{"RESPONSE_FORMAT=<$SUBJECT><#WORD>", "PAUSE=750"}));
    // Takes the last line, or the one before it when the file ends with an empty line. PAUSE=750
    // there shows that group 2 was written after every other section.
    EXPECT_EQ(editortest::Lines(saved).back().empty() ? editortest::Lines(saved).rbegin()[1]
                                                      : editortest::Lines(saved).back(),
              "PAUSE=750");
}

TEST_F(SettingsDialogTest, AGroupTicksTheKeysItDefines) {
    struct Case {
        const char* groups;
        const char* entry;
        std::vector<int> ticked;
    };
    // The first case uses F1 as it is. The others replace its groups and compare the box ids
    // ticked for the chosen entry.
    const Case cases[] = {
        {nullptr, "@IDS_SECTION_SETTINGS_GROUP@1", {1037, 1038, 1042, 1046, 1047}},
        {"[SETTINGS_GROUP1]\r\nPAUSE=300\r\nINPUT=<A CK_A>\r\n", "@IDS_SECTION_SETTINGS_GROUP@1", {1037, 1046}},
        // A format counts whether it comes from the common section or the group.
        {"[SETTINGS_COMMON]\r\nTEXT_FORMAT=<FONT Arial>\r\nPAUSE=100\r\n[SETTINGS_GROUP1]\r\n"
         "IMAGE_FORMAT=<BKCOLOR 0x000000>\r\nTEXT_FEEDBACK=<POSITIVE<bien>>\r\n",
         "@IDS_SECTION_SETTINGS_COMMON@",
         {1037, 1041}},
        {"[SETTINGS_COMMON]\r\nTEXT_FORMAT=<FONT Arial>\r\nPAUSE=100\r\n[SETTINGS_GROUP1]\r\n"
         "IMAGE_FORMAT=<BKCOLOR 0x000000>\r\nCORRECT=head\r\n",
         "@IDS_SECTION_SETTINGS_GROUP@1",
         {1040}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        Open(c.groups ? WithGroups(c.groups) : F1());
        ASSERT_TRUE(RunDialog([&](DlgQuilTrialSettings* dialog) {
            Choose(dialog, QString::fromLatin1(c.entry));
            EXPECT_EQ(Ticked(dialog), c.ticked);
            EXPECT_TRUE(uitest::Control<QPushButton>(dialog, 1010)->isEnabled());
        }));
        // Closing the editor between cases makes the next Open start a fresh instance on the new
        // file.
        m_app.reset();
    }
}

TEST_F(SettingsDialogTest, DeletingAGroupMovesTheLaterOnesDownAndMarksTheDocumentEvenAfterEscape) {
    Open(WithGroups(kCommonAndThree));
    ASSERT_TRUE(RunDialog([&](DlgQuilTrialSettings* dialog) {
        EXPECT_EQ(Entries(dialog), (QStringList{"@IDS_SECTION_SETTINGS_COMMON@", "@IDS_SECTION_SETTINGS_GROUP@1",
                                                "@IDS_SECTION_SETTINGS_GROUP@2", "@IDS_SECTION_SETTINGS_GROUP@3"}));
        Choose(dialog, "@IDS_SECTION_SETTINGS_GROUP@1");
        ClickOn(dialog, 1137);
        // After a delete nothing is chosen, which disables Parameters again.
        EXPECT_EQ(Combo(dialog)->currentIndex(), -1);
        EXPECT_FALSE(uitest::Control<QPushButton>(dialog, 1010)->isEnabled());
        QTest::keyClick(dialog, Qt::Key_Escape);
    }));
    // The delete marks the document even though the dialog was then left with Escape.
    EXPECT_TRUE(Doc()->IsModified());
    const std::string saved = Saved();
    EXPECT_EQ(Section(saved, "SETTINGS_COMMON"), std::vector<std::string>{"PAUSE=100"});
    // Groups 2 and 3 were renumbered 1 and 2, as their PAUSE values 202 and 203 show.
    EXPECT_EQ(Section(saved, "SETTINGS_GROUP1"), (std::vector<std::string>{"TRIAL_ORDER=<1-2>", "PAUSE=202"}));
    EXPECT_EQ(Section(saved, "SETTINGS_GROUP2"), (std::vector<std::string>{"TRIAL_ORDER=<1-2>", "PAUSE=203"}));
    EXPECT_TRUE(Section(saved, "SETTINGS_GROUP3").empty());
}

TEST_F(SettingsDialogTest, DeleteBeforeAnyChoiceRemovesTheCommonSectionAndTheLastGroupStays) {
    Open(WithGroups(kCommonAndThree));
    ASSERT_TRUE(RunDialog([&](DlgQuilTrialSettings* dialog) {
        // With no entry chosen, delete acts on the common section, which stood first in the list.
        ClickOn(dialog, 1137);
        EXPECT_EQ(Entries(dialog), (QStringList{"@IDS_SECTION_SETTINGS_GROUP@1", "@IDS_SECTION_SETTINGS_GROUP@2",
                                                "@IDS_SECTION_SETTINGS_GROUP@3"}));
        EXPECT_FALSE(Script()->IsCommonGroupPresent());
        // A second press removes the group that now holds number 0: none.
        ClickOn(dialog, 1137);
        // Nothing was removed by the second press: three groups are still listed.
        EXPECT_EQ(Combo(dialog)->count(), 3);
        for (int n = 0; n < 2; ++n) {
            Choose(dialog, "@IDS_SECTION_SETTINGS_GROUP@1");
            ClickOn(dialog, 1137);
        }
        EXPECT_EQ(Entries(dialog), QStringList{"@IDS_SECTION_SETTINGS_GROUP@1"});
        Choose(dialog, "@IDS_SECTION_SETTINGS_GROUP@1");
        // Deleting the only remaining group is refused with one prompt (IDS_MSG28), and the entry
        // stays.
        ClickOn(dialog, 1137);
        EXPECT_EQ(Entries(dialog), QStringList{"@IDS_SECTION_SETTINGS_GROUP@1"});
        ClickOn(dialog, 1);
    }));
    EXPECT_EQ(m_prompt.Texts(), std::vector<std::string>{"@IDS_MSG28@"});
    const std::string saved = Saved();
    EXPECT_TRUE(Section(saved, "SETTINGS_COMMON").empty());
    // Groups 1 and 2 were deleted, so the former group 3 (PAUSE=203) is now group 1.
    EXPECT_EQ(Section(saved, "SETTINGS_GROUP1"), (std::vector<std::string>{"TRIAL_ORDER=<1-2>", "PAUSE=203"}));
}

TEST_F(SettingsDialogTest, AGroupAfterAGapKeepsItsNumberAndIsStoredIntoItsOwnSection) {
    Open(WithGroups("[SETTINGS_GROUP1]\r\nREM=nothing yet\r\n[SETTINGS_GROUP2]\r\nTRIAL_ORDER=<1-2>\r\nPAUSE=202\r\n"));
    ASSERT_TRUE(RunDialog([&](DlgQuilTrialSettings* dialog) {
        // Group 1 holds only a REM line, so only group 2 is listed; it keeps its number, and group
        // 1's text is saved untouched.
        EXPECT_EQ(Entries(dialog), QStringList{"@IDS_SECTION_SETTINGS_GROUP@2"});
        Choose(dialog, "@IDS_SECTION_SETTINGS_GROUP@2");
        EXPECT_EQ(Ticked(dialog), (std::vector<int>{1037, 1038}));
        ClickOn(dialog, 1038);
        // Three answers are queued for the questions that Parameters may ask after a box has been
        // unticked.
        m_prompt.Answer(platform::IDYES);
        m_prompt.Answer(platform::IDYES);
        m_prompt.Answer(platform::IDYES);
        ASSERT_TRUE(RunWizard(dialog, [&](QWizard* wizard) {
            EXPECT_EQ(OnPage<QLineEdit>(wizard, 1205)->text(), QStringLiteral("202"));
            TypeInto(OnPage<QLineEdit>(wizard, 1205), "222");
            QTest::mouseClick(wizard->button(QWizard::FinishButton), Qt::LeftButton);
        }));
        // A new group takes the number after the highest.
        ClickOn(dialog, 1136);
        EXPECT_EQ(Combo(dialog)->currentText(), QStringLiteral("@IDS_SECTION_SETTINGS_GROUP@3"));
        ClickOn(dialog, 1);
    }));
    const std::string saved = Saved();
    EXPECT_EQ(Section(saved, "SETTINGS_GROUP1"), std::vector<std::string>{"REM=nothing yet"});
    EXPECT_EQ(Section(saved, "SETTINGS_GROUP2"), (std::vector<std::string>{"TRIAL_ORDER=<1-2>", "PAUSE=222"}));
}

TEST_F(SettingsDialogTest, AnUnfinishedAddDoesNotMakeTheNextParametersANewGroup) {
    Open(F1());
    ASSERT_TRUE(RunDialog([&](DlgQuilTrialSettings* dialog) {
        m_prompt.Answer(platform::IDYES);  // add SETTINGS_COMMON
        // The add is accepted as a new common section, but the wizard is not run for it.
        ClickOn(dialog, 1136);
        EXPECT_EQ(Combo(dialog)->currentText(), QStringLiteral("@IDS_SECTION_SETTINGS_COMMON@"));
        EXPECT_TRUE(Script()->IsNewCommonGroup());
        // The user goes back to group 1 and edits its pause alone.
        Choose(dialog, "@IDS_SECTION_SETTINGS_GROUP@1");
        for (int id : {1038, 1042, 1046, 1047}) ClickOn(dialog, id);
        for (int i = 0; i < 3; ++i) m_prompt.Answer(platform::IDYES);
        ASSERT_TRUE(RunWizard(dialog, [&](QWizard* wizard) {
            EXPECT_EQ(wizard->windowTitle(), QStringLiteral("@IDS_BUTTONSETTINGS@ [@IDS_SECTION_SETTINGS_GROUP@1]"));
            EXPECT_EQ(OnPage<QLineEdit>(wizard, 1205)->text(), QStringLiteral("500"));
            TypeInto(OnPage<QLineEdit>(wizard, 1205), "600");
            QTest::mouseClick(wizard->button(QWizard::FinishButton), Qt::LeftButton);
        }));
        // The combo still shows group 1 after the wizard, so the unfinished common section was not
        // chosen again.
        EXPECT_EQ(Combo(dialog)->currentText(), QStringLiteral("@IDS_SECTION_SETTINGS_GROUP@1"));
        ClickOn(dialog, 1);
    }));
    // On OK the pending common section is dropped: one group, no common section, and the
    // new-common flag cleared.
    EXPECT_EQ(Script()->GetGroupCount(), 1);
    EXPECT_FALSE(Script()->IsCommonGroupPresent());
    EXPECT_FALSE(Script()->IsNewCommonGroup());
    const std::string saved = Saved();
    EXPECT_TRUE(Section(saved, "SETTINGS_COMMON").empty());
    EXPECT_EQ(Section(saved, "SETTINGS_GROUP1"),
              (std::vector<std::string>{"TRIAL_ORDER=<RANDOM>", "INPUT=<YES CK_Y BK_01><NO CK_N>", "CORRECT=<#ANSWER>",
                                        "RESPONSE_FORMAT=<$SUBJECT><#WORD><$RESPONSE><$RTIME>", "PAUSE=600"}));
}

TEST_F(SettingsDialogTest, AddingOffersTheCommonSectionOrTheNextGroup) {
    Open(WithGroups(kCommonAndThree));
    ASSERT_TRUE(RunDialog([&](DlgQuilTrialSettings* dialog) {
        // With a common section and groups 1 to 3 already there, add offers group 4 without any
        // question.
        ClickOn(dialog, 1136);
        EXPECT_EQ(Combo(dialog)->currentText(), QStringLiteral("@IDS_SECTION_SETTINGS_GROUP@4"));
        EXPECT_TRUE(Script()->IsNewGroup());
    }));
    EXPECT_TRUE(m_prompt.Texts().empty());
    // Adding and then leaving without OK neither asks anything nor marks the document.
    EXPECT_FALSE(Doc()->IsModified());
    m_app.reset();

    // A new SETTINGS_COMMON, first in the list and in the file.
    Open(F1());
    ASSERT_TRUE(RunDialog([&](DlgQuilTrialSettings* dialog) {
        // Accepting the first question makes the add create SETTINGS_COMMON instead of group 2.
        m_prompt.Answer(platform::IDYES);
        ClickOn(dialog, 1136);
        ClickOn(dialog, 1037);
        ClickOn(dialog, 1047);
        m_prompt.Answer(platform::IDYES);
        m_prompt.Answer(platform::IDYES);
        ASSERT_TRUE(RunWizard(dialog, [&](QWizard* wizard) {
            EXPECT_EQ(wizard->windowTitle(), QStringLiteral("@IDS_BUTTONSETTINGS@ [@IDS_SECTION_SETTINGS_COMMON@]"));
            // Field 500 on the first page names the section the wizard defines.
            EXPECT_EQ(OnPage<QLineEdit>(wizard, 500)->text(),
                      QStringLiteral("@IDS_NUMGROUPDEFINITION@ [@IDS_SECTION_SETTINGS_COMMON@]"));
            TypeInto(OnPage<QLineEdit>(wizard, 1205), "90");
            QTest::mouseClick(wizard->button(QWizard::NextButton), Qt::LeftButton);
            ChooseItem(OnPage<QListWidget>(wizard, 1200), "@IDS_LISTRESPONSENUMTRIAL@");
            ClickOn(wizard->currentPage(), 1201);
            QTest::mouseClick(wizard->button(QWizard::FinishButton), Qt::LeftButton);
        }));
        EXPECT_EQ(Combo(dialog)->currentText(), QStringLiteral("@IDS_SECTION_SETTINGS_COMMON@"));
        ClickOn(dialog, 1);
    }));
    // One prompt came from the add and two from Parameters.
    EXPECT_EQ(m_prompt.Texts().size(), 3u);
    EXPECT_TRUE(Script()->IsCommonGroupPresent());
    EXPECT_FALSE(Script()->IsNewCommonGroup());
    EXPECT_EQ(Script()->GetGroupCount(), 2);
    const std::string saved = Saved();
    EXPECT_EQ(Section(saved, "SETTINGS_COMMON"), (std::vector<std::string>{"RESPONSE_FORMAT=<$TRIAL>", "PAUSE=90"}));
    // The new common section is written before group 1, in the file as in the list.
    EXPECT_LT(saved.find("[SETTINGS_COMMON]"), saved.find("[SETTINGS_GROUP1]"));
}

}  // namespace
