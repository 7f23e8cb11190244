/*
 * Drives the trial-events dialog of the script editor and checks the saved TRIAL_EVENTS section
 * and the recorded prompts. Tests build scripts whose event lines are numbered X10, X20 and so on,
 * open them, click button 1008 and work in the modal dialog through a callback. The events list
 * 1034 shows the events between BEGIN and END, and the commands list 1030 offers commands to add.
 * Fields such as 1040, 1041 and 1042 edit the selected event. Leaving an edited event, or pressing
 * OK, asks through the prompt whether to keep the texts, so tests script that answer first.
 */
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

#include <functional>

#include "CColorBtn.h"
#include "ColorPalette.h"
#include "DlgQuilTrialEvents.h"
#include "EditorTestSupport.h"
#include "GridCtrl.h"

namespace {

using editortest::ClickRow;
using editortest::EditorTest;
using editortest::F1;
using editortest::Section;

// F1 with its event section replaced by these lines (X10, X20, ...).
std::string WithEvents(const std::vector<std::string>& events) {
    // F1 must hold [TRIAL_EVENTS] before [SETTINGS_GROUP1]. Everything between them is replaced,
    // with events numbered in steps of 10 from X10.
    std::string text = F1();
    const std::size_t from = text.find("[TRIAL_EVENTS]");
    const std::size_t to = text.find("[SETTINGS_GROUP1]");
    std::string section = "[TRIAL_EVENTS]\r\n";
    for (std::size_t i = 0; i < events.size(); ++i)
        section += "X" + std::to_string((i + 1) * 10) + "=" + events[i] + "\r\n";
    return text.substr(0, from) + section + text.substr(to);
}

// Expected lines use the same numbering, e.g. {"BEGIN", "END"} gives X10=BEGIN and X20=END.
std::vector<std::string> Numbered(const std::vector<std::string>& events) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < events.size(); ++i) out.push_back("X" + std::to_string((i + 1) * 10) + "=" + events[i]);
    return out;
}

class TrialEventsTest : public EditorTest {
protected:
    // Opens the dialog with button 1008, checks that it is d169 and rejects it if the callback
    // left it open.
    bool RunDialog(const std::function<void(DlgQuilTrialEvents*)>& answer) {
        uitest::ModalAnswer modal([&](QWidget* widget) {
            auto* dialog = qobject_cast<DlgQuilTrialEvents*>(widget);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(widget->objectName(), QStringLiteral("d169"));
            answer(dialog);
            if (dialog->isVisible()) dialog->reject();
        });
        Click(1008);
        return modal.Answered();
    }
    static QListWidget* Events(DlgQuilTrialEvents* d) { return uitest::Control<QListWidget>(d, 1034); }
    static QListWidget* Commands(DlgQuilTrialEvents* d) { return uitest::Control<QListWidget>(d, 1030); }
    static QLineEdit* Field(DlgQuilTrialEvents* d, int id) { return uitest::Control<QLineEdit>(d, id); }
    static QStringList Items(QListWidget* list) {
        QStringList out;
        for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
        return out;
    }
    static void ChooseCommand(DlgQuilTrialEvents* d, const QString& text) {
        const auto items = Commands(d)->findItems(text, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << text.toStdString();
        ClickRow(Commands(d), Commands(d)->row(items.first()));
    }
    // Selecting all first makes the typed text replace what the field held.
    static void Type(QLineEdit* field, const QString& text) {
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, text);
    }
    static void Press(DlgQuilTrialEvents* d, int id) {
        QTest::mouseClick(uitest::Control<QPushButton>(d, id), Qt::LeftButton);
    }
    std::vector<std::string> SavedEvents() { return Section(Saved(), "TRIAL_EVENTS"); }
};

