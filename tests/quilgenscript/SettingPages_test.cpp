// The settings pages of the display formats, feedback, response keys and
// trial orders, driven through the wizard as the settings dialog runs it.
#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>

#include <algorithm>
#include <functional>
#include <sstream>

#include "DlgKeyChoice.h"
#include "EditorTestSupport.h"
#include "GridCtrl.h"
#include "ScriptBase.h"
#include "SettingDisplay.h"
#include "SheetSettingCommon.h"

namespace {

using editortest::ChooseItem;
using editortest::EditorTest;
using editortest::F1;
using editortest::Section;
using editortest::TypeInto;

constexpr int INSTRUCTION_FORMAT = 0;
constexpr int TRIAL_ORDER = 3;
constexpr int TEXT_FORMAT = 6;
constexpr int SOUND_FEEDBACK = 10;
constexpr int INPUT = 11;

// F1 with its group's lines replaced by `group` (CR LF lines).
std::string WithGroup(const std::string& group) {
    // Everything from the "[SETTINGS_GROUP1]" header to the end of F1 is replaced, so any section
    // that follows the group in F1 is dropped as well; `group` must bring its own CR LF line ends.
    std::string text = F1();
    return text.substr(0, text.find("[SETTINGS_GROUP1]")) + "[SETTINGS_GROUP1]\r\n" + group;
}

// F1 with `rows` trials.
std::string WithTrials(int rows) {
    // The lines from "TRIAL1=" up to the "[TRIAL_EVENTS]" header are swapped for `rows` generated
    // trials; odd rows answer YES and even rows NO, so rows = 2 gives
    // "TRIAL1=<w1><YES>\r\nTRIAL2=<w2><NO>\r\n".
    std::string text = F1();
    const std::size_t from = text.find("TRIAL1=");
    const std::size_t to = text.find("[TRIAL_EVENTS]");
    std::string trials;
    for (int r = 1; r <= rows; ++r)
        trials += "TRIAL" + std::to_string(r) + "=<w" + std::to_string(r) + "><" + (r % 2 ? "YES" : "NO") + ">\r\n";
    return text.substr(0, from) + trials + text.substr(to);
}

// Each test opens a script text, runs the settings wizard on its first group for a few keys, then
// compares the group's lines in the saved file; m_prompt and m_chooser answer the message boxes
// and file choosers the pages open.
class SettingPagesTest : public EditorTest {
protected:
    // The script of the open document, which the wizard reads and writes.
    ScriptBase* Script() { return Doc()->GetDoc().GetScript(); }

