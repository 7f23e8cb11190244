/*
 * Tests how a pressed key becomes a key name and how the key-choice dialog builds its chosen keys.
 * NameOfKey is checked against the shared key table, against a list of keycode and Qt key cases,
 * and against the names the table knows. JoinKeys is checked on its own. The fixture then shows a
 * real DlgKeyChoice, opens its capture dialog through a modal answerer and presses keys into
 * whichever control has focus. The tests so follow a user's path: capture, then the keys field,
 * then OK or Cancel.
 */
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "DlgKeyChoice.h"
#include "DlgKeyChoiceTapeKeyboard.h"
#include "EditorTestSupport.h"
#include "KeyCapture.h"
#include "KeyNameTable.h"

namespace {

// The name the main runner reports for a key of the table pressed on a US
// layout: its character (lower case, as SDL gives it) for a letter or digit.
std::string RunnerName(const KeyRow& row) {
    // Letters in the table are upper case, and adding 0x20 lowers them, so 'A' (0x41) is passed as
    // 'a' (0x61); digits and a zero letter pass unchanged.
    const std::int32_t symbol = row.usLetter >= 'A' && row.usLetter <= 'Z' ? row.usLetter + 0x20 : row.usLetter;
    const std::string name = KeyNameTable::NameForKey(row.scanCode, symbol, nullptr);
    // A name of a single blank counts as no name here, so the expected value for such a row is the
    // empty string.
    return name == " " ? "" : name;
}

TEST(KeyCapture, EveryKeyOfTheTableGetsTheRunnersNameFromItsX11Keycode) {
    for (const KeyRow& row : KeyNameTable::Rows()) {
        SCOPED_TRACE(row.evdevCode);
        // Qt's key of a letter or digit is its upper-case character.
        const int qtKey = row.usLetter ? row.usLetter : 0;
        // X11 keycodes are evdev codes plus 8, so evdev code 30 is looked up as keycode 38. The
        // flag marks the keycode as real, and the keypad flag is off.
        EXPECT_EQ(keycapture::NameOfKey(static_cast<quint32>(row.evdevCode + 8), true, qtKey, false), RunnerName(row));
    }
}

// One row of the capture table: the X11 keycode, the Qt key reported with it, whether the keypad
// flag was set, and the expected name, which is empty when the key has none.
struct CaptureCase {
    const char* what;
    quint32 x11Keycode;  // 0: the platform gave none
    int qtKey;
    bool keypad;
    const char* name;
};

TEST(KeyCapture, NamesFromTheKeycodeElseFromTheQtKey) {
    const CaptureCase cases[] = {
        // With the X11 keycode: sides, the keypad and the subject's layout.
        {"left shift", 50, Qt::Key_Shift, false, "VK_LSHIFT"},
        {"right shift", 62, Qt::Key_Shift, false, "VK_RSHIFT"},
        {"left control", 37, Qt::Key_Control, false, "VK_LCONTROL"},
        {"right control", 105, Qt::Key_Control, false, "VK_RCONTROL"},
        {"right alt", 108, Qt::Key_AltGr, false, "VK_RALT"},
        {"keypad enter", 104, Qt::Key_Enter, true, "VK_NUMPADENTER"},
        {"enter", 36, Qt::Key_Return, false, "VK_ENTER"},
        {"keypad 7, NumLock off", 79, Qt::Key_Home, true, "VK_NUMPAD7"},
        {"azerty A at the place of Q", 24, Qt::Key_A, false, "CK_A"},
        {"azerty 2 (e acute)", 11, Qt::Key_Eacute, false, "CK_2"},
        {"azerty 1 with shift", 10, Qt::Key_1, false, "CK_1"},
        {"us 1 with shift", 10, Qt::Key_Exclam, false, "CK_1"},
        {"russian ef at the place of A", 38, 0x0424, false, "CK_A"},
        {"comma", 59, Qt::Key_Comma, false, ""},
        {"a key outside the table", 200, Qt::Key_Escape, false, "VK_ESCAPE"},
        // Without it: the Qt key and its keypad flag.
        {"letter", 0, Qt::Key_Q, false, "CK_Q"},
        {"digit", 0, Qt::Key_7, false, "CK_7"},
        {"keypad digit", 0, Qt::Key_7, true, "VK_NUMPAD7"},
        {"keypad home", 0, Qt::Key_Home, true, "VK_NUMPAD7"},
        {"home", 0, Qt::Key_Home, false, "VK_HOME"},
        {"keypad minus", 0, Qt::Key_Minus, true, "VK_SUBSTRACT"},
        {"minus", 0, Qt::Key_Minus, false, ""},
        {"keypad enter", 0, Qt::Key_Enter, true, "VK_NUMPADENTER"},
        {"return", 0, Qt::Key_Return, false, "VK_ENTER"},
        {"escape", 0, Qt::Key_Escape, false, "VK_ESCAPE"},
        {"tab", 0, Qt::Key_Tab, false, "VK_TAB"},
        {"shift without side", 0, Qt::Key_Shift, false, "VK_LSHIFT"},
        {"F15", 0, Qt::Key_F15, false, "VK_F15"},
        {"e acute", 0, Qt::Key_Eacute, false, ""},
        {"X11 keycode on another platform", 50, Qt::Key_Shift, false, "VK_LSHIFT"},
    };
    for (const CaptureCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A keycode of 0 turns the keycode flag off, and so does the one named case that keeps
        // keycode 50. There keycode 50 is ignored and Qt's Shift, which has no side, gives
        // VK_LSHIFT.
        const bool x11 = std::string(c.what) != "X11 keycode on another platform";
        EXPECT_EQ(keycapture::NameOfKey(c.x11Keycode, x11 && c.x11Keycode, c.qtKey, c.keypad), c.name);
    }
}

TEST(KeyCapture, EveryNameGivenIsOneTheRunnerReports) {
    std::vector<int> keys;
    // Printable ASCII 0x20 to 0x7E and the first 256 of Qt's special keys from 0x01000000 are each
    // fed without a keycode, with and without the keypad flag. Any name returned must have a
    // nonzero scan code in the table.
    for (int k = 0x20; k < 0x7F; ++k) keys.push_back(k);
    for (int k = 0x01000000; k < 0x01000100; ++k) keys.push_back(k);
    for (int key : keys) {
        for (bool keypad : {false, true}) {
            const std::string name = keycapture::NameOfKey(0, false, key, keypad);
            if (!name.empty()) {
                EXPECT_NE(KeyNameTable::ScanCodeOfName(name), 0u) << name;
            }
        }
    }
}

// Box i of the array stands for BK_0(i+1): ticks at indexes 1 and 4 give BK_02 and BK_05, appended
// after the keyboard keys.
struct JoinCase {
    const char* keyboard;
    std::array<bool, DlgKeyChoice::kBoxButtons> boxes;
    const char* chosen;
};

TEST(KeyChoice, ChosenKeysAreTheKeyboardKeysThenTheTickedButtonsBySingleBlanks) {
    const JoinCase cases[] = {
        {"CK_A", {false, true, false, false, true, false}, "CK_A BK_02 BK_05"},
        {"", {true, false, false, false, false, false}, "BK_01"},
        {"", {}, ""},
        {"  CK_A   CK_B ", {}, "CK_A CK_B"},
        {"CK_A\tVK_SPACE", {false, false, false, false, false, true}, "CK_A VK_SPACE BK_06"},
    };
    // Blanks and tabs in the keyboard text collapse so that one blank separates each key, and
    // leading or trailing ones disappear, e.g. "  CK_A   CK_B " gives "CK_A CK_B".
    for (const JoinCase& c : cases) EXPECT_EQ(DlgKeyChoice::JoinKeys(c.keyboard, c.boxes), c.chosen) << c.keyboard;
}

// Shows a fresh DlgKeyChoice for each test and activates it so key clicks reach it. TearDown
// destroys the dialog before the base fixture is torn down.
class KeyChoiceTest : public editortest::EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        m_dialog = std::make_unique<DlgKeyChoice>();
        m_dialog->show();
        m_dialog->activateWindow();
    }
    void TearDown() override {
        m_dialog.reset();
        EditorTest::TearDown();
    }
    // The keys field 1106 holds the keyboard keys as the dialog currently shows them.
    std::string Keys() const { return uitest::Control<QLineEdit>(m_dialog.get(), 1106)->text().toStdString(); }
    // Opens the capture with 1105 and lets `inside` press keys in it.
    void Capture(const std::function<void(QWidget*)>& inside) {
        // The answerer runs `inside` when the modal capture opens. The assertions fail the test if
        // no modal came up or if it is not the capture dialog d158.
        uitest::ModalAnswer answer(inside);
        QTest::mouseClick(uitest::Control<QPushButton>(m_dialog.get(), 1105), Qt::LeftButton);
        ASSERT_TRUE(answer.Answered());
        EXPECT_EQ(answer.AnsweredName(), "d158");
    }
    // A key pressed as a keyboard sends it, to the capture's focused control.
    static void Press(QWidget* capture, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // Falls back to the capture itself when nothing in it has focus.
        QWidget* target = capture->focusWidget() ? capture->focusWidget() : capture;
        QTest::keyClick(target, key, modifiers);
    }
    static std::string Shown(QWidget* capture) {
        return uitest::Control<QLineEdit>(capture, 1113)->text().toStdString();
    }
    static void Click(QWidget* dialog, int id) {
        QTest::mouseClick(uitest::Control<QPushButton>(dialog, id), Qt::LeftButton);
    }
    std::unique_ptr<DlgKeyChoice> m_dialog;
};

