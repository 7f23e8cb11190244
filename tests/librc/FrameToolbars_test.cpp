/*
 * Tests FrameToolbars as used by CMainFrame: user toolbars made, renamed and deleted from the
 * customise dialog or by direct calls, buttons added and moved by drag, the pane menus, and the
 * menu options. Many tests build a frame, make changes, close it, then build a second frame with
 * the same program name to check that the settings store brought everything back. Program gives
 * each test a name of its own, so tests do not see each other's stored toolbars. Dialog widgets
 * are found by object name, toolbars and commands by "c" followed by their numeric id, and one
 * test counts saves of the user settings file with inotify.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sys/inotify.h>
#include <unistd.h>

#include "CMainFrame.h"
#include "FrameTestEnv.h"
#include "FrameToolbars.h"
#include "LibResourceString.h"
#include "RecordingFakes.h"
#include "TextCodec.h"
#include "SettingsStore.h"
#include "ToolbarCustomizeDialog.h"

namespace {

// Id of the first user toolbar; the others follow it one by one, so the third has kUser1 + 2.
constexpr int kUser1 = CMainFrame::ID_VIEW_USER_TOOLBAR1;

class FrameToolbarsTest : public ::testing::Test {
protected:
    void SetUp() override { frametest::Sandbox(); }
    // The program name includes the running test's name, for example
    // "ToolbarTest_MenuOptionsAreKeptForTheNextStart"; the settings key of the animation test is
    // built from it.
    std::string Program() const {
        return std::string("ToolbarTest_") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    }
};

template <class T>
T* Child(QObject* root, const char* name) {
    // A missing widget is reported by name without stopping the test, and null is still returned.
    T* child = root->findChild<T*>(name);
    EXPECT_NE(child, nullptr) << name;
    return child;
}

// The ASSERTs return only from this helper, not from the calling test; a disabled button would
// ignore the click, so it is refused with a message first.
void Click(QWidget* root, const char* name) {
    auto* button = Child<QPushButton>(root, name);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled()) << name;
    QTest::mouseClick(button, Qt::LeftButton);
}

void SelectText(QListWidget* list, const QString& text) {
    const auto found = list->findItems(text, Qt::MatchExactly);
    // Exactly one item must match, so a text found twice cannot select the wrong row.
    ASSERT_EQ(found.size(), 1) << text.toStdString();
    list->setCurrentItem(found[0]);
}

// Null when no toolbar has that id, which is how the tests check that a deleted toolbar is gone.
QToolBar* UserToolbar(const CMainFrame& frame, int id) { return frame.findChild<QToolBar*>(QString("c%1").arg(id)); }

// The bar's buttons as command ids in order, as FrameToolbars reports them.
std::vector<int> ButtonsOf(const CMainFrame& frame, const QToolBar* bar) { return frame.GetToolbars()->Buttons(bar); }

TEST_F(FrameToolbarsTest, AToolbarMadeInTheCustomiseDialogComesBackWithItsButtonAtTheNextStart) {
    {
        CMainFrame frame(Program(), "Test");
        frame.show();
        // The command is triggered as a user would do it, instead of calling OnViewCustomize.
        uitest::Command(&frame, CMainFrame::ID_VIEW_CUSTOMIZE)->trigger();
        ToolbarCustomizeDialog* dialog = frame.GetCustomizeDialog();
        ASSERT_NE(dialog, nullptr);
        // The dialog must be modeless and owned by the frame, so the frame stays usable while it
        // is open and closing the frame also closes it, as checked at the end of this block.
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_FALSE(dialog->isModal());
        EXPECT_EQ(dialog->parentWidget(), &frame);

        // Barres d'outils: a new toolbar with its name.
        QTest::keyClicks(Child<QLineEdit>(dialog, "toolbarName"), QString::fromUtf8("Mes outils"));
        // The name typed into the field becomes the title of user toolbar 1, which is shown at
        // once.
        Click(dialog, "newToolbar");
        QToolBar* mine = UserToolbar(frame, kUser1);
        ASSERT_NE(mine, nullptr);
        EXPECT_EQ(mine->windowTitle(), QString::fromUtf8("Mes outils"));
        EXPECT_TRUE(mine->isVisible());
        // Turning text labels on here is kept for the new toolbar, as the restart below checks.
        Child<QCheckBox>(dialog, "textLabels")->setChecked(true);
        // The main toolbar is hidden through its check box in the list.
        auto* list = Child<QListWidget>(dialog, "toolbars");
        SelectText(list, "Standard");
        // Unchecking the Standard row hides the main toolbar at once.
        list->currentItem()->setCheckState(Qt::Unchecked);
        EXPECT_TRUE(frame.GetToolBar()->isHidden());

        // Commandes: the menus' commands, menu by menu; Couper goes on the new
        // toolbar, which the dialog chose as the target when it was made.
        auto* categories = Child<QListWidget>(dialog, "categories");
        QStringList menus;
        // The categories are the menu bar's menus in order, with their "&" markers removed by
        // PlainText, followed by one all-commands row; the frame has four menus.
        for (int i = 0; i < categories->count(); ++i) menus << categories->item(i)->text();
        QStringList frameMenus;
        for (QAction* menu : frame.menuBar()->actions()) frameMenus << FrameToolbars::PlainText(menu->text());
        EXPECT_EQ(frameMenus.size(), 4);
        EXPECT_EQ(menus, frameMenus + QStringList{"Toutes les commandes"});
        SelectText(categories, FrameToolbars::PlainText(frame.GetEditMenu()->title()));
        auto* commands = Child<QListWidget>(dialog, "commands");
        const QList<QAction*> editItems = frame.GetEditMenu()->actions();
        // The Edit category has one row for each action of the Edit menu except separators.
        EXPECT_EQ(commands->count(), editItems.size() - std::count_if(editItems.begin(), editItems.end(),
                                                                      [](QAction* a) { return a->isSeparator(); }));
        SelectText(commands, "Couper");
        // The toolbar made in the dialog became the target of Add without being chosen.
        EXPECT_EQ(Child<QComboBox>(dialog, "target")->currentText(), QString::fromUtf8("Mes outils"));
        Click(dialog, "add");
        // Add puts Cut on the target toolbar, and the dialog's list of that toolbar's buttons
        // shows it.
        EXPECT_EQ(ButtonsOf(frame, mine), std::vector<int>{CMainFrame::ID_EDIT_CUT});
        EXPECT_EQ(Child<QListWidget>(dialog, "buttons")->count(), 1);
        frame.close();
        EXPECT_FALSE(dialog->isVisible());
    }
    // A second frame with the same program name reads back what the first one stored.
    CMainFrame next(Program(), "Test");
    next.show();
    QToolBar* mine = UserToolbar(next, kUser1);
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(mine->windowTitle(), QString::fromUtf8("Mes outils"));
    EXPECT_FALSE(mine->isHidden());
    EXPECT_EQ(ButtonsOf(next, mine), std::vector<int>{CMainFrame::ID_EDIT_CUT});
    // The text labels were stored for the user toolbar and come back with it.
    EXPECT_TRUE(FrameToolbars::TextLabels(mine));
    // The customise button ends the restored toolbar.
    ASSERT_FALSE(mine->actions().isEmpty());
    // Buttons leaves out the customise action that ends the bar, so it lists only Cut while the
    // last action is customise.
    EXPECT_EQ(mine->actions().last(), next.GetCommand(CMainFrame::ID_VIEW_CUSTOMIZE));
    EXPECT_TRUE(next.GetToolBar()->isHidden());
    // The button is the command: it cuts as the menu does.
    EXPECT_EQ(mine->actions().first(), next.GetCommand(CMainFrame::ID_EDIT_CUT));
}

TEST_F(FrameToolbarsTest, TenUserToolbarsAtMostAndADeletedOneStaysGone) {
    {
        CMainFrame frame(Program(), "Test");
        frame.show();
        FrameToolbars* bars = frame.GetToolbars();
        // Ids are consecutive from kUser1 and default names are numbered from 1: the third toolbar
        // gets kUser1 + 2 and "Personnalisé 3".
        for (int i = 0; i < FrameToolbars::MAX_USER_TOOLBARS; ++i) {
            QToolBar* bar = bars->CreateUserToolbar();
            ASSERT_NE(bar, nullptr);
            EXPECT_EQ(FrameToolbars::ToolbarId(bar), kUser1 + i);
            EXPECT_EQ(bar->windowTitle(), QString::fromUtf8("Personnalisé %1").arg(i + 1));
        }
        // An eleventh toolbar is refused with null, and the dialog's New button is disabled to
        // match.
        EXPECT_EQ(bars->CreateUserToolbar(), nullptr);
        frame.OnViewCustomize();
        ToolbarCustomizeDialog* dialog = frame.GetCustomizeDialog();
        EXPECT_FALSE(Child<QPushButton>(dialog, "newToolbar")->isEnabled());
        // The main toolbar is neither renamed nor deleted.
        SelectText(Child<QListWidget>(dialog, "toolbars"), "Standard");
        EXPECT_FALSE(Child<QPushButton>(dialog, "deleteToolbar")->isEnabled());
        EXPECT_FALSE(Child<QPushButton>(dialog, "renameToolbar")->isEnabled());
        // Deleting the main toolbar by a direct call is refused too, not only through the dialog's
        // disabled button.
        EXPECT_FALSE(bars->DeleteToolbar(frame.GetToolBar()));

        SelectText(Child<QListWidget>(dialog, "toolbars"), QString::fromUtf8("Personnalisé 3"));
        Click(dialog, "deleteToolbar");
        // Deleting the third toolbar frees kUser1 + 2 and, with nine left, enables New again.
        EXPECT_EQ(UserToolbar(frame, kUser1 + 2), nullptr);
        EXPECT_TRUE(Child<QPushButton>(dialog, "newToolbar")->isEnabled());
        SelectText(Child<QListWidget>(dialog, "toolbars"), QString::fromUtf8("Personnalisé 4"));
        QTest::keyClicks(Child<QLineEdit>(dialog, "toolbarName"), "Quatre");
        Click(dialog, "renameToolbar");
        EXPECT_EQ(UserToolbar(frame, kUser1 + 3)->windowTitle(), "Quatre");
        // An empty name is refused.
        EXPECT_FALSE(bars->RenameToolbar(UserToolbar(frame, kUser1 + 3), "  "));
        frame.close();
    }
    CMainFrame next(Program(), "Test");
    next.show();
    // Nine toolbars are restored: the deleted one is not brought back.
    EXPECT_EQ(next.GetToolbars()->UserToolbars().size(), 9u);
    EXPECT_EQ(UserToolbar(next, kUser1 + 2), nullptr);
    ASSERT_NE(UserToolbar(next, kUser1 + 3), nullptr);
    EXPECT_EQ(UserToolbar(next, kUser1 + 3)->windowTitle(), "Quatre");
    // The free id is the one a new toolbar takes.
    QToolBar* again = next.GetToolbars()->CreateUserToolbar();
    ASSERT_NE(again, nullptr);
    // The lowest free id is reused: kUser1 + 2, not an id after kUser1 + 9.
    EXPECT_EQ(FrameToolbars::ToolbarId(again), kUser1 + 2);
}

TEST_F(FrameToolbarsTest, ThePaneMenuListsEveryPaneAndEndsWithCustomise) {
    CMainFrame frame(Program(), "Test");
    frame.show();
    QToolBar* user = frame.GetToolbars()->CreateUserToolbar("Mes outils");
    QAction* customize = frame.GetCommand(CMainFrame::ID_VIEW_CUSTOMIZE);
    ASSERT_NE(customize, nullptr);
    EXPECT_EQ(customize->text(), "Personnaliser...");
    EXPECT_TRUE(customize->isEnabled());
    // The customise command is the last action of both the main and the user toolbar.
    for (QToolBar* bar : {frame.GetToolBar(), user}) EXPECT_EQ(bar->actions().last(), customize);

    // Turns a menu into a list of its texts, "-" for each separator, so menus compare as plain
    // lists.
    auto paneTexts = [](const QMenu* menu) {
        QStringList texts;
        for (QAction* a : menu->actions()) texts << (a->isSeparator() ? QString("-") : a->text());
        return texts;
    };
    // Each toolbar, then the status bar command, a separator and the customise entry.
    const QStringList expected{"Standard", "Mes outils", frame.GetCommand(CMainFrame::ID_VIEW_STATUS_BAR)->text(), "-",
                               "Personnaliser..."};
    // QMainWindow::createPopupMenu gives the menu to the caller, so the unique_ptr deletes it.
    std::unique_ptr<QMenu> context(frame.createPopupMenu());
    EXPECT_EQ(paneTexts(context.get()), expected);
    // The View menu's list, opened twice: the bars keep their own show/hide
    // commands, which a menu must never take and delete.
    QMenu* viewPanes = uitest::Command(&frame, CMainFrame::ID_VIEW_TOOLBAR)->menu();
    ASSERT_NE(viewPanes, nullptr);
    // The View menu's list is filled on aboutToShow; showing it twice, and again after the context
    // menu is deleted, checks that the bars' show/hide actions survive a refill and the deletion
    // of another menu holding them.
    for (int i = 0; i < 2; ++i) {
        emit viewPanes->aboutToShow();
        EXPECT_EQ(paneTexts(viewPanes), expected);
    }
    context.reset();
    emit viewPanes->aboutToShow();
    EXPECT_EQ(paneTexts(viewPanes), expected);
    // Choosing a toolbar in the menu hides it; the customise entry opens the dialog.
    viewPanes->actions()[1]->trigger();
    EXPECT_TRUE(user->isHidden());
    viewPanes->actions().last()->trigger();
    ASSERT_NE(frame.GetCustomizeDialog(), nullptr);
    EXPECT_TRUE(frame.GetCustomizeDialog()->isVisible());
}

// Returns the tool button showing the action with that command id, or null when the bar has no
// such command or its widget is not a QToolButton.
QToolButton* ButtonOf(QToolBar* bar, int command) {
    for (QAction* a : bar->actions())
        if (FrameToolbars::CommandId(a) == command) return qobject_cast<QToolButton*>(bar->widgetForAction(a));
    return nullptr;
}

TEST_F(FrameToolbarsTest, AltDragMovesAButtonAndDroppedOffTheBarsItLeaves) {
    {
        CMainFrame frame(Program(), "Test");
        auto* view = new QWidget;
        // The view gets a minimum size so there is room on it to drop a button off every bar.
        view->setMinimumSize(300, 200);
        frame.SetView(view);
        frame.show();
        // Screen positions are read below, so the window must be exposed first.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
        FrameToolbars* bars = frame.GetToolbars();
        QToolBar* user = bars->CreateUserToolbar("Mes outils");
        ASSERT_TRUE(bars->AddButton(user, CMainFrame::ID_EDIT_CUT));
        ASSERT_TRUE(bars->AddButton(user, CMainFrame::ID_EDIT_COPY));
        // Pending events are processed so the new buttons are laid out before their positions are
        // read.
        uitest::Flush();

        // Save, Alt+dragged onto the left half of Couper, goes in front of it.
        QToolButton* save = ButtonOf(frame.GetToolBar(), CMainFrame::ID_FILE_SAVE);
        QToolButton* cut = ButtonOf(user, CMainFrame::ID_EDIT_CUT);
        ASSERT_TRUE(save && cut);
        // The point 2 pixels in from Cut's left edge at half its height, in Save's coordinates
        // because Save received the press; a Cut 24 pixels high gives (2, 12) in Cut's own
        // coordinates.
        const QPoint target = save->mapFromGlobal(cut->mapToGlobal(QPoint(2, cut->height() / 2)));
        QTest::mousePress(save, Qt::LeftButton, Qt::AltModifier, save->rect().center());
        QTest::mouseMove(save, target);
        QTest::mouseRelease(save, Qt::LeftButton, Qt::AltModifier, target);
        uitest::Flush();
        // A drop on the left half puts Save in front of Cut on the user bar, and Save leaves the
        // main bar: the button is moved, not copied.
        EXPECT_EQ(ButtonsOf(frame, user),
                  (std::vector<int>{CMainFrame::ID_FILE_SAVE, CMainFrame::ID_EDIT_CUT, CMainFrame::ID_EDIT_COPY}));
        const std::vector<int> main = ButtonsOf(frame, frame.GetToolBar());
        EXPECT_EQ(std::count(main.begin(), main.end(), CMainFrame::ID_FILE_SAVE), 0);

        // Copier dropped on the view leaves its toolbar.
        QToolButton* copy = ButtonOf(user, CMainFrame::ID_EDIT_COPY);
        ASSERT_NE(copy, nullptr);
        const QPoint onView = copy->mapFromGlobal(view->mapToGlobal(view->rect().center()));
        QTest::mousePress(copy, Qt::LeftButton, Qt::AltModifier, copy->rect().center());
        // A release alone over the view, off every bar, takes Copy off its toolbar.
        QTest::mouseRelease(copy, Qt::LeftButton, Qt::AltModifier, onView);
        uitest::Flush();
        EXPECT_EQ(ButtonsOf(frame, user), (std::vector<int>{CMainFrame::ID_FILE_SAVE, CMainFrame::ID_EDIT_CUT}));

        // Without Alt a button does its command and stays.
        int cuts = 0;
        QObject::connect(frame.GetCommand(CMainFrame::ID_EDIT_CUT), &QAction::triggered, [&cuts] { ++cuts; });
        // A plain click runs Cut once and leaves the bar with its two buttons.
        QTest::mouseClick(ButtonOf(user, CMainFrame::ID_EDIT_CUT), Qt::LeftButton);
        EXPECT_EQ(cuts, 1);
        EXPECT_EQ(ButtonsOf(frame, user).size(), 2u);
        frame.close();
    }
    CMainFrame next(Program(), "Test");
    next.show();
    QToolBar* user = UserToolbar(next, kUser1);
    ASSERT_NE(user, nullptr);
    // Both moves were stored and come back at the next start.
    EXPECT_EQ(ButtonsOf(next, user), (std::vector<int>{CMainFrame::ID_FILE_SAVE, CMainFrame::ID_EDIT_CUT}));
    const std::vector<int> main = ButtonsOf(next, next.GetToolBar());
    EXPECT_EQ(std::count(main.begin(), main.end(), CMainFrame::ID_FILE_SAVE), 0);
    // Réinitialiser gives the main toolbar its first buttons back.
    next.GetToolbars()->ResetMainToolbar();
    // ResetMainToolbar puts back the main toolbar's first ids regardless of the buttons dragged
    // away.
    EXPECT_EQ(ButtonsOf(next, next.GetToolBar()),
              (std::vector<int>{57600, 57601, 57603, 0, 57635, 57634, 57637, 0, 57607, 57664}));
}

TEST_F(FrameToolbarsTest, MenuOptionsAreKeptForTheNextStart) {
    {
        CMainFrame frame(Program(), "Test");
        frame.show();
        frame.OnViewCustomize();
        ToolbarCustomizeDialog* dialog = frame.GetCustomizeDialog();
        auto* shadows = Child<QCheckBox>(dialog, "menuShadows");
        // Menu shadows are on by default.
        EXPECT_TRUE(shadows->isChecked());
        shadows->setChecked(false);
        Child<QComboBox>(dialog, "menuAnimation")->setCurrentIndex(FrameToolbars::ANIMATION_FADE);
        // Turning shadows off reaches the menus' window flags at once, before any restart.
        EXPECT_TRUE(frame.GetFileMenu()->windowFlags().testFlag(Qt::NoDropShadowWindowHint));
        frame.close();
    }
    CMainFrame next(Program(), "Test");
    next.show();
    // Both options are read back, and the shadow setting is applied to the new frame's menus.
    EXPECT_FALSE(next.GetToolbars()->MenuShadows());
    EXPECT_EQ(next.GetToolbars()->GetMenuAnimation(), FrameToolbars::ANIMATION_FADE);
    EXPECT_TRUE(next.GetFileMenu()->windowFlags().testFlag(Qt::NoDropShadowWindowHint));
}

// A stored value outside what the setting has comes back inside it, at the
// nearer end, and is written back so at the next change.
TEST_F(FrameToolbarsTest, AStoredMenuAnimationOutsideItsValuesIsTakenAtTheNearerEnd) {
    // The user settings key the toolbars are stored under, built from the program name.
    const std::string key = "Software\\ORVIKdev\\" + Program() + "\\Workspace\\Toolbars";
    struct Case {
        uint32_t stored;
        int taken;
    } cases[] = {
        {0xFFFFFFFFu, FrameToolbars::ANIMATION_NONE},
        {0x80000000u, FrameToolbars::ANIMATION_NONE},
        {7, FrameToolbars::ANIMATION_FADE},
        {FrameToolbars::ANIMATION_UNFOLD, FrameToolbars::ANIMATION_UNFOLD},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // The value is stored before the frame is built, so the frame reads it when it starts.
        ASSERT_TRUE(platform::SettingsStore::SetDword(platform::Hive::User, key, "MenuAnimation", c.stored));
        CMainFrame frame(Program(), "Test");
        frame.show();
        EXPECT_EQ(frame.GetToolbars()->GetMenuAnimation(), c.taken);
        // Changing another option saves the settings, and the stored animation is then the value
        // in range.
        frame.GetToolbars()->SetMenuShadows(false);
        platform::SettingValue value;
        ASSERT_TRUE(platform::SettingsStore::Query(platform::Hive::User, key, "MenuAnimation", value));
        EXPECT_EQ(value.dword, static_cast<uint32_t>(c.taken));
    }
}

// Window managers that move a window on Alt+drag never let the program see
// it: while the customise dialog is open a plain drag moves a button too.
TEST_F(FrameToolbarsTest, WhileTheCustomiseDialogIsOpenAPlainDragMovesAButton) {
    CMainFrame frame(Program(), "Test");
    frame.SetView(new QWidget);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    QToolBar* bar = frame.GetToolBar();
    // Presses at the centre of one button and releases 2 pixels into the other, with no modifier;
    // the flush first lets buttons moved by an earlier drag be laid out again.
    const auto drag = [&](int command, int onto) {
        uitest::Flush();
        QToolButton* from = ButtonOf(bar, command);
        QToolButton* to = ButtonOf(bar, onto);
        // This ASSERT returns only from the lambda, so the test goes on to its EXPECT.
        ASSERT_TRUE(from && to);
        const QPoint target = from->mapFromGlobal(to->mapToGlobal(QPoint(2, to->height() / 2)));
        QTest::mousePress(from, Qt::LeftButton, Qt::NoModifier, from->rect().center());
        QTest::mouseMove(from, target);
        QTest::mouseRelease(from, Qt::LeftButton, Qt::NoModifier, target);
        uitest::Flush();
    };
    const std::vector<int> first = ButtonsOf(frame, bar);
    // Closed: a plain press is a click of the button, nothing moves.
    drag(CMainFrame::ID_APP_ABOUT, CMainFrame::ID_FILE_NEW);
    EXPECT_EQ(ButtonsOf(frame, bar), first);

    frame.OnViewCustomize();
    ASSERT_NE(frame.GetCustomizeDialog(), nullptr);
    int saves = 0;
    QObject::connect(frame.GetCommand(CMainFrame::ID_FILE_SAVE), &QAction::triggered, [&saves] { ++saves; });
    // With the dialog open the same gesture moves Save in front of New, and Save's command does
    // not run.
    drag(CMainFrame::ID_FILE_SAVE, CMainFrame::ID_FILE_NEW);
    EXPECT_EQ(ButtonsOf(frame, bar), (std::vector<int>{57603, 57600, 57601, 0, 57635, 57634, 57637, 0, 57607, 57664}));
    EXPECT_EQ(saves, 0) << "a drag runs no command";

    // Closed again: plain drags no longer move.
    frame.GetCustomizeDialog()->close();
    uitest::Flush();
    const std::vector<int> moved = ButtonsOf(frame, bar);
    drag(CMainFrame::ID_FILE_OPEN, CMainFrame::ID_FILE_SAVE);
    EXPECT_EQ(ButtonsOf(frame, bar), moved);
}

// Saves of the user settings file seen by the kernel: each one renames a new
// file over it.
class SettingsSaves {
public:
    // The folder is watched rather than the file, because each save renames a new file over the
    // old one; only rename events carrying the file's own name are counted.
    SettingsSaves() {
        const std::string path = platform::SettingsStore::HivePath(platform::Hive::User);
        m_name = std::filesystem::path(path).filename().string();
        // Non-blocking, so read returns at once when no event is queued, which ends Take's loop.
        m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ::inotify_add_watch(m_fd, std::filesystem::path(path).parent_path().c_str(), IN_MOVED_TO | IN_CLOSE_WRITE);
    }
    ~SettingsSaves() { ::close(m_fd); }
    // Saves since the last call (the events are queued when the rename is done).
    int Take() {
        int saves = 0;
        // Aligned for inotify_event so the records can be read in place; reads go on until the
        // queue is empty.
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n <= 0) break;
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                // len is 0 for an event without a name; the name is NUL-terminated, so it compares
                // directly with m_name.
                if ((event->mask & IN_MOVED_TO) && event->len && m_name == event->name) ++saves;
                // Each record is the fixed header followed by len bytes of name, so this steps to
                // the next record.
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return saves;
    }

private:
    int m_fd = -1;
    // The file name alone, since inotify gives names relative to the watched folder.
    std::string m_name;
};

TEST_F(FrameToolbarsTest, EachChangeOfTheToolbarsSavesTheSettingsFileOnce) {
    CMainFrame frame(Program(), "Test");
    frame.show();
    FrameToolbars* bars = frame.GetToolbars();
    // The hive exists before the watch starts.
    bars->SetMenuShadows(true);
    SettingsSaves saves;
    QToolBar* user = nullptr;
    const struct {
        const char* what;
        std::function<void()> change;
    } changes[] = {
        {"a new toolbar", [&] { user = bars->CreateUserToolbar("Mes outils"); }},
        {"a button on it", [&] { bars->AddButton(user, CMainFrame::ID_EDIT_CUT, 0); }},
        {"text labels", [&] { bars->SetTextLabels(frame.GetToolBar(), true); }},
        {"a renamed toolbar", [&] { bars->RenameToolbar(user, "Outils"); }},
        {"a hidden toolbar", [&] { frame.GetToolBar()->hide(); }},
        {"menu animation", [&] { bars->SetMenuAnimation(FrameToolbars::ANIMATION_FADE); }},
        {"the main toolbar reset", [&] { bars->ResetMainToolbar(); }},
        {"a deleted toolbar", [&] { bars->DeleteToolbar(user); }},
        {"the window closed", [&] { frame.close(); }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.what);
        c.change();
        // Exactly one save per change: none missed and none doubled, including hiding a bar and
        // closing the window.
        EXPECT_EQ(saves.Take(), 1);
    }
}

// A settings file that cannot be written is said once, in a box by default,
// and again only after a save went through.
TEST_F(FrameToolbarsTest, AFailedSaveOfTheToolbarsIsSaidOnce) {
    testsupport::TempDir broken;
    // A file where the hive's folder should be: nothing can be saved there.
    testsupport::WriteAll(broken.file("ORVIKdev"), "");
    // The good config folder set by Sandbox, put back after each stretch with the broken one.
    const std::string good = std::getenv("XDG_CONFIG_HOME");
    // Catches the boxes, so the number of messages can be counted.
    uitest::RecordingPrompt prompt;
    CMainFrame frame(Program(), "Test");
    frame.show();
    FrameToolbars* bars = frame.GetToolbars();
    ::setenv("XDG_CONFIG_HOME", broken.path().c_str(), 1);
    // Three failing saves in a row give a single box.
    bars->SetTextLabels(frame.GetToolBar(), true);
    bars->SetMenuShadows(false);
    bars->SetMenuAnimation(FrameToolbars::ANIMATION_UNFOLD);
    ASSERT_EQ(prompt.Texts().size(), 1u);
    // The text is the language file's message followed by the quoted hive path under the folder
    // that is a file.
    EXPECT_EQ(prompt.Texts()[0],
              platform::DecodeForDisplay(LibResourceString::GetInstance()->GetString("IDS_CANNOT_SAVE_TOOLBARS")) +
                  " '" + broken.file("ORVIKdev/registry.ini") + "'");
    ::setenv("XDG_CONFIG_HOME", good.c_str(), 1);
    // A save that goes through shows nothing and lets the next failure be said again.
    bars->SetMenuShadows(true);
    EXPECT_EQ(prompt.Texts().size(), 1u);
    ::setenv("XDG_CONFIG_HOME", broken.path().c_str(), 1);
    bars->SetMenuShadows(false);
    // The next failure after it shows a second box.
    EXPECT_EQ(prompt.Texts().size(), 2u);
    ::setenv("XDG_CONFIG_HOME", good.c_str(), 1);

    // A program with a log writes it there instead of a box.
    std::vector<std::string> logged;
    // With a handler set, the failure goes to it as text instead of a box.
    frame.SetSettingsFailureHandler([&logged](const std::string& text) { logged.push_back(text); });
    // A good save first, so the failure after it is said again, this time to the handler.
    bars->SetMenuShadows(true);
    ::setenv("XDG_CONFIG_HOME", broken.path().c_str(), 1);
    bars->SetMenuShadows(false);
    ::setenv("XDG_CONFIG_HOME", good.c_str(), 1);
    // One line logged and no new box.
    EXPECT_EQ(logged.size(), 1u);
    EXPECT_EQ(prompt.Texts().size(), 2u);
}

}  // namespace