TEST_F(TrialEventsTest, EventsAreEditedAddedAndSavedWithTheirKeywords) {
    Open(F1());
    ASSERT_TRUE(RunDialog([&](DlgQuilTrialEvents* d) {
        EXPECT_EQ(Items(Events(d)), (QStringList{"@IDS_LISTDISPLAYTEXT@", "@IDS_LISTDELAYRESPONSE@"}));
        EXPECT_EQ(Items(Commands(d)),
                  (QStringList{"@IDS_LISTCOMMENTROW@", "@IDS_LISTDISPLAYTEXT@", "@IDS_LISTDISPLAYIMAGE@",
                               "@IDS_LISTINITSCREEN@", "@IDS_LISTPLAYSOUND@", "@IDS_LISTDELAYWAIT@",
                               "@IDS_LISTDELAYRESPONSE@"}));
        // No event is selected yet, so the edit field is hidden.
        EXPECT_FALSE(Field(d, 1040)->isVisible());
        ClickRow(Events(d), 1);
        EXPECT_EQ(Field(d, 1040)->text(), QStringLiteral("2000"));
        EXPECT_EQ(uitest::Control<QLabel>(d, 501)->text(), QStringLiteral("@IDS_DELAY@"));
        EXPECT_FALSE(Field(d, 1041)->isVisible());
        Type(Field(d, 1040), "1500");
        ChooseCommand(d, "@IDS_LISTPLAYSOUND@");
        // 1031 adds the chosen command, and the new PLAY_SOUND becomes list row 2, just before
        // END.
        Press(d, 1031);
        // Yes answers the box shown when the edited row 1 is left for row 2, so 1500 is stored.
        m_prompt.Answer(platform::IDYES);
        ClickRow(Events(d), 2);
        EXPECT_TRUE(Field(d, 1044)->isVisible());
        EXPECT_TRUE(uitest::Control<QPushButton>(d, 1052)->isVisible());
        // A sound event offers the file button 1052 and not the colour button 1045.
        EXPECT_FALSE(uitest::Control<QPushButton>(d, 1045)->isVisible());
        Type(Field(d, 1040), "a.wav");
        Type(Field(d, 1041), "80");
        // Yes again for the box that OK shows, which stores the file and the volume as VOLUME 80.
        m_prompt.Answer(platform::IDYES);
        Press(d, 1);
        EXPECT_FALSE(d->isVisible());
    }));
    EXPECT_EQ(m_prompt.Texts(), (std::vector<std::string>{"@IDS_MSG22@", "@IDS_MSG22@"}));
    EXPECT_TRUE(Doc()->IsModified());
    EXPECT_EQ(SavedEvents(), Numbered({"BEGIN", "DISPLAY_TEXT<#WORD>", "GET_INPUT<DELAY 1500>",
                                       "PLAY_SOUND<a.wav><VOLUME 80>", "END"}));
}

TEST_F(TrialEventsTest, CancelAndEscapeChangeNothing) {
    Open(F1());
    // The Cancel button and Escape are both tried on the same opened script. It must stay
    // unmodified and save unchanged.
    for (bool escape : {false, true}) {
        ASSERT_TRUE(RunDialog([&](DlgQuilTrialEvents* d) {
            ClickRow(Events(d), 1);
            Type(Field(d, 1040), "9");
            ChooseCommand(d, "@IDS_LISTDELAYWAIT@");
            Press(d, 1031);
            ClickRow(Events(d), 0);
            // 1033 deletes the selected event, here the first.
            Press(d, 1033);
            if (escape)
                QTest::keyClick(d, Qt::Key_Escape);
            else
                Press(d, 2);
            EXPECT_FALSE(d->isVisible());
        }));
    }
    EXPECT_FALSE(Doc()->IsModified());
    EXPECT_EQ(SavedEvents(), Section(F1(), "TRIAL_EVENTS"));
}