    // Runs the wizard on group 1 of the open script for the keys given, as
    // the settings dialog does, and lets `answer` work in it.
    int Run(const std::vector<int>& keys, const std::function<void(SheetSettingCommon*)>& answer) {
        // Group index 0 is loaded before the sheet is built, since the sheet is constructed for
        // group number 1 of this script.
        EXPECT_TRUE(Script()->RetrieveGroup(0));
        // Each key is mapped to its page type here, and the two arrays are passed side by side
        // with their shared count; both stay alive until DoModal returns.
        SettingDisplay table;
        std::vector<int> types;
        for (int key : keys) types.push_back(table.GetPageType(key));
        SheetSettingCommon sheet(1, Script(), keys.data(), types.data(), static_cast<int>(keys.size()), "caption",
                                 Frame());
        // The answer runs while the sheet is modal; if it leaves the sheet open (a refusal, or a
        // failed assertion), the reject lets DoModal return so the test cannot hang.
        uitest::ModalAnswer modal([&](QWidget*) {
            answer(&sheet);
            if (sheet.isVisible()) sheet.reject();
        });
        // Callers judge the outcome by the saved file and the prompts rather than by this result.
        const int result = sheet.DoModal();
        EXPECT_TRUE(modal.Answered());
        return result;
    }
    // The wizard's buttons are found by their role, so the clicks work whatever language their
    // captions are in.
    static void Next(SheetSettingCommon* sheet) {
        QTest::mouseClick(sheet->button(QWizard::NextButton), Qt::LeftButton);
    }
    static void Finish(SheetSettingCommon* sheet) {
        QTest::mouseClick(sheet->button(QWizard::FinishButton), Qt::LeftButton);
    }
    template <class T = QWidget>
    static T* On(SheetSettingCommon* sheet, int id) {
        return uitest::Control<T>(sheet->currentPage(), id);
    }
    static void ClickOn(SheetSettingCommon* sheet, int id) {
        QTest::mouseClick(On<QAbstractButton>(sheet, id), Qt::LeftButton);
    }
    // Texts in the list's own order, which lets the tests check the order the page sorts into.
    static QStringList Items(QListWidget* list) {
        QStringList out;
        for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
        return out;
    }
    // The group's lines of the saved file.
    std::vector<std::string> SavedGroup() { return Section(Saved(), "SETTINGS_GROUP1"); }
    // The expected group: F1's group lines with each line that starts with "key=" replaced by
    // `line`; the "=" stops a key from matching a longer key that shares its prefix, and a missing
    // key leaves the lines unchanged.
    std::vector<std::string> F1Group(const std::string& key, const std::string& line) {
        std::vector<std::string> lines = Section(F1(), "SETTINGS_GROUP1");
        for (std::string& l : lines)
            if (l.rfind(key + "=", 0) == 0) l = line;
        return lines;
    }
};

// ---- Response keys ----------------------------------------------------------

TEST_F(SettingPagesTest, InputListsTheCategoriesSortedAndFinishWritesOnlyItsLine) {
    // F1's group is used as it stands; only the response-key page is shown.
    Open(F1());
    Run({INPUT}, [&](SheetSettingCommon* sheet) {
        // "@...@" strings are text ids with no text behind them, which is what the pages show when
        // the language file has no texts.
        EXPECT_EQ(On<QLabel>(sheet, 1128)->text(), QStringLiteral("@IDS_RADIOKEYRESPONSE@"));
        // The entries are listed sorted by category name, NO before YES.
        EXPECT_EQ(Items(On<QListWidget>(sheet, 1103)), (QStringList{"NO CK_N", "YES CK_Y BK_01"}));
        Finish(sheet);
    });
    // Finish on an unchanged page raises no message box.
    EXPECT_TRUE(m_prompt.Texts().empty());
    // Only the INPUT line changes, and it takes the sorted order of the list; every other line of
    // the group is written back as F1 holds it.
    EXPECT_EQ(SavedGroup(), F1Group("INPUT", "INPUT=<NO CK_N><YES CK_Y BK_01>"));
}

TEST_F(SettingPagesTest, InputKeysChosenInTheKeyDialogAndAnUnknownNameRefusedByName) {
    Open(F1());
    Run({INPUT}, [&](SheetSettingCommon* sheet) {
        QListWidget* list = On<QListWidget>(sheet, 1103);
        // Keys of no entry: the page says so.
        ClickOn(sheet, 1104);
        EXPECT_EQ(m_prompt.Texts(), std::vector<std::string>{"@IDS_MSG9@"});
        // A new category, its keys captured by pressing them.
        TypeInto(On(sheet, 1100), "MAYBE");
        // The new category is placed in sorted order, ahead of NO and YES, with no keys yet.
        ClickOn(sheet, 1101);
        EXPECT_EQ(Items(list), (QStringList{"MAYBE", "NO CK_N", "YES CK_Y BK_01"}));
        ChooseItem(list, "MAYBE");
        // The inner answer is registered before 1105 is clicked, so it is the one that handles the
        // capture dialog that click opens; there it presses M and confirms.
        uitest::ModalAnswer keys([](QWidget* dialog) {
            uitest::ModalAnswer capture([](QWidget* tape) {
                QTest::keyClick(tape, Qt::Key_M);
                QTest::mouseClick(uitest::Control<QAbstractButton>(tape, 1), Qt::LeftButton);
            });
            QTest::mouseClick(uitest::Control<QAbstractButton>(dialog, 1105), Qt::LeftButton);
            // After the click on 1109 the entry also carries BK_03, as the next expectation shows.
            QTest::mouseClick(uitest::Control<QAbstractButton>(dialog, 1109), Qt::LeftButton);
            QTest::mouseClick(uitest::Control<QAbstractButton>(dialog, 1), Qt::LeftButton);
        });
        ClickOn(sheet, 1104);
        ASSERT_TRUE(keys.Answered());
        EXPECT_EQ(Items(list), (QStringList{"MAYBE CK_M BK_03", "NO CK_N", "YES CK_Y BK_01"}));
        // SPACE typed as a key name: refused, named.
        ChooseItem(list, "YES CK_Y BK_01");
        // The key dialog opens on the selected entry's keys: the name box holds CK_Y and 1107 is
        // checked.
        uitest::ModalAnswer typed([](QWidget* dialog) {
            auto* edit = uitest::Control<QLineEdit>(dialog, 1106);
            EXPECT_EQ(edit->text(), QStringLiteral("CK_Y"));
            EXPECT_TRUE(uitest::Control<QAbstractButton>(dialog, 1107)->isChecked());
            edit->setFocus();
            // The cursor is moved to the end without selecting, so the typed text is appended
            // rather than replacing CK_Y.
            edit->end(false);
            QTest::keyClicks(edit, " SPACE");
            QTest::mouseClick(uitest::Control<QAbstractButton>(dialog, 1), Qt::LeftButton);
        });
        ClickOn(sheet, 1104);
        EXPECT_EQ(Items(list), (QStringList{"MAYBE CK_M BK_03", "NO CK_N", "YES CK_Y SPACE BK_01"}));
        Finish(sheet);
        // An unknown key name keeps the sheet open, and the message names the offending key.
        EXPECT_TRUE(sheet->isVisible());
        EXPECT_EQ(m_prompt.Texts().back(), "@IDS_UNKNOWN_INPUT_KEY@ 'SPACE'");
        // Deleting the entry lets it pass.
        ChooseItem(list, "YES CK_Y SPACE BK_01");
        ClickOn(sheet, 1102);
        // Once the entry with the unknown name is deleted, Finish closes the sheet.
        Finish(sheet);
        EXPECT_FALSE(sheet->isVisible());
    });
    // The deleted YES entry is gone entirely from the written INPUT line.
    EXPECT_EQ(SavedGroup(), F1Group("INPUT", "INPUT=<MAYBE CK_M BK_03><NO CK_N>"));
}

// ---- Display formats ----------------------------------------------------------

TEST_F(SettingPagesTest, InstructionFormatLoadsWithItsRadiosAndIsWrittenBackUnchanged) {
    // The group holds only this format line and the TRIAL_ORDER, INPUT and RESPONSE_FORMAT lines
    // given below.
    const std::string format =
        "INSTRUCTION_FORMAT=<intro.txt><FONT Arial><SIZE 24><BKCOLOR 0x000000><TXTCOLOR 0xffffff>"
        "<POSITION HCenter|VCenter>";
    Open(WithGroup(format + "\r\nTRIAL_ORDER=<RANDOM>\r\nINPUT=<YES CK_Y><NO CK_N>\r\nRESPONSE_FORMAT=<#1>\r\n"));
    Run({INSTRUCTION_FORMAT, TRIAL_ORDER}, [&](SheetSettingCommon* sheet) {
        EXPECT_EQ(On<QLineEdit>(sheet, 1171)->text(), QStringLiteral("intro.txt"));
        EXPECT_EQ(On<QComboBox>(sheet, 1140)->currentText(), QStringLiteral("Arial"));
        EXPECT_EQ(On<QComboBox>(sheet, 1141)->currentText(), QStringLiteral("24"));
        // HCenter|VCenter checks exactly one radio in each row, 1147 and 1151; the other four stay
        // unchecked.
        for (int id : {1147, 1151}) EXPECT_TRUE(On<QRadioButton>(sheet, id)->isChecked()) << id;
        for (int id : {1146, 1148, 1150, 1152}) EXPECT_FALSE(On<QRadioButton>(sheet, id)->isChecked()) << id;
        // Next leads to the trial-order page; finishing there must still write the format line
        // byte for byte.
        Next(sheet);
        Finish(sheet);
    });
    const std::vector<std::string> group = SavedGroup();
    EXPECT_NE(std::find(group.begin(), group.end(), format), group.end());
}

// Every field of the display-format page has its caption and the position
// radios their names, all from the language file; the captions go with
// their fields on the picture page.
TEST_F(SettingPagesTest, DisplayFormatFieldsHaveCaptionsInTheLanguageOfTheTexts) {
    constexpr int IMAGE_FORMAT = 5;
    // A field's caption is the label among its siblings whose buddy is that field; nullptr when
    // there is none.
    auto captionOf = [](QWidget* field) -> QLabel* {
        for (QLabel* label : field->parentWidget()->findChildren<QLabel*>())
            if (label->buddy() == field) return label;
        return nullptr;
    };
    const std::pair<int, const char*> captions[] = {{1140, "@IDS_FONT@"},          {1141, "@IDS_FMT_SIZE@"},
                                                    {1145, "@IDS_BKCOLOR@"},       {1144, "@IDS_TXTCOLOR@"},
                                                    {1171, "@IDS_FMT_TEXT_FILE@"}, {1146, "@IDS_FMT_HORIZONTAL@"},
                                                    {1150, "@IDS_FMT_VERTICAL@"}};
    const std::pair<int, const char*> radios[] = {{1146, "@IDS_FMT_LEFT@"},    {1147, "@IDS_FMT_HCENTER@"},
                                                  {1148, "@IDS_FMT_RIGHT@"},   {1150, "@IDS_FMT_TOP@"},
                                                  {1151, "@IDS_FMT_VCENTER@"}, {1152, "@IDS_FMT_BOTTOM@"}};
    Open(F1());
    Run({INSTRUCTION_FORMAT, IMAGE_FORMAT}, [&](SheetSettingCommon* sheet) {
        for (const auto& [id, text] : captions) {
            QLabel* label = captionOf(On(sheet, id));
            ASSERT_NE(label, nullptr) << id;
            EXPECT_EQ(label->text().toStdString(), text) << id;
            // Visibility is judged against the page, since the sheet itself need not be shown on
            // screen.
            EXPECT_TRUE(label->isVisibleTo(sheet->currentPage())) << id;
        }
        for (const auto& [id, text] : radios) EXPECT_EQ(On<QRadioButton>(sheet, id)->text().toStdString(), text);
        Next(sheet);
        // The picture page: background colour and position only.
        for (const auto& [id, text] : captions) {
            QLabel* label = captionOf(On(sheet, id));
            ASSERT_NE(label, nullptr) << id;
            // On the picture page only the background colour and the two position captions are
            // visible, while the font, size, text colour and file captions are still present but
            // hidden.
            const bool shown = id == 1145 || id == 1146 || id == 1150;
            EXPECT_EQ(label->isVisibleTo(sheet->currentPage()), shown) << id;
        }
        Finish(sheet);
    });
}

TEST_F(SettingPagesTest, TextFormatOfAGroupWithoutFormatsTakesTheDefaultsAndTypedValues) {
    Open(F1());
    // F1's group has no TEXT_FORMAT line, so the page starts from defaults.
    Run({TEXT_FORMAT}, [&](SheetSettingCommon* sheet) {
        // TEXT_FORMAT shows no file.
        EXPECT_FALSE(On(sheet, 1171)->isVisible());
        EXPECT_TRUE(On(sheet, 1140)->isVisible());
        Finish(sheet);
    });
    std::vector<std::string> group = SavedGroup();
    // Finishing untouched writes the default colours and centred position, with no FONT, SIZE or
    // file.
    const std::string defaults = "TEXT_FORMAT=<BKCOLOR 0x000000><TXTCOLOR 0xffffff><POSITION HCenter|VCenter>";
    EXPECT_NE(std::find(group.begin(), group.end(), defaults), group.end());

    Run({TEXT_FORMAT}, [&](SheetSettingCommon* sheet) {
        // "12pt" is typed into the size box and written as "<SIZE 12>", so the trailing unit is
        // dropped.
        TypeInto(On(sheet, 1141), "12pt");
        // 1146 and 1152 become "Left|Bottom" in the POSITION element.
        ClickOn(sheet, 1146);
        ClickOn(sheet, 1152);
        Finish(sheet);
    });
    group = SavedGroup();
    const std::string typed = "TEXT_FORMAT=<SIZE 12><BKCOLOR 0x000000><TXTCOLOR 0xffffff><POSITION Left|Bottom>";
    EXPECT_NE(std::find(group.begin(), group.end(), typed), group.end()) << ::testing::PrintToString(group);
}

TEST_F(SettingPagesTest, AChosenTextFileIsWrittenByItsNameAlone) {
    Open(F1());
    // The chooser returns a path in a subfolder of the test directory; only the file name reaches
    // the box and the script.
    m_chooser.Answer((m_dir.path() / "elsewhere" / "hello.txt").string());
    Run({INSTRUCTION_FORMAT}, [&](SheetSettingCommon* sheet) {
        ClickOn(sheet, 1170);
        EXPECT_EQ(On<QLineEdit>(sheet, 1171)->text(), QStringLiteral("hello.txt"));
        Finish(sheet);
    });
    const std::vector<std::string> group = SavedGroup();
    EXPECT_TRUE(std::any_of(group.begin(), group.end(), [](const std::string& l) {
        return l.rfind("INSTRUCTION_FORMAT=<hello.txt>", 0) == 0;
    })) << ::testing::PrintToString(group);
}

// ---- Feedback -------------------------------------------------------------------

TEST_F(SettingPagesTest, FeedbackPassesUnchangedAndTakesColumnsIntoTheFocusedBox) {
    const std::string feedback = "SOUND_FEEDBACK=<POSITIVE ok.wav><NEGATIVE no1.wav no2.wav><NO_RESPONSE late.wav>";
    // The NO_RESPONSE element is not shown on this page, yet it must survive the round trip.
    Open(WithGroup(feedback + "\r\nTRIAL_ORDER=<RANDOM>\r\nINPUT=<YES CK_Y><NO CK_N>\r\nRESPONSE_FORMAT=<#1>\r\n"));
    Run({SOUND_FEEDBACK}, [&](SheetSettingCommon* sheet) {
        EXPECT_EQ(On<QLineEdit>(sheet, 1162)->text(), QStringLiteral("ok.wav"));
        // Several negative files are shown in one box, joined by single spaces.
        EXPECT_EQ(On<QLineEdit>(sheet, 1165)->text(), QStringLiteral("no1.wav no2.wav"));
        Finish(sheet);
    });
    std::vector<std::string> group = SavedGroup();
    EXPECT_NE(std::find(group.begin(), group.end(), feedback), group.end()) << ::testing::PrintToString(group);

    Run({SOUND_FEEDBACK}, [&](SheetSettingCommon* sheet) {
        // The box gets the focus as a user's click gives it, in the active window.
        QApplication::setActiveWindow(sheet);
        QTest::mouseClick(On(sheet, 1162), Qt::LeftButton);
        GridCtrl* grid = On<GridCtrl>(sheet, 1022);
        // Cell (0, 0) of the grid captions the data's first column, WORD.
        EXPECT_EQ(grid->GetItemText(0, 0), QStringLiteral("@IDS_GRIDNAMECOLUMN@1:WORD"));
        // Moving the current cell in column 0 appends " #WORD" to the focused positive box; the
        // negative box is left alone.
        grid->SetCurrentCell(2, 0);
        EXPECT_EQ(On<QLineEdit>(sheet, 1162)->text(), QStringLiteral("ok.wav #WORD"));
        Finish(sheet);
    });
    group = SavedGroup();
    EXPECT_NE(std::find(group.begin(), group.end(),
                        "SOUND_FEEDBACK=<POSITIVE ok.wav #WORD><NEGATIVE no1.wav no2.wav><NO_RESPONSE late.wav>"),
              group.end())
        << ::testing::PrintToString(group);
}

TEST_F(SettingPagesTest, FeedbackRefusesEmptyBoxesAndFileNamesWithABlank) {
    Open(
        WithGroup("SOUND_FEEDBACK=<POSITIVE x#WORD>\r\nTRIAL_ORDER=<RANDOM>\r\nINPUT=<YES CK_Y>\r\n"
                  "RESPONSE_FORMAT=<#1>\r\n"));
    // Two answers are queued: the first click on 1164 takes the single name containing a blank,
    // the second takes the two-file answer.
    m_chooser.Answer("/stim/good job.wav");
    m_chooser.AnswerMany({"/stim/a.wav", "/stim/b.wav"});
    Run({SOUND_FEEDBACK}, [&](SheetSettingCommon* sheet) {
        // Shown as the script holds it, not resolved for a trial.
        EXPECT_EQ(On<QLineEdit>(sheet, 1162)->text(), QStringLiteral("x#WORD"));
        ClickOn(sheet, 1164);
        // A file name containing a blank is refused, named in the message, and the box stays
        // empty.
        EXPECT_EQ(m_prompt.Texts(), std::vector<std::string>{"@IDS_MSG_FILE_NAME_BLANK@ 'good job.wav'"});
        EXPECT_EQ(On<QLineEdit>(sheet, 1165)->text(), QString());
        ClickOn(sheet, 1164);
        // Only the file names are kept, joined by a space, with the folders dropped.
        EXPECT_EQ(On<QLineEdit>(sheet, 1165)->text(), QStringLiteral("a.wav b.wav"));
        // Both clicks asked the chooser, and the first request defaulted to the wav extension.
        ASSERT_EQ(m_chooser.Requests().size(), 2u);
        EXPECT_EQ(m_chooser.Requests()[0].defaultExtension, "wav");
        On<QLineEdit>(sheet, 1165)->clear();
        // A box holding only blanks counts as empty: Finish is refused with IDS_MSG13 and the
        // sheet stays open.
        On<QLineEdit>(sheet, 1162)->setText("   ");
        Finish(sheet);
        EXPECT_TRUE(sheet->isVisible());
        EXPECT_EQ(m_prompt.Texts().back(), "@IDS_MSG13@");
    });
}

// ---- Trial order -------------------------------------------------------------------

TEST_F(SettingPagesTest, TrialOrderOnTwentyTrials) {
    std::string text = WithTrials(20);
    const std::size_t order = text.find("TRIAL_ORDER=<RANDOM>");
    // 20 is the length of "TRIAL_ORDER=<RANDOM>" (12 characters for the key and 8 for the value),
    // so only that value is replaced.
    text.replace(order, 20, "TRIAL_ORDER=<5 3 8>");
    Open(text);
    Run({TRIAL_ORDER}, [&](SheetSettingCommon* sheet) {
        EXPECT_TRUE(On<QRadioButton>(sheet, 1095)->isChecked());
        EXPECT_TRUE(On<QRadioButton>(sheet, 1091)->isChecked());
        EXPECT_EQ(On<QLineEdit>(sheet, 1098)->text(), QStringLiteral("5 3 8"));
        // The two bound boxes are filled from the list's smallest and largest numbers, 3 and 8 for
        // "5 3 8".
        EXPECT_EQ(On<QLineEdit>(sheet, 1092)->text(), QStringLiteral("3"));
        EXPECT_EQ(On<QLineEdit>(sheet, 1093)->text(), QStringLiteral("8"));
        Finish(sheet);
    });
    std::vector<std::string> group = SavedGroup();
    EXPECT_NE(std::find(group.begin(), group.end(), "TRIAL_ORDER=<5 3 8>"), group.end());

    Run({TRIAL_ORDER}, [&](SheetSettingCommon* sheet) {
        TypeInto(On(sheet, 1098), "5 21");
        Finish(sheet);
        EXPECT_TRUE(sheet->isVisible());
        // 21 exceeds the 20 trials, so Finish is refused and the message ends with the trial
        // count.
        EXPECT_EQ(m_prompt.Texts().back(), "@IDS_MSG6@ 20.");
        // All trials, drawn at random: 1 to 20 in some order.
        ClickOn(sheet, 1090);
        // 1097 fills 1098 with every trial number once, so sorting the numbers must give exactly 1
        // to 20.
        ClickOn(sheet, 1097);
        std::vector<int> numbers;
        std::istringstream in(On<QLineEdit>(sheet, 1098)->text().toStdString());
        for (int n; in >> n;) numbers.push_back(n);
        std::sort(numbers.begin(), numbers.end());
        std::vector<int> all(20);
        for (int i = 0; i < 20; ++i) all[i] = i + 1;
        EXPECT_EQ(numbers, all);
        ClickOn(sheet, 1094);
        // With 1090 and 1094 checked, the order is written as plain RANDOM rather than as the
        // list.
        Finish(sheet);
        EXPECT_FALSE(sheet->isVisible());
    });
    group = SavedGroup();
    EXPECT_NE(std::find(group.begin(), group.end(), "TRIAL_ORDER=<RANDOM>"), group.end());
}

TEST_F(SettingPagesTest, TrialOrderBoundsAndBlocks) {
    std::string text = WithTrials(20);
    const std::size_t order = text.find("TRIAL_ORDER=<RANDOM>");
    // A random range covering every trial, 1-20 of 20, loads as the all-trials choice.
    text.replace(order, 20, "TRIAL_ORDER=<RANDOM 1-20>");
    Open(text);
    Run({TRIAL_ORDER}, [&](SheetSettingCommon* sheet) {
        EXPECT_TRUE(On<QRadioButton>(sheet, 1090)->isChecked());
        EXPECT_TRUE(On<QRadioButton>(sheet, 1094)->isChecked());
        Finish(sheet);
    });
    std::vector<std::string> group = SavedGroup();
    // The full range is written back shortened to "<RANDOM>".
    EXPECT_NE(std::find(group.begin(), group.end(), "TRIAL_ORDER=<RANDOM>"), group.end());

    // Several blocks: No keeps them, Yes replaces them by the page's one.
    text.replace(order, 25, "TRIAL_ORDER=<1-4><RANDOM 5-20>");
    Open(text);
    // The answer is queued before Run so that it meets the blocks question the page asks.
    m_prompt.Answer(platform::IDNO);
    Run({TRIAL_ORDER}, [&](SheetSettingCommon* sheet) { Finish(sheet); });
    EXPECT_EQ(m_prompt.Texts().back(), "@IDS_MSG_ORDER_BLOCKS@");
    group = SavedGroup();
    EXPECT_NE(std::find(group.begin(), group.end(), "TRIAL_ORDER=<1-4><RANDOM 5-20>"), group.end());
    m_prompt.Answer(platform::IDYES);
    // Answering yes leaves only the first block, "<1-4>", in the saved line.
    Run({TRIAL_ORDER}, [&](SheetSettingCommon* sheet) { Finish(sheet); });
    group = SavedGroup();
    EXPECT_NE(std::find(group.begin(), group.end(), "TRIAL_ORDER=<1-4>"), group.end())
        << ::testing::PrintToString(group);
}

// The example's orders, which the runner accepts, go through the wizard as
// they are: no refusal about Min and Max (hidden), nothing rewritten.
TEST_F(SettingPagesTest, SingleTrialOrdersLoadedFromTheScriptPassUnchanged) {
    constexpr int TRAINING_ORDER = 4;
    std::string text = WithTrials(20);
    const std::size_t order = text.find("TRIAL_ORDER=<RANDOM>");
    text.replace(order, 20, "TRIAL_ORDER=<7-7>\r\nTRAINING_ORDER=<5>");
    Open(text);
    // The box count is taken after Open, so only boxes raised by the wizard itself are counted.
    const std::size_t boxes = m_prompt.Texts().size();
    Run({TRIAL_ORDER, TRAINING_ORDER}, [&](SheetSettingCommon* sheet) {
        EXPECT_TRUE(On<QRadioButton>(sheet, 1090)->isChecked());
        Next(sheet);
        ASSERT_TRUE(On<QRadioButton>(sheet, 1095)->isChecked());
        EXPECT_EQ(On<QLineEdit>(sheet, 1098)->text(), QStringLiteral("5"));
        Finish(sheet);
        EXPECT_FALSE(sheet->isVisible());
    });
    // A single-trial range and a one-number training order raise no message box and are written
    // back unchanged.
    EXPECT_EQ(m_prompt.Texts().size(), boxes) << m_prompt.Texts().back();
    std::vector<std::string> group = SavedGroup();
    EXPECT_NE(std::find(group.begin(), group.end(), "TRIAL_ORDER=<7-7>"), group.end())
        << ::testing::PrintToString(group);
    EXPECT_NE(std::find(group.begin(), group.end(), "TRAINING_ORDER=<5>"), group.end())
        << ::testing::PrintToString(group);

    // Chosen by the user, the same single trial is refused as before.
    Run({TRIAL_ORDER}, [&](SheetSettingCommon* sheet) {
        // The same 7 to 7 bounds, when entered by the user, are refused with IDS_MSG3 and keep the
        // sheet open.
        ClickOn(sheet, 1091);
        TypeInto(On(sheet, 1092), "7");
        TypeInto(On(sheet, 1093), "7");
        Finish(sheet);
        EXPECT_TRUE(sheet->isVisible());
    });
    EXPECT_EQ(m_prompt.Texts().back(), "@IDS_MSG3@");
}

TEST_F(SettingPagesTest, TrialOrderWithOneTrialRowIsRefused) {
    // With a single trial row, Finish on the trial-order page is refused and the sheet stays open.
    Open(WithTrials(1));
    Run({TRIAL_ORDER}, [&](SheetSettingCommon* sheet) {
        Finish(sheet);
        EXPECT_TRUE(sheet->isVisible());
    });
    EXPECT_EQ(m_prompt.Texts().back(), "@IDS_MSG_CAPTURE_DATA@");
}

}  // namespace
