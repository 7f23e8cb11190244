// The menu bars of the four programs that share the main frame, read item by
// item (text with its access key and the shortcut the menu shows) against the
// programs' resource tables.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "CMainFrame.h"
#include "CQuilGenScriptApp.h"
#include "CQuilPostProcessingApp.h"
#include "CQuilStringTableApp.h"
#include "IniFile.h"
#include "ProgramSandbox.h"
#include "SConfigApp.h"
#include "SConfigMainFrm.h"
#include "SConfigView.h"
#include "SplashORVIKabout.h"
#include "TestSupport.h"
#include "UiHarness.h"

namespace {

// One line per visible item: the menus' path, then the item's text as the
// menu holds it ("-" for a separator, a submenu's title followed by " >");
// the pane list (filled when it opens) is listed by its title only.
void ListMenu(const QMenu* menu, const QString& path, std::vector<std::string>& out) {
    for (QAction* a : menu->actions()) {
        if (!a->isVisible()) continue;
        if (a->isSeparator()) {
            out.push_back((path + "-").toStdString());
        } else if (QMenu* sub = a->menu()) {
            out.push_back((path + a->text() + " >").toStdString());
            if (a->objectName() != QStringLiteral("c59392")) ListMenu(sub, path + a->text() + " > ", out);
        } else {
            out.push_back((path + a->text()).toStdString());
        }
    }
}

std::vector<std::string> Menus(const CMainFrame* frame) {
    std::vector<std::string> out;
    for (QAction* top : frame->menuBar()->actions()) {
        if (!top->isVisible() || !top->menu()) continue;
        out.push_back(top->text().toStdString());
        ListMenu(top->menu(), QStringLiteral("  "), out);
    }
    return out;
}

const QString kNbsp(QChar(0x00A0));

// The menu the four programs share up to Edit's last item, and after Edit.
std::vector<std::string> FileAndEdit() {
    return {
        "&Fichier",
        "  &Nouveau\tCtrl+N",
        "  &Ouvrir...\tCtrl+O",
        "  &Enregistrer\tCtrl+S",
        "  Enregistrer &sous...",
        "  -",
        "  Fichier récent",
        "  -",
        "  &Quitter",
        "&Edition",
        "  &Annuler\tCtrl+Z",
        "  -",
        "  &Couper\tCtrl+X",
        "  C&opier\tCtrl+C",
        "  Co&ller\tCtrl+V",
    };
}

std::vector<std::string> View() {
    const std::string nb = kNbsp.toStdString();
    const std::string looks = "  Aspe&ct de l'application > ";
    return {
        "&Affichage",
        "  &Barres d'outils et fenêtres d'ancrage >",
        "  &barre d'état",
        "  Aspe&ct de l'application >",
        looks + "Windows" + nb + "&2000",
        looks + "Office" + nb + "&XP",
        looks + "&Windows" + nb + "XP",
        looks + "Office" + nb + "200&3",
        looks + "Visual" + nb + "Studio" + nb + "200&5",
        looks + "Visual" + nb + "Studio" + nb + "200&8",
        looks + "Office 2007 >",
        looks + "Office 2007 > Style &bleu",
        looks + "Office 2007 > Style &noir",
        looks + "Office 2007 > Style a&rgenté",
        looks + "Office 2007 > Style cya&n",
    };
}

std::vector<std::string> Join(std::vector<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

class FrameMenusTest : public ::testing::Test {
protected:
    void SetUp() override {
        uitest::EnsureApplication();
        platform::IniFile::ClearCache();
        SplashORVIKabout::SetDisplayTimeForTests(1);
        for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
            const char* value = std::getenv(name);
            m_previous.push_back(value ? std::optional<std::string>(value) : std::nullopt);
        }
        m_box = std::make_unique<testsupport::ProgramSandbox>();
        // The configuration program's single-copy lock, in the test's folder.
        const std::string run = m_box->Dir().file("run");
        std::filesystem::create_directories(run);
        std::filesystem::permissions(run, std::filesystem::perms::owner_all);
        ::setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
        ::setenv("TMPDIR", m_box->Dir().file("").c_str(), 1);
    }
    void TearDown() override {
        const char* names[] = {"XDG_RUNTIME_DIR", "TMPDIR"};
        for (std::size_t i = 0; i < m_previous.size(); ++i) {
            if (m_previous[i])
                ::setenv(names[i], m_previous[i]->c_str(), 1);
            else
                ::unsetenv(names[i]);
        }
        m_box.reset();
        SplashORVIKabout::SetDisplayTimeForTests(0);
        platform::IniFile::ClearCache();
    }
    std::unique_ptr<testsupport::ProgramSandbox> m_box;
    std::vector<std::optional<std::string>> m_previous;
};

TEST_F(FrameMenusTest, EachProgramsMenusReadAsItsResourceTables) {
    const std::vector<std::string> editor = Join({FileAndEdit(), View(), {"&Aide", "  &À propos de QuilGenScript..."}});
    // The joiner and the string-table editor add the manual's command before
    // About, the only way to reach it.
    const std::vector<std::string> joiner =
        Join({FileAndEdit(), View(), {"&Aide", "  &Manuel", "  &À propos de QuilPostProcessing..."}});
    const std::vector<std::string> stringTable =
        Join({FileAndEdit(), View(), {"&Aide", "  &Manuel", "  &À propos de QuilStringTable..."}});
    // The configuration program adds Find and Replace to Edit and its manual
    // to Help; Edit as text is on no menu.
    const std::vector<std::string> config = Join({FileAndEdit(),
                                                  {"  -", "  &Rechercher...", "  R&emplacer..."},
                                                  View(),
                                                  {"&Aide", "  &Manuel", "  &À propos de SQuilConfig..."}});
    {
        CQuilGenScriptApp::Options options;
        options.installPrompt = false;
        CQuilGenScriptApp app(options);
        ASSERT_TRUE(app.InitInstance({}));
        EXPECT_EQ(Menus(app.GetMainFrame()), editor);
    }
    {
        CQuilPostProcessingApp app(false);
        ASSERT_TRUE(app.InitInstance({}));
        EXPECT_EQ(Menus(app.GetMainFrame()), joiner);
    }
    {
        CQuilStringTableApp app(false);
        ASSERT_TRUE(app.InitInstance({}));
        EXPECT_EQ(Menus(app.GetMainFrame()), stringTable);
    }
    {
        SConfigApp app(false);
        ASSERT_TRUE(app.InitInstance({}));
        ASSERT_TRUE(
            uitest::WaitFor([&] { return !app.GetView()->GetSplash() || !app.GetView()->GetSplash()->IsShown(); }));
        EXPECT_EQ(Menus(app.GetMainFrame()), config);
        // Edit as text stays a command of the window, enabled once saved.
        QAction* editAsText = uitest::Command(app.GetMainFrame(), SConfigMainFrm::ID_EDIT_AS_TEXT);
        ASSERT_NE(editAsText, nullptr);
        EXPECT_FALSE(editAsText->isEnabled());
    }
}

// The shortcuts the frame answers: the accelerator table, whatever the menu
// shows; the empty recent list shows its place greyed.
TEST_F(FrameMenusTest, TheAcceleratorsAreTheTablesAndAnEmptyRecentListIsGreyed) {
    CMainFrame frame("FrameMenus", QStringLiteral("FrameMenus"));
    struct Case {
        int id;
        QList<QKeySequence> keys;
    } cases[] = {
        {CMainFrame::ID_FILE_NEW, {QKeySequence(Qt::CTRL | Qt::Key_N)}},
        {CMainFrame::ID_FILE_OPEN, {QKeySequence(Qt::CTRL | Qt::Key_O)}},
        {CMainFrame::ID_FILE_SAVE, {QKeySequence(Qt::CTRL | Qt::Key_S)}},
        {CMainFrame::ID_EDIT_UNDO, {QKeySequence(Qt::CTRL | Qt::Key_E), QKeySequence(Qt::ALT | Qt::Key_Backspace)}},
        {CMainFrame::ID_EDIT_CUT, {QKeySequence(Qt::CTRL | Qt::Key_X), QKeySequence(Qt::SHIFT | Qt::Key_Delete)}},
        {CMainFrame::ID_EDIT_COPY, {QKeySequence(Qt::CTRL | Qt::Key_P), QKeySequence(Qt::CTRL | Qt::Key_Insert)}},
        {CMainFrame::ID_EDIT_PASTE, {QKeySequence(Qt::CTRL | Qt::Key_V), QKeySequence(Qt::SHIFT | Qt::Key_Insert)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        QAction* a = uitest::Command(&frame, c.id);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->shortcuts(), c.keys);
        // A toolbar button names the command without the menu's shortcut.
        EXPECT_FALSE(a->iconText().contains('\t'));
        EXPECT_FALSE(a->toolTip().contains('&'));
    }
    QAction* recent = uitest::Command(&frame, CMainFrame::ID_FILE_MRU_FILE1);
    ASSERT_NE(recent, nullptr);
    EXPECT_TRUE(recent->isVisible());
    EXPECT_FALSE(recent->isEnabled());
    EXPECT_EQ(recent->text(), QString::fromUtf8("Fichier récent"));
}

// The main toolbar of each program: its buttons in order (0 a separator),
// each shown as its 16 x 15 image, never as words; the accelerators of the
// next and previous pane.
struct ToolbarSeen {
    std::vector<int> buttons;
    std::vector<std::string> withoutImage;
    std::vector<std::string> shownAsText;
};

ToolbarSeen SeeToolbar(const CMainFrame* frame) {
    ToolbarSeen seen;
    const QToolBar* bar = frame->GetToolBar();
    for (QAction* a : bar->actions()) {
        if (a->isSeparator()) {
            seen.buttons.push_back(0);
            continue;
        }
        const int id = a->objectName().mid(1).toInt();
        if (id == CMainFrame::ID_VIEW_CUSTOMIZE) continue;
        seen.buttons.push_back(id);
        const QList<QSize> sizes = a->icon().availableSizes();
        if (a->icon().isNull() ||
            !sizes.contains(QSize(CMainFrame::TOOLBAR_IMAGE_WIDTH, CMainFrame::TOOLBAR_IMAGE_HEIGHT)))
            seen.withoutImage.push_back(a->objectName().toStdString());
        const auto* button = qobject_cast<const QToolButton*>(bar->widgetForAction(a));
        if (!button || button->toolButtonStyle() != Qt::ToolButtonIconOnly)
            seen.shownAsText.push_back(a->objectName().toStdString());
    }
    return seen;
}

void ExpectToolbarAndPaneKeys(const CMainFrame* frame, const std::vector<int>& buttons) {
    const ToolbarSeen seen = SeeToolbar(frame);
    EXPECT_EQ(seen.buttons, buttons);
    EXPECT_EQ(seen.withoutImage, std::vector<std::string>{});
    EXPECT_EQ(seen.shownAsText, std::vector<std::string>{});
    const struct {
        int id;
        QKeySequence key;
    } panes[] = {{CMainFrame::ID_NEXT_PANE, QKeySequence(Qt::Key_F6)},
                 {CMainFrame::ID_PREV_PANE, QKeySequence(Qt::SHIFT | Qt::Key_F6)}};
    for (const auto& p : panes) {
        SCOPED_TRACE(p.id);
        QAction* a = uitest::Command(frame, p.id);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->shortcut(), p.key);
        // A command of the window: its key works wherever the focus is.
        EXPECT_TRUE(frame->actions().contains(a));
    }
}

TEST_F(FrameMenusTest, EachProgramsToolbarShowsItsImagesAndF6MovesBetweenPanes) {
    const std::vector<int> frameButtons{57600, 57601, 57603, 0, 57635, 57634, 57637, 0, 57607, 57664};
    {
        CQuilGenScriptApp::Options options;
        options.installPrompt = false;
        CQuilGenScriptApp app(options);
        ASSERT_TRUE(app.InitInstance({}));
        ExpectToolbarAndPaneKeys(app.GetMainFrame(), frameButtons);
        // The editor's window as it opens holds its whole toolbar: no button
        // is pushed behind the toolbar's overflow.
        CMainFrame* frame = app.GetMainFrame();
        uitest::Flush();
        QToolBar* bar = frame->GetToolBar();
        const QWidget* more = bar->findChild<QWidget*>(QStringLiteral("qt_toolbar_ext_button"));
        EXPECT_TRUE(!more || !more->isVisible()) << frame->width();
        for (QAction* a : bar->actions()) {
            if (!a->isSeparator()) {
                EXPECT_TRUE(bar->widgetForAction(a)->isVisible()) << a->objectName().toStdString();
            }
        }
    }
    {
        CQuilPostProcessingApp app(false);
        ASSERT_TRUE(app.InitInstance({}));
        ExpectToolbarAndPaneKeys(app.GetMainFrame(), {57600, 57601, CQuilPostProcessingApp::ID_CONCATENATE, 0, 57664});
    }
    {
        CQuilStringTableApp app(false);
        ASSERT_TRUE(app.InitInstance({}));
        ExpectToolbarAndPaneKeys(app.GetMainFrame(), frameButtons);
    }
    {
        SConfigApp app(false);
        ASSERT_TRUE(app.InitInstance({}));
        ASSERT_TRUE(
            uitest::WaitFor([&] { return !app.GetView()->GetSplash() || !app.GetView()->GetSplash()->IsShown(); }));
        ExpectToolbarAndPaneKeys(app.GetMainFrame(), frameButtons);
    }
}

// The manuals name a menu command as "<b>Menu › Item</b>": in either
// language it is a command that one of the four programs shows, as it shows
// it (the menus are French whatever the language of the texts), and the
// English manual says in parentheses right after what the words mean.
TEST_F(FrameMenusTest, EveryMenuCommandTheManualsNameIsOneTheProgramsShow) {
    // "Menu › Item" as a reader sees it: no access key, no "...", no shortcut.
    std::set<std::string> shown;
    const auto add = [&](const CMainFrame* frame) {
        for (QAction* top : frame->menuBar()->actions()) {
            if (!top->menu()) continue;
            for (QAction* item : top->menu()->actions()) {
                if (item->isSeparator() || item->text().isEmpty()) continue;
                QString text = item->text().section(QLatin1Char('\t'), 0, 0).remove(QLatin1Char('&'));
                if (text.endsWith(QStringLiteral("..."))) text.chop(3);
                shown.insert(
                    (QString(top->text()).remove(QLatin1Char('&')) + QString::fromUtf8(" › ") + text).toStdString());
            }
        }
    };
    {
        CQuilGenScriptApp::Options options;
        options.installPrompt = false;
        CQuilGenScriptApp app(options);
        ASSERT_TRUE(app.InitInstance({}));
        add(app.GetMainFrame());
    }
    {
        CQuilPostProcessingApp app(false);
        ASSERT_TRUE(app.InitInstance({}));
        add(app.GetMainFrame());
    }
    {
        CQuilStringTableApp app(false);
        ASSERT_TRUE(app.InitInstance({}));
        add(app.GetMainFrame());
    }
    {
        SConfigApp app(false);
        ASSERT_TRUE(app.InitInstance({}));
        ASSERT_TRUE(
            uitest::WaitFor([&] { return !app.GetView()->GetSplash() || !app.GetView()->GetSplash()->IsShown(); }));
        add(app.GetMainFrame());
    }
    ASSERT_EQ(shown.count("Fichier › Enregistrer"), 1u);

    const std::regex named("<b>([^<]*›[^<]*)</b>(.?.?)");
    int found = 0;
    for (const char* language : {"FRA", "ENG"}) {
        const std::filesystem::path folder =
            std::filesystem::path(ZANDREL_PROGRAM_DIR) / ("Manual_" + std::string(language));
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (entry.path().extension() != ".htm") continue;
            const std::string page = testsupport::ReadAll(entry.path().string());
            for (std::sregex_iterator it(page.begin(), page.end(), named), end; it != end; ++it) {
                SCOPED_TRACE(std::string(language) + "/" + entry.path().filename().string());
                ++found;
                const std::string command = (*it)[1].str();
                EXPECT_EQ(shown.count(command), 1u) << "no program shows \"" << command << "\"";
                if (std::string(language) == "ENG") {
                    EXPECT_EQ((*it)[2].str(), " (") << command << " is not said in English";
                }
            }
        }
    }
    EXPECT_GE(found, 10);
}

}  // namespace