TEST_F(KeyChoiceTest, PresetKeysAndTickedButtonsGiveTheChosenKeysOnOk) {
    m_dialog->SetKeyboardKeys("CK_A");
    // Checkboxes 1108 and 1111 are box buttons 2 and 5, as GetBoxButton(2) and the expected result
    // show.
    QTest::mouseClick(uitest::Control<QCheckBox>(m_dialog.get(), 1108), Qt::LeftButton);
    QTest::mouseClick(uitest::Control<QCheckBox>(m_dialog.get(), 1111), Qt::LeftButton);
    EXPECT_TRUE(m_dialog->GetBoxButton(2));
    // Button 1 is OK and button 2 is Cancel, in this dialog and in the capture.
    Click(m_dialog.get(), 1);
    EXPECT_EQ(m_dialog->result(), QDialog::Accepted);
    EXPECT_EQ(m_dialog->GetChosenKeys(), "CK_A BK_02 BK_05");
}

TEST_F(KeyChoiceTest, CancelGivesNothing) {
    m_dialog->SetKeyboardKeys("CK_A");
    // SetBoxButton(1, true) ticks checkbox 1107, so state set in code shows in the check box.
    m_dialog->SetBoxButton(1, true);
    EXPECT_TRUE(uitest::Control<QCheckBox>(m_dialog.get(), 1107)->isChecked());
    Click(m_dialog.get(), 2);
    EXPECT_EQ(m_dialog->result(), QDialog::Rejected);
    // A rejected dialog gives an empty choice even though keys and a box were set.
    EXPECT_EQ(m_dialog->GetChosenKeys(), "");
}