TEST_F(TrialEventsTest, CommandsTheListDoesNotOfferStayInPlace) {
    // after is the whole saved section once the delay of the last listed event is set to 1500.
    struct Case {
        std::vector<std::string> before;
        std::vector<std::string> after;
    };
    const Case cases[] = {
        {{"BEGIN", "DISPLAY_TEXT<#WORD>", "START_CHRONO", "GET_INPUT<DELAY 2000>", "END"},
         {"BEGIN", "DISPLAY_TEXT<#WORD>", "START_CHRONO", "GET_INPUT<DELAY 1500>", "END"}},
        // Without BEGIN and END they are added around, over nothing.
        {{"DISPLAY_TEXT<#WORD>", "GET_INPUT<DELAY 2000>"},
         {"BEGIN", "DISPLAY_TEXT<#WORD>", "GET_INPUT<DELAY 1500>", "END"}},
        {{"START_CHRONO", "GET_INPUT<DELAY 2000>", "START_CHRONO"},
         {"BEGIN", "START_CHRONO", "GET_INPUT<DELAY 1500>", "START_CHRONO", "END"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before.front());
        Open(WithEvents(c.before));
        ASSERT_TRUE(RunDialog([&](DlgQuilTrialEvents* d) {
            // In each case the last list row is the GET_INPUT, even where a START_CHRONO follows
            // it, so a trailing START_CHRONO is not a row of the list.
            const int last = Events(d)->count() - 1;
            ClickRow(Events(d), last);
            Type(Field(d, 1040), "1500");
            m_prompt.Answer(platform::IDYES);
            Press(d, 1);
        }));
        EXPECT_EQ(SavedEvents(), Numbered(c.after));
        m_app.reset();
    }
}

TEST_F(TrialEventsTest, InsertAndDeleteNeverSendTheFieldsToAnotherEvent) {
    Open(WithEvents({"BEGIN", "WAIT<100>", "WAIT<200>", "WAIT<300>", "END"}));
    ASSERT_TRUE(RunDialog([&](DlgQuilTrialEvents* d) {
        // The second wait is shown and edited; a command is inserted before it.
        ClickRow(Events(d), 1);
        Type(Field(d, 1040), "250");
        ChooseCommand(d, "@IDS_LISTCOMMENTROW@");
        // Signals are blocked, so setting row 1 runs no selection handler and the fields stay
        // those of WAIT<200>.
        Events(d)->blockSignals(true);
        Events(d)->setCurrentRow(1);
        Events(d)->blockSignals(false);
        // 1032 inserts the chosen comment before row 1, which pushes the edited wait to row 2.
        Press(d, 1032);
        // OK stores the texts into the event they were typed for.
        m_prompt.Answer(platform::IDYES);
        Press(d, 1);
    }));
    // The 250 lands in the wait that was edited, not in the REM now at its old row.
    EXPECT_EQ(SavedEvents(), Numbered({"BEGIN", "WAIT<100>", "REM", "WAIT<250>", "WAIT<300>", "END"}));

    ASSERT_TRUE(RunDialog([&](DlgQuilTrialEvents* d) {
        // The shown event is deleted: its texts are dropped, nothing else moves.
        ClickRow(Events(d), 2);
        Type(Field(d, 1040), "999");
        Press(d, 1033);
        EXPECT_FALSE(Field(d, 1040)->isVisible());
        Press(d, 1);
    }));
    EXPECT_EQ(SavedEvents(), Numbered({"BEGIN", "WAIT<100>", "REM", "WAIT<300>", "END"}));
    // Only the first run's OK asked about edited texts; deleting the shown event asks nothing.
    EXPECT_EQ(m_prompt.Texts(), std::vector<std::string>{"@IDS_MSG22@"});
}

TEST_F(TrialEventsTest, ReferencesAreCheckedBeforeAnythingIsStored) {
    // F1 names two columns, WORD and ANSWER. The sound event is list row 0, and its volume is
    // field 1041.
    Open(WithEvents({"BEGIN", "PLAY_SOUND<a.wav><VOLUME 80>", "WAIT<#ANSWER>", "END"}));
    ASSERT_TRUE(RunDialog([&](DlgQuilTrialEvents* d) {
        ClickRow(Events(d), 0);
        Type(Field(d, 1040), "b.wav");
        Type(Field(d, 1041), "#word");
        // Moving on, Yes: refused, nothing written, the selection comes back.
        m_prompt.Answer(platform::IDYES);
        ClickRow(Events(d), 1);
        // The refusal after Yes puts the selection back on row 0 with the texts still typed.
        EXPECT_EQ(Events(d)->currentRow(), 0);
        EXPECT_EQ(Field(d, 1041)->text(), QStringLiteral("#word"));
        // No drops the texts: the event kept its file, nothing was written.
        m_prompt.Answer(platform::IDNO);
        ClickRow(Events(d), 1);
        ClickRow(Events(d), 0);
        EXPECT_EQ(Field(d, 1040)->text(), QStringLiteral("a.wav"));
        EXPECT_EQ(Field(d, 1041)->text(), QStringLiteral("80"));
        Type(Field(d, 1040), "b.wav");
        Type(Field(d, 1041), "#word");
        // OK, Yes: refused again.
        m_prompt.Answer(platform::IDYES);
        Press(d, 1);
        EXPECT_TRUE(d->isVisible());
        // #0, #01 and #3 name no column either; #2 and #WORD do.
        for (const char* bad : {"#0", "#01", "#3"}) {
            Type(Field(d, 1041), bad);
            m_prompt.Answer(platform::IDYES);
            Press(d, 1);
            EXPECT_TRUE(d->isVisible()) << bad;
        }
        Type(Field(d, 1041), "#2");
        m_prompt.Answer(platform::IDYES);
        Press(d, 1);
        EXPECT_FALSE(d->isVisible());
    }));
    // Each Yes to keep a bad reference is followed by the reference warning. The No and the last,
    // valid Yes give the keep box alone, twelve boxes in all.
    EXPECT_EQ(m_prompt.Texts(), (std::vector<std::string>{"@IDS_MSG22@", "@IDS_MSG25@", "@IDS_MSG22@", "@IDS_MSG22@",
                                                          "@IDS_MSG25@", "@IDS_MSG22@", "@IDS_MSG25@", "@IDS_MSG22@",
                                                          "@IDS_MSG25@", "@IDS_MSG22@", "@IDS_MSG25@", "@IDS_MSG22@"}));
    // Only the accepted #2 and the new file are stored; the lower-case #word never reached the
    // script.
    EXPECT_EQ(SavedEvents(), Numbered({"BEGIN", "PLAY_SOUND<b.wav><VOLUME #2>", "WAIT<#ANSWER>", "END"}));
}

// The stored reference fails on OK. Answering OK keeps the dialog open on the offending event,
// list row 1, with its texts shown; answering Cancel lets OK close it.
TEST_F(TrialEventsTest, OkNamesAStoredReferenceToNoColumn) {
    Open(WithEvents({"BEGIN", "WAIT<10>", "PLAY_SOUND<a.wav><VOLUME #word>", "END"}));
    ASSERT_TRUE(RunDialog([&](DlgQuilTrialEvents* d) {
        m_prompt.Answer(platform::IDOK);
        Press(d, 1);
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(Events(d)->currentRow(), 1);
        EXPECT_EQ(Field(d, 1041)->text(), QStringLiteral("#word"));
        m_prompt.Answer(platform::IDCANCEL);
        Press(d, 1);
        EXPECT_FALSE(d->isVisible());
    }));
    EXPECT_EQ(m_prompt.Texts(),
              (std::vector<std::string>{"@IDS_MSG23@ 2 @IDS_MSG23BIS@ 2.", "@IDS_MSG23@ 2 @IDS_MSG23BIS@ 2."}));
}

TEST_F(TrialEventsTest, ColoursFilesAndGridReferencesFillTheFields) {
    // The palette is reset, so slot 14 holds the colour the test expects.
    ColorPalette::Instance().Reset();
    Open(WithEvents({"BEGIN", "CLEAR_SCREEN<0x0000ff>", "CLEAR_SCREEN<#2>", "PLAY_SOUND<a.wav><TIME_BEGIN 100>",
                     "DISPLAY_TEXT<x.txt>", "END"}));
    const std::string chosen = m_dir.file("word.txt");
    ASSERT_TRUE(RunDialog([&](DlgQuilTrialEvents* d) {
        // The file chooser; a cancelled one leaves the field.
        ClickRow(Events(d), 3);
        m_chooser.AnswerCancel();
        Press(d, 1052);
        EXPECT_EQ(Field(d, 1040)->text(), QStringLiteral("x.txt"));
        m_chooser.Answer(chosen);
        Press(d, 1052);
        EXPECT_EQ(Field(d, 1040)->text(), QString::fromStdString(chosen));
        // Both clicks asked the chooser, and a text event asks for a text file with extension txt.
        ASSERT_EQ(m_chooser.Requests().size(), 2u);
        EXPECT_EQ(m_chooser.Requests()[0].caption, "@IDS_OPENFILE_TEXT@");
        EXPECT_EQ(m_chooser.Requests()[0].defaultExtension, "txt");
        // A grid cell writes its column into the field that had the focus.
        d->activateWindow();
        ASSERT_TRUE(uitest::WaitFor([d] { return QApplication::activeWindow() == d; }));
        Field(d, 1040)->setFocus();
        GridCtrl* grid = uitest::Control<GridCtrl>(d, 1051);
        // This grid has no label column: column 0 is WORD and column 1 is ANSWER, headed with its
        // number and name.
        EXPECT_EQ(grid->GetItemText(0, 1), QStringLiteral("@IDS_GRIDNAMECOLUMN@2:ANSWER"));
        EXPECT_EQ(grid->GetItemText(2, 0), QStringLiteral("chien"));
        // Named columns give #name. Column 4 has no name and gives its number, 4 + 1 = 5.
        ASSERT_TRUE(grid->SetCurrentCell(1, 1));
        EXPECT_EQ(Field(d, 1040)->text(), QStringLiteral("#ANSWER"));
        ASSERT_TRUE(grid->SetCurrentCell(2, 4));
        EXPECT_EQ(Field(d, 1040)->text(), QStringLiteral("#5"));
        ASSERT_TRUE(grid->SetCurrentCell(1, 0));
        EXPECT_EQ(Field(d, 1040)->text(), QStringLiteral("#WORD"));
        // Yes keeps #WORD for DISPLAY_TEXT when row 3 is left.
        m_prompt.Answer(platform::IDYES);

        // A keyword parameter goes to its own field, whatever its place.
        ClickRow(Events(d), 2);
        EXPECT_EQ(Field(d, 1040)->text(), QStringLiteral("a.wav"));
        EXPECT_EQ(Field(d, 1041)->text(), QString());
        // TIME_BEGIN 100 goes to field 1042 and the volume field stays empty.
        EXPECT_EQ(Field(d, 1042)->text(), QStringLiteral("100"));
        // A reference cannot be read as a colour: black.
        ClickRow(Events(d), 1);
        auto* colour = uitest::Control<CColorBtn>(d, 1045);
        EXPECT_EQ(colour->GetColor(), RGB(0, 0, 0));
        EXPECT_EQ(Field(d, 1040)->text(), QStringLiteral("#2"));
        ClickRow(Events(d), 0);
        EXPECT_TRUE(colour->isVisible());
        // 0x0000ff shows as RGB(0, 0, 255), so the text is read as 0xRRGGBB.
        EXPECT_EQ(colour->GetColor(), RGB(0, 0, 255));
        // Palette slot 14.
        uitest::ModalAnswer popup([](QWidget* widget) {
            // The popup's swatch buttons are found by object name, and clicking slot 14 writes
            // 0x00ff00 into the field.
            auto* swatch = widget->findChild<QPushButton*>(QStringLiteral("c%1").arg(169 + 14));
            ASSERT_NE(swatch, nullptr);
            QTest::mouseClick(swatch, Qt::LeftButton);
        });
        QTest::mouseClick(colour, Qt::LeftButton);
        EXPECT_TRUE(popup.Answered());
        EXPECT_EQ(Field(d, 1040)->text(), QStringLiteral("0x00ff00"));
        m_prompt.Answer(platform::IDYES);
        Press(d, 1);
    }));
    // Only the colour and the text file changed; CLEAR_SCREEN<#2> and the sound keep their text.
    EXPECT_EQ(SavedEvents(), Numbered({"BEGIN", "CLEAR_SCREEN<0x00ff00>", "CLEAR_SCREEN<#2>",
                                       "PLAY_SOUND<a.wav><TIME_BEGIN 100>", "DISPLAY_TEXT<#WORD>", "END"}));
}

TEST_F(TrialEventsTest, AddWithoutAChoiceAndDeleteOrInsertWithoutAnEventAreRefused) {
    // With nothing chosen or selected, add gives MSG18, insert MSG20 and delete MSG19. Once WAIT
    // is chosen, insert still needs an event, but each add appends a WAIT before END.
    Open(F1());
    ASSERT_TRUE(RunDialog([&](DlgQuilTrialEvents* d) {
        Press(d, 1031);
        Press(d, 1032);
        Press(d, 1033);
        ChooseCommand(d, "@IDS_LISTDELAYWAIT@");
        Press(d, 1032);
        Press(d, 1031);
        Press(d, 1031);
        Press(d, 1);
    }));
    EXPECT_EQ(m_prompt.Texts(), (std::vector<std::string>{"@IDS_MSG18@", "@IDS_MSG20@", "@IDS_MSG19@", "@IDS_MSG20@"}));
    EXPECT_EQ(SavedEvents(),
              Numbered({"BEGIN", "DISPLAY_TEXT<#WORD>", "GET_INPUT<DELAY 2000>", "WAIT", "WAIT", "END"}));
}

}  // namespace
