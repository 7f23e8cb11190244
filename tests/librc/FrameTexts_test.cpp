// The texts of the frame that no resource table fixes (the customise dialog,
// the lock indicators, the print commands, a new user toolbar's name) are
// those of the language file, French or English.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>

#include "CMainFrame.h"
#include "FrameTestEnv.h"
#include "FrameToolbars.h"
#include "LockIndicators.h"
#include "ToolbarCustomizeDialog.h"
#include "ViewPrinting.h"

namespace {

// The texts of the frame one language run reads: the customise dialog's tab titles, its close
// button, the last category, the text-label check box, the three lock indicators, a new user
// toolbar's title and the direct print command.
struct Seen {
    QStringList tabs;
    QString close;
    QString allCommands;
    QString textLabels;
    QStringList indicators;
    QString newToolbar;
    QString printDirect;
};

// Builds a frame under a program name for each language, installs printing so the direct print
// command exists, opens the customise dialog, and reads each text by object name; indicators and
// commands are found by "c" followed by their numeric id.
Seen SeeFrame(const std::string& program) {
    Seen seen;
    CMainFrame frame(program, "Test");
    frame.SetView(new QWidget);
    ViewPrinting::Install(frame);
    frame.show();
    frame.OnViewCustomize();
    ToolbarCustomizeDialog* dialog = frame.GetCustomizeDialog();
    auto* tabs = dialog->findChild<QTabWidget*>("pages");
    for (int i = 0; i < tabs->count(); ++i) seen.tabs << tabs->tabText(i);
    seen.close = dialog->findChild<QPushButton*>("close")->text();
    auto* categories = dialog->findChild<QListWidget*>("categories");
    // The all-commands entry is read from the last row of the categories list, after the menus.
    seen.allCommands = categories->item(categories->count() - 1)->text();
    seen.textLabels = dialog->findChild<QCheckBox*>("textLabels")->text();
    for (int id :
         {LockIndicators::ID_INDICATOR_CAPS, LockIndicators::ID_INDICATOR_NUM, LockIndicators::ID_INDICATOR_SCRL})
        seen.indicators << frame.statusBar()->findChild<QLabel*>(QString("c%1").arg(id))->text();
    // With no name given and no other user toolbar, the new toolbar takes the first numbered
    // default name.
    seen.newToolbar = frame.GetToolbars()->CreateUserToolbar()->windowTitle();
    seen.printDirect = frame.findChild<QAction*>(QString("c%1").arg(ViewPrinting::ID_FILE_PRINT_DIRECT))->text();
    // The dialog is closed before the frame goes out of scope, so each language run starts with a
    // new dialog.
    dialog->close();
    return seen;
}

// For each language the file is loaded first and a new frame built after it, so every text is read
// after the change; French is loaded back at the end because the rest of the suite takes it as the
// default.
TEST(FrameTexts, TheFramesOwnTextsComeFromTheLanguageFile) {
    frametest::Sandbox();
    const struct {
        const char* code;
        Seen expected;
    } cases[] = {
        {"FRA",
         {{"&Commandes", "&Barres d'outils", "&Options"},
          "Fermer",
          "Toutes les commandes",
          QString::fromUtf8("Afficher les étiquettes de &texte"),
          {"MAJ", "NUM", QString::fromUtf8("DÉFIL")},
          QString::fromUtf8("Personnalisé 1"),
          "Im&pression directe"}},
        {"ENG",
         {{"&Commands", "&Toolbars", "&Options"},
          "Close",
          "All commands",
          "Show &text labels",
          {"CAP", "NUM", "SCRL"},
          "Custom 1",
          "Print &directly"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // ASSERT stops the test here when a language file cannot be loaded, since every expected
        // text below would then fail.
        ASSERT_TRUE(frametest::LoadLanguage(c.code));
        const Seen seen = SeeFrame(std::string("FrameTexts_") + c.code);
        EXPECT_EQ(seen.tabs, c.expected.tabs);
        EXPECT_EQ(seen.close, c.expected.close);
        EXPECT_EQ(seen.allCommands, c.expected.allCommands);
        EXPECT_EQ(seen.textLabels, c.expected.textLabels);
        EXPECT_EQ(seen.indicators, c.expected.indicators);
        EXPECT_EQ(seen.newToolbar, c.expected.newToolbar);
        EXPECT_EQ(seen.printDirect, c.expected.printDirect);
    }
    ASSERT_TRUE(frametest::LoadLanguage("FRA"));
}

// The Options tab's label of the menu animation marks a key with "&": the
// key, with Alt, takes the focus to the list beside it, in both languages.
TEST(FrameTexts, TheMenuAnimationLabelsKeyGoesToItsList) {
    frametest::Sandbox();
    const struct {
        const char* code;
        QString label;
    } cases[] = {
        {"FRA", QString::fromUtf8("&Animations des menus :")},
        {"ENG", "Menu &animations:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        ASSERT_TRUE(frametest::LoadLanguage(c.code));
        CMainFrame frame(std::string("FrameTextsAnimation_") + c.code, "Test");
        frame.show();
        frame.OnViewCustomize();
        ToolbarCustomizeDialog* dialog = frame.GetCustomizeDialog();
        ASSERT_NE(dialog, nullptr);
        auto* tabs = dialog->findChild<QTabWidget*>("pages");
        // The Options tab is the last one; selecting it makes the label and the list visible to
        // keyboard navigation.
        tabs->setCurrentIndex(tabs->count() - 1);
        auto* label = dialog->findChild<QLabel*>("menuAnimationLabel");
        auto* list = dialog->findChild<QComboBox*>("menuAnimation");
        ASSERT_NE(label, nullptr);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(label->text(), c.label);
        // The list is the label's buddy, which is what sends the focus to it when the marked key
        // is pressed with Alt.
        EXPECT_EQ(label->buddy(), list);
        dialog->activateWindow();
        // Key events go to the active window, so the test waits until the dialog really is active
        // before sending any.
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
        // The focus starts on the shadows check box, so a focus change on the list can only come
        // from the key.
        dialog->findChild<QCheckBox*>("menuShadows")->setFocus();
        ASSERT_FALSE(list->hasFocus());
        // Alt+A, since "a" is the key marked with "&" in both the French and the English label.
        QTest::keyClick(dialog, Qt::Key_A, Qt::AltModifier);
        EXPECT_TRUE(list->hasFocus());
        dialog->close();
    }
    // French is loaded back for the tests that follow.
    ASSERT_TRUE(frametest::LoadLanguage("FRA"));
}

}  // namespace