TEST_F(KeyChoiceTest, EscapeTabAndEnterAreCapturedAndTheDialogStays) {
    // Escape and Return would usually close a dialog and Tab would move focus; here each one is
    // captured as a key and the capture stays open.
    Capture([](QWidget* capture) {
        for (auto [key, name] : {std::pair{Qt::Key_Escape, "VK_ESCAPE"}, std::pair{Qt::Key_Tab, "VK_TAB"},
                                 std::pair{Qt::Key_Return, "VK_ENTER"}}) {
            Press(capture, key);
            EXPECT_EQ(Shown(capture), name);
            EXPECT_TRUE(capture->isVisible()) << name;
        }
        // F1 is help, not a key to capture.
        Press(capture, Qt::Key_F1);
        EXPECT_EQ(Shown(capture), "VK_ENTER");
        // The keypad modifier alone turns digit 7 into the keypad key.
        Press(capture, Qt::Key_7, Qt::KeypadModifier);
        EXPECT_EQ(Shown(capture), "VK_NUMPAD7");
        Click(capture, 1);
    });
    // Accepting the capture copies its key into the main dialog's keys field, which was empty.
    EXPECT_EQ(Keys(), "VK_NUMPAD7");
}

TEST_F(KeyChoiceTest, CapturedKeysAreAddedByBlanksAndAKeyWithoutNameAddsNothing) {
    // Preset blanks leave no leading blank once keys are added.
    m_dialog->SetKeyboardKeys("  ");
    // Each key gets its own capture. The comma has no name, so accepting it leaves the field as it
    // was.
    for (Qt::Key key : {Qt::Key_A, Qt::Key_Comma, Qt::Key_B})
        Capture([key](QWidget* capture) {
            Press(capture, key);
            Click(capture, 1);
        });
    EXPECT_EQ(Keys(), "CK_A CK_B");
    // Cancel keeps the keys, also after a key was pressed.
    Capture([](QWidget* capture) {
        Press(capture, Qt::Key_X);
        EXPECT_EQ(Shown(capture), "CK_X");
        Click(capture, 2);
    });
    EXPECT_EQ(Keys(), "CK_A CK_B");
    Click(m_dialog.get(), 1);
    EXPECT_EQ(m_dialog->GetChosenKeys(), "CK_A CK_B");
}

// Text typed by hand into the keys field is not reformatted; the captured key is appended after
// one blank.
TEST_F(KeyChoiceTest, KeysTypedByHandStayAsTyped) {
    QLineEdit* keys = uitest::Control<QLineEdit>(m_dialog.get(), 1106);
    keys->setFocus();
    QTest::keyClicks(keys, "CK_Q VK_F13");
    Capture([](QWidget* capture) {
        Press(capture, Qt::Key_Space);
        Click(capture, 1);
    });
    EXPECT_EQ(Keys(), "CK_Q VK_F13 VK_SPACE");
}

}  // namespace
