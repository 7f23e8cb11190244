/*
 * Tests for the colour button, its popup of swatches and the shared palette. ColorPalette holds
 * twenty colours with ranks 1..20 that order them by recent use. Selecting a slot gives it rank 1,
 * and a new colour from the chooser replaces the slot with rank 20. The UI tests answer the
 * button's popup through PopupScript, which catches each Show of the popup and runs one scripted
 * action once the event loop resumes, so the popup never waits for a user. Parent records what its
 * click handler sees. From this the tests check that the colour is set and the popup is closed
 * before the parent hears the click.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <deque>
#include <optional>
#include <functional>
#include <vector>

#include "CColorBtn.h"
#include "CColorBtnDlg.h"
#include "ColorPalette.h"
#include "RecordingFakes.h"
#include "UiHarness.h"

namespace {

using Action = std::function<void(CColorBtnDlg*)>;

// Answers each showing of a popup with the next action, once the popup runs;
// a showing without an action left is closed, so a broken test cannot hang.
class PopupScript : public QObject {
public:
    // The filter sits on the popup itself. The actions are used in the order given, one for each
    // showing.
    PopupScript(CColorBtnDlg* popup, std::vector<Action> actions)
        : m_popup(popup), m_actions(actions.begin(), actions.end()) {
        popup->installEventFilter(this);
    }
    int Shown() const { return m_shown; }

protected:
    // Counts each Show and queues the next action on a zero-delay timer, so it runs after the
    // popup has appeared rather than inside its show event. With no action left, the popup is
    // rejected. The filter returns false, so the popup still gets its own Show event.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_popup && event->type() == QEvent::Show) {
            ++m_shown;
            Action action;
            if (!m_actions.empty()) {
                action = m_actions.front();
                m_actions.pop_front();
            }
            // The action is captured by value, because it has already been popped from the deque.
            QTimer::singleShot(0, this, [this, action] {
                if (action)
                    action(m_popup);
                else
                    m_popup->reject();
            });
        }
        return false;
    }

private:
    CColorBtnDlg* m_popup;
    std::deque<Action> m_actions;
    int m_shown = 0;
};

// Swatch buttons are named from c169 onwards in slot order, so slot 13 is the button c182.
Action PickSwatch(int slot) {
    return [slot](CColorBtnDlg* popup) {
        auto* swatch = popup->findChild<QPushButton*>(QStringLiteral("c%1").arg(169 + slot));
        ASSERT_NE(swatch, nullptr);
        QTest::mouseClick(swatch, Qt::LeftButton);
    };
}

// The button c189 is the one labelled "..." that opens the colour chooser.
Action PressOther() {
    return [](CColorBtnDlg* popup) {
        auto* other = popup->findChild<QPushButton*>(QStringLiteral("c189"));
        ASSERT_NE(other, nullptr);
        EXPECT_EQ(other->text(), QStringLiteral("..."));
        QTest::mouseClick(other, Qt::LeftButton);
    };
}

// Clicks 20 pixels past the popup's bottom-right corner, outside it, so the popup closes without a
// choice.
Action ClickOutside() {
    return [](CColorBtnDlg* popup) {
        QTest::mouseClick(popup, Qt::LeftButton, {}, QPoint(popup->width() + 20, popup->height() + 20));
    };
}

// The palette is a shared instance, so each test resets it; otherwise ranks changed by an earlier
// test would carry over.
class ColorBtnTest : public ::testing::Test {
protected:
    void SetUp() override {
        uitest::EnsureApplication();
        ColorPalette::Instance().Reset();
    }
};

// A parent that records what its click handler sees.
struct Parent {
    QWidget window;
    CColorBtn* button;
    int clicks = 0;
    COLORREF seen = 0;
    bool popupOpenAtClick = false;
    // The clicked handler runs when the parent hears the click. It reads the button's colour and
    // whether the popup is still visible at that moment.
    Parent() {
        window.resize(200, 100);
        button = new CColorBtn(&window);
        button->setGeometry(10, 10, 80, 24);
        QObject::connect(button, &QPushButton::clicked, &window, [this] {
            ++clicks;
            seen = button->GetColor();
            popupOpenAtClick = button->GetPopup()->isVisible();
        });
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void Click() { QTest::mouseClick(button, Qt::LeftButton); }
};

// The rank of every slot, in slot order.
std::vector<int> Ranks(const ColorPalette& palette) {
    std::vector<int> ranks;
    for (int slot = 0; slot < ColorPalette::kSlots; ++slot) ranks.push_back(palette.GetRank(slot));
    return ranks;
}

TEST(ColorPalette, StartsWithTwentyColoursAndTheirRanks) {
    ColorPalette palette;
    // Slots 0 to 9 start with the odd ranks 1 to 19. Slots 10 to 19 start with 20 down to 2, so
    // slot 10 is the oldest. Colours are COLORREF values. Slot 20 is past the end and reads as 0,
    // and slot -1 has rank 0.
    EXPECT_EQ(Ranks(palette),
              (std::vector<int>{1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 20, 18, 16, 14, 12, 10, 8, 6, 4, 2}));
    EXPECT_EQ(palette.GetColor(0), RGB(0, 0, 0));
    EXPECT_EQ(palette.GetColor(10), RGB(255, 251, 240));
    EXPECT_EQ(palette.GetColor(13), 0x0000FFu);  // red in the lowest byte
    EXPECT_EQ(palette.GetColor(16), 0xFF0000u);  // blue in the third
    EXPECT_EQ(palette.GetColor(20), 0u);
    EXPECT_EQ(palette.GetRank(-1), 0);
}

TEST(ColorPalette, ChoicesMoveToTheFrontAndNewColoursReplaceTheOldest) {
    ColorPalette palette;
    // Slot 13 has rank 14: it becomes 1, ranks 1 to 13 move one down, 15 to 20 stay.
    EXPECT_EQ(palette.Select(13), RGB(255, 0, 0));
    EXPECT_EQ(Ranks(palette),
              (std::vector<int>{2, 4, 6, 8, 10, 12, 14, 15, 17, 19, 20, 18, 16, 1, 13, 11, 9, 7, 5, 3}));

    struct Case {
        COLORREF colour;
        int slot;  // the slot chosen
    };
    // After Reset, slot 10 holds rank 20 and takes the first new colour. That makes slot 9, once
    // rank 19, the oldest for the second new colour. Finding a colour already present only selects
    // its slot.
    palette.Reset();
    const Case cases[] = {
        {RGB(1, 2, 3), 10},    // new: the slot of rank 20 (cream)
        {RGB(4, 5, 6), 9},     // new: slot 9, which now has rank 20
        {RGB(0, 255, 0), 14},  // already there: selected, nothing replaced
        {RGB(1, 2, 3), 10},    // the first new colour is found again
    };
    for (const Case& c : cases) {
        EXPECT_EQ(palette.SelectOther(c.colour), c.slot);
        EXPECT_EQ(palette.GetColor(c.slot), c.colour);
        EXPECT_EQ(palette.GetRank(c.slot), 1);
    }
    // Slot 11 kept its colour, so only the two oldest slots were replaced.
    EXPECT_EQ(palette.GetColor(11), RGB(160, 160, 164));
    // After any mix of choices, the ranks are still each number from 1 to 20 exactly once.
    std::vector<int> sorted = Ranks(palette);
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < ColorPalette::kSlots; ++i) EXPECT_EQ(sorted[static_cast<std::size_t>(i)], i + 1);
}

TEST(ColorPalette, PopupPlaceFollowsTheButtonAndStaysOnTheScreen) {
    const QRect screen(0, 0, 800, 600);
    const QSize popup(74, 119);
    struct Case {
        QRect button;
        QPoint place;
    };
    // The popup is placed at the button's left edge, one line below its bottom: 100 + 24 = 124. If
    // it would pass the screen's bottom, it goes above: 470 - 119 = 351. If 481 + 119 = 600 fills
    // the screen exactly, it still fits below. Past the right edge, x becomes 800 - 74 = 726.
    const Case cases[] = {
        {QRect(100, 100, 80, 24), QPoint(100, 124)},  // below the button
        {QRect(100, 470, 80, 24), QPoint(100, 351)},  // would pass the bottom: above the button
        {QRect(100, 457, 80, 24), QPoint(100, 481)},  // ends on the last line: below
        {QRect(760, 100, 30, 24), QPoint(726, 124)},  // would pass the right edge: moved left
        {QRect(760, 560, 30, 24), QPoint(726, 441)},  // both
    };
    // On a failure, the button's y names the case.
    for (const Case& c : cases) EXPECT_EQ(CColorBtnDlg::PlacePopup(c.button, popup, screen), c.place) << c.button.y();
    // A second screen to the right of the first.
    EXPECT_EQ(CColorBtnDlg::PlacePopup(QRect(1500, 100, 80, 24), popup, QRect(800, 0, 740, 600)), QPoint(1466, 124));
}

// A new button is white. A colour set before the window exists is still painted. Once disabled,
// both the swatch and its outline take the palette's button colour.
TEST_F(ColorBtnTest, FaceShowsTheColourAndADisabledButtonNone) {
    QWidget window;
    auto* button = new CColorBtn(&window);
    EXPECT_EQ(button->GetColor(), RGB(255, 255, 255));
    button->SetColor(RGB(255, 0, 0));  // before the window exists
    button->setGeometry(0, 0, 80, 24);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Samples the centre of the swatch for its fill, and its top-left corner for the outline.
    QPoint inside = CColorBtn::SwatchRect(button->rect()).center();
    QImage face = button->grab().toImage();
    EXPECT_EQ(face.pixelColor(inside), QColor(255, 0, 0));
    // The outline is black.
    EXPECT_EQ(face.pixelColor(CColorBtn::SwatchRect(button->rect()).topLeft()), QColor(0, 0, 0));
    button->setEnabled(false);
    face = button->grab().toImage();
    EXPECT_EQ(face.pixelColor(inside), button->palette().color(QPalette::Button));
    EXPECT_EQ(face.pixelColor(CColorBtn::SwatchRect(button->rect()).topLeft()),
              button->palette().color(QPalette::Button));
}

// Swatch 13 is red. It becomes the colour and the popup closes before the single click reaches the
// parent. Slot 13 takes rank 1 and slot 0 moves from 1 to 2. Slot 7, at rank 15, is above 14 and
// stays put.
TEST_F(ColorBtnTest, PickedSwatchBecomesTheColourBeforeTheParentHearsTheClick) {
    Parent parent;
    PopupScript script(parent.button->GetPopup(), {PickSwatch(13)});
    parent.Click();
    EXPECT_EQ(script.Shown(), 1);
    EXPECT_EQ(parent.button->GetColor(), RGB(255, 0, 0));
    EXPECT_EQ(parent.clicks, 1);
    EXPECT_EQ(parent.seen, RGB(255, 0, 0));
    EXPECT_FALSE(parent.popupOpenAtClick);
    EXPECT_EQ(ColorPalette::Instance().GetRank(13), 1);
    EXPECT_EQ(ColorPalette::Instance().GetRank(0), 2);
    EXPECT_EQ(ColorPalette::Instance().GetRank(7), 15);
    // The swatch shows the new colour.
    QImage face = parent.button->grab().toImage();
    EXPECT_EQ(face.pixelColor(CColorBtn::SwatchRect(parent.button->rect()).center()), QColor(255, 0, 0));
}

// Closing the popup without a choice keeps the colour, still emits one click and leaves the
// palette's ranks as they were.
TEST_F(ColorBtnTest, ClickOutsideKeepsTheColourAndTheParentStillHearsTheClick) {
    Parent parent;
    parent.button->SetColor(RGB(0, 0, 128));
    PopupScript script(parent.button->GetPopup(), {ClickOutside()});
    parent.Click();
    EXPECT_EQ(script.Shown(), 1);
    EXPECT_EQ(parent.button->GetColor(), RGB(0, 0, 128));
    EXPECT_EQ(parent.clicks, 1);
    EXPECT_EQ(parent.seen, RGB(0, 0, 128));
    EXPECT_EQ(ColorPalette::Instance().GetRank(0), 1);  // the palette did not move
}

// The fake chooser gives its answers in order. The first other colour takes slot 10 and the second
// takes slot 9. Each PopupScript lives in its own block, so two scripts never watch the popup at
// once.
TEST_F(ColorBtnTest, OtherColoursComeFromTheChooserAndTakeTheOldestSlot) {
    Parent parent;
    uitest::RecordingColorChooser chooser;
    chooser.Answer(RGB(1, 2, 3));
    chooser.Answer(RGB(4, 5, 6));
    {
        PopupScript script(parent.button->GetPopup(), {PressOther()});
        parent.Click();
    }
    EXPECT_EQ(parent.button->GetColor(), RGB(1, 2, 3));
    EXPECT_EQ(ColorPalette::Instance().GetColor(10), RGB(1, 2, 3));
    EXPECT_EQ(parent.seen, RGB(1, 2, 3));
    {
        PopupScript script(parent.button->GetPopup(), {PressOther()});
        parent.Click();
    }
    EXPECT_EQ(ColorPalette::Instance().GetColor(9), RGB(4, 5, 6));
    EXPECT_EQ(ColorPalette::Instance().GetColor(10), RGB(1, 2, 3));
    // The chooser starts from the button's colour.
    EXPECT_EQ(chooser.Initials(), (std::vector<std::uint32_t>{RGB(255, 255, 255), RGB(1, 2, 3)}));
    EXPECT_EQ(parent.clicks, 2);
}

// A cancelled chooser shows the popup a second time, and the script's second action picks slot 0
// (black). The chooser opened once, nothing in the palette was replaced and the parent heard one
// click.
TEST_F(ColorBtnTest, CancelledChooserBringsThePopupBack) {
    Parent parent;
    uitest::RecordingColorChooser chooser;
    chooser.AnswerCancel();
    PopupScript script(parent.button->GetPopup(), {PressOther(), PickSwatch(0)});
    parent.Click();
    EXPECT_EQ(script.Shown(), 2);
    EXPECT_EQ(chooser.Initials().size(), 1u);
    EXPECT_EQ(parent.button->GetColor(), RGB(0, 0, 0));
    EXPECT_EQ(ColorPalette::Instance().GetColor(10), RGB(255, 251, 240));  // nothing replaced
    EXPECT_EQ(parent.clicks, 1);
}

// The window is placed near the top, then near the bottom, of the primary screen. The popup must
// appear where PlacePopup puts it for the button's global rectangle. Near the bottom its lower
// edge meets the button's top; otherwise it starts one line below the button.
TEST_F(ColorBtnTest, PopupNearTheBottomOfTheScreenOpensAboveTheButton) {
    QRect screen = QGuiApplication::primaryScreen()->geometry();
    for (bool nearBottom : {false, true}) {
        SCOPED_TRACE(nearBottom);
        Parent parent;
        parent.window.move(screen.left() + 20, nearBottom ? screen.bottom() - 60 : screen.top() + 20);
        QCoreApplication::processEvents();
        QRect button(parent.button->mapToGlobal(QPoint(0, 0)), parent.button->size());
        QPoint shownAt;
        // Records where the popup was shown, then rejects it so the click completes.
        PopupScript script(parent.button->GetPopup(), {[&shownAt](CColorBtnDlg* popup) {
                               shownAt = popup->pos();
                               popup->reject();
                           }});
        parent.Click();
        ASSERT_EQ(script.Shown(), 1);
        QSize size = parent.button->GetPopup()->size();
        EXPECT_EQ(shownAt, CColorBtnDlg::PlacePopup(button, size, screen));
        if (nearBottom)
            EXPECT_EQ(shownAt.y() + size.height(), button.top());
        else
            EXPECT_EQ(shownAt.y(), button.bottom() + 1);
    }
}

}  // namespace
