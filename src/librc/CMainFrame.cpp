/*
 * Builds the program's main window: menus, a standard toolbar with images cut from a bitmap strip,
 * the status bar, the application look and the recent-file list, all tied to command actions kept
 * by id in m_commands. The constructor's order matters. The menus create the commands before the
 * toolbar looks them up, FrameToolbars is created after the toolbar, and the stored look is
 * applied before the window shows. At run time the frame forwards file commands to the attached
 * DocumentBase. An event filter and RecalcLayout keep the window's outer size in step with its
 * bars, and the look and toolbar layout are saved to the settings store.
 */
#include "CMainFrame.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QStatusBar>
#include <QStyle>
#include <QStyleFactory>
#include <QToolBar>
#include <tuple>

#include "DocumentBase.h"
#include "FrameToolbars.h"
#include "LanguageText.h"
#include "LockIndicators.h"
#include "Prompt.h"
#include "SettingsStore.h"
#include "TextCodec.h"
#include "ToolbarCustomizeDialog.h"
#include "UserImages.h"

namespace {

// A non-breaking space, placed between the words of each look's menu text.
constexpr QChar kNbsp(0x00A0);

// Office 2007 keeps its style from one choice to the next: a look outside
// the table shows Office 2007 in the style last chosen.
int g_office2007Style = 0;

struct LookColours {
    QColor window;
    QColor text;
};

// The first switch covers the looks with one fixed colour. Any other id, the Office 2007 ones
// included, falls through to the remembered style, numbered 1 black, 2 aqua, 3 silver and anything
// else blue, the same numbering ApplyLook stores.
LookColours ColoursOf(unsigned look, int officeStyle) {
    switch (look) {
        case CMainFrame::ID_VIEW_APPLOOK_WIN_2000:
            return {QColor(0xD4, 0xD0, 0xC8), Qt::black};
        case CMainFrame::ID_VIEW_APPLOOK_OFF_XP:
            return {QColor(0xF7, 0xF6, 0xF3), Qt::black};
        case CMainFrame::ID_VIEW_APPLOOK_WIN_XP:
            return {QColor(0xEC, 0xE9, 0xD8), Qt::black};
        case CMainFrame::ID_VIEW_APPLOOK_OFF_2003:
            return {QColor(0xC3, 0xDA, 0xF9), Qt::black};
        case CMainFrame::ID_VIEW_APPLOOK_VS_2005:
            return {QColor(0xEB, 0xEA, 0xDB), Qt::black};
        case CMainFrame::ID_VIEW_APPLOOK_VS_2008:
            return {QColor(0xE9, 0xEC, 0xEE), Qt::black};
        case CMainFrame::ID_VIEW_APPLOOK_WINDOWS_7:
            return {QColor(0xF0, 0xF0, 0xF0), Qt::black};
        default:
            break;
    }
    switch (officeStyle) {
        case 1:
            return {QColor(0x53, 0x53, 0x53), Qt::white};  // black
        case 2:
            return {QColor(0xC4, 0xD5, 0xD9), Qt::black};  // aqua
        case 3:
            return {QColor(0xD0, 0xD4, 0xDD), Qt::black};  // silver
        default:
            return {QColor(0xBF, 0xDB, 0xFF), Qt::black};  // blue
    }
}

// Records the Office 2007 style when the look is one of them. It then switches the whole
// application to the Fusion style with a palette whose window and button colours are the look's
// colour and whose text is the look's text colour. If Fusion cannot be created, the current
// style's palette is used.
void ApplyLook(unsigned look) {
    switch (look) {
        case CMainFrame::ID_VIEW_APPLOOK_OFF_2007_BLUE:
            g_office2007Style = 0;
            break;
        case CMainFrame::ID_VIEW_APPLOOK_OFF_2007_BLACK:
            g_office2007Style = 1;
            break;
        case CMainFrame::ID_VIEW_APPLOOK_OFF_2007_SILVER:
            g_office2007Style = 3;
            break;
        case CMainFrame::ID_VIEW_APPLOOK_OFF_2007_AQUA:
            g_office2007Style = 2;
            break;
        default:
            break;
    }
    const LookColours colours = ColoursOf(look, g_office2007Style);
    if (QStyle* style = QStyleFactory::create("Fusion")) QApplication::setStyle(style);
    QPalette palette = QApplication::style()->standardPalette();
    palette.setColor(QPalette::Window, colours.window);
    palette.setColor(QPalette::Button, colours.window);
    palette.setColor(QPalette::WindowText, colours.text);
    palette.setColor(QPalette::ButtonText, colours.text);
    QApplication::setPalette(palette);
}

QString ForDisplay(const std::string& bytes) { return QString::fromStdString(platform::DecodeForDisplay(bytes)); }

// The buttons' face in the strips: shown as the toolbar behind it.
constexpr QRgb kButtonFace = qRgb(192, 192, 192);

// The first widget of the pane, in the order of the Tab key, that takes the
// keyboard focus.
QWidget* FirstFocusable(QWidget* pane) {
    QWidget* w = pane;
    // The guard caps the walk at 10000 steps in case the chain never leads back to the pane.
    for (int guard = 0; guard < 10000; ++guard) {
        w = w->nextInFocusChain();
        if (!w || w == pane) break;
        if (pane->isAncestorOf(w) && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) return w;
    }
    // With no such child, the pane itself is returned if it takes Tab focus; otherwise nullptr,
    // and the caller moves no focus.
    return (pane->focusPolicy() & Qt::TabFocus) ? pane : nullptr;
}

}  // namespace

const char* const CMainFrame::TOOLBAR_BITMAP = ":/toolbars/Toolbar129.bmp";

const std::vector<int>& CMainFrame::DefaultToolbarButtons() {
    // A 0 stands for a separator; each other id takes the next cell of the toolbar strip, in this
    // order.
    static const std::vector<int> buttons{ID_FILE_NEW,   ID_FILE_OPEN, ID_FILE_SAVE,  0,
                                          ID_EDIT_CUT,   ID_EDIT_COPY, ID_EDIT_PASTE, 0,
                                          ID_FILE_PRINT, ID_APP_ABOUT};
    return buttons;
}

CMainFrame::CMainFrame(const std::string& programName, const QString& title, QWidget* parent)
    : QMainWindow(parent), m_programName(programName), m_title(title), m_recent(programName, RECENT_FILE_COUNT) {
    setObjectName("mainframe");
    // Read before the menus are built, and applied at the end of the constructor, which also
    // writes it back to the settings.
    m_look = ReadStoredLook(programName);
    m_recent.Load();
    // Menus first: they create every command that the toolbar and FrameToolbars later look up by
    // id.
    BuildMenus();
    BuildToolBar();
    BuildStatusBar();
    UserImages::LoadForFrame();
    QAction* customize =
        MakeCommand(ID_VIEW_CUSTOMIZE, QString::fromUtf8("Personnaliser..."), [this] { OnViewCustomize(); });
    customize->setIcon(style()->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton));
    // m_toolbars is still null during BuildToolBar, so LoadToolBar filled m_toolBar itself; from
    // here on LoadToolBar hands the button list to FrameToolbars.
    m_toolbars = new FrameToolbars(this, m_toolBar, customize, GetWorkspaceKey());
    // The default report of a settings failure is a warning box; SetSettingsFailureHandler can
    // replace or clear it.
    m_onSettingsFailure = [this](const std::string& text) {
        platform::GetPrompt().Show(m_title.toStdString(), text, platform::PromptButtons::Ok,
                                   platform::PromptIcon::Warning);
    };
    connect(m_toolbars, &FrameToolbars::saveFailed, this, &CMainFrame::ReportSettingsFailure);
    // Next and previous pane: commands of the window, on no menu. The step is
    // captured as a copy of its own: clang before 16 cannot capture a
    // structured binding by its name.
    for (const auto& [id, key, step] : {std::tuple{ID_NEXT_PANE, QKeySequence(Qt::Key_F6), 1},
                                        std::tuple{ID_PREV_PANE, QKeySequence(Qt::SHIFT | Qt::Key_F6), -1}}) {
        QAction* pane = MakeCommand(id, QString(), [this, step = step] { OnNextPane(step); });
        pane->setShortcut(key);
        // Added to the window so F6 and Shift+F6 work without a menu holding them.
        addAction(pane);
    }
    // The stored look is applied before the window shows.
    OnApplicationLook(m_look);
    RefreshRecentMenu();
    RefreshTitle();
    resize(640, 520);
}

CMainFrame::~CMainFrame() = default;

// The same key that ReadStoredLook builds from the program name, so a look saved here is read back
// at the next start.
std::string CMainFrame::GetWorkspaceKey() const { return "Software\\ORVIKdev\\" + m_programName + "\\Workspace"; }

unsigned CMainFrame::ReadStoredLook(const std::string& programName) {
    platform::SettingValue value;
    if (platform::SettingsStore::Query(platform::Hive::User, "Software\\ORVIKdev\\" + programName + "\\Workspace",
                                       "ApplicationLook", value) &&
        value.type == platform::ValueType::Dword)
        return value.dword;
    // Only a DWORD value counts; a missing value or one of another type gives DEFAULT_LOOK.
    return DEFAULT_LOOK;
}

QAction* CMainFrame::MakeCommand(int id, const QString& text, const std::function<void()>& handler) {
    auto* action = new QAction(text, this);
    // The object name "c" plus the id is also what FindCommandAction searches for among the
    // frame's children.
    action->setObjectName(QString("c%1").arg(id));
    // A menu text carries its shortcut after a tab, as the menus show it; a
    // toolbar button and its tooltip take only the name.
    if (const qsizetype tab = text.indexOf('\t'); tab >= 0) {
        // For "&Nouveau\tCtrl+N" the toolbar text and tooltip become "Nouveau";
        // "&Ouvrir...\tCtrl+O" becomes "Ouvrir".
        QString name = text.left(tab);
        name.remove(QStringLiteral("...")).remove('&');
        action->setIconText(name);
        action->setToolTip(name);
    }
    // A null handler, as for the status-bar command, leaves the action unconnected.
    if (handler) connect(action, &QAction::triggered, this, [handler] { handler(); });
    // A second command with the same id replaces the first in the map; the earlier action stays a
    // child of the frame.
    m_commands[id] = action;
    return action;
}

QAction* CMainFrame::GetCommand(int id) const {
    auto it = m_commands.find(id);
    return it == m_commands.end() ? nullptr : it->second;
}

QAction* CMainFrame::AddManualCommand(int id, const std::function<void()>& handler) {
    QAction* manual = MakeCommand(id, LanguageText("IDS_MENU_MANUAL"), handler);
    manual->setShortcut(QKeySequence(Qt::Key_F1));
    // Placed just before About in the Help menu, and added to the window so F1 works while the
    // menu is closed.
    m_helpMenu->insertAction(GetCommand(ID_APP_ABOUT), manual);
    addAction(manual);
    return manual;
}

void CMainFrame::BuildMenus() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QString("c%1").arg(0xE806));

    m_fileMenu = bar->addMenu(QString::fromUtf8("&Fichier"));
    QAction* fileNew = MakeCommand(ID_FILE_NEW, QString::fromUtf8("&Nouveau\tCtrl+N"), [this] {
        if (m_document) m_document->NewDocument();
    });
    fileNew->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    QAction* fileOpen = MakeCommand(ID_FILE_OPEN, QString::fromUtf8("&Ouvrir...\tCtrl+O"), [this] {
        if (m_document) m_document->OpenDocument();
    });
    fileOpen->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    QAction* fileSave = MakeCommand(ID_FILE_SAVE, QString::fromUtf8("&Enregistrer\tCtrl+S"), [this] {
        if (m_document) m_document->OnFileSave();
    });
    fileSave->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    QAction* fileSaveAs = MakeCommand(ID_FILE_SAVE_AS, QString::fromUtf8("Enregistrer &sous..."), [this] {
        if (m_document) m_document->OnFileSaveAs();
    });
    QAction* print = MakeCommand(ID_FILE_PRINT, QString::fromUtf8("&Imprimer..."), [this] {
        if (m_onPrint) m_onPrint();
    });
    // Stays disabled until SetPrintHandler supplies a handler.
    print->setEnabled(false);
    QAction* exit = MakeCommand(ID_APP_EXIT, QString::fromUtf8("&Quitter"), [this] { close(); });
    m_fileMenu->addActions({fileNew, fileOpen, fileSave, fileSaveAs});
    m_recentSeparator = m_fileMenu->addSeparator();
    for (int i = 0; i < RECENT_FILE_COUNT; ++i) {
        QAction* recent = MakeCommand(ID_FILE_MRU_FILE1 + i, QString(), [this, i] {
            // The slot's index is checked against the list as it is when clicked, since the list
            // may have shrunk since the menu was filled.
            if (i < static_cast<int>(m_recent.GetPaths().size()))
                OnOpenRecent(m_recent.GetPaths()[static_cast<std::size_t>(i)]);
        });
        m_recentActions.push_back(recent);
        m_fileMenu->addAction(recent);
    }
    m_fileMenu->addSeparator();
    m_fileMenu->addAction(exit);

    m_editMenu = bar->addMenu(QString::fromUtf8("&Edition"));
    QAction* undo = MakeCommand(ID_EDIT_UNDO, QString::fromUtf8("&Annuler\tCtrl+Z"), [this] { OnEditCommand("undo"); });
    undo->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_E), QKeySequence(Qt::ALT | Qt::Key_Backspace)});
    QAction* cut = MakeCommand(ID_EDIT_CUT, QString::fromUtf8("&Couper\tCtrl+X"), [this] { OnEditCommand("cut"); });
    cut->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_X), QKeySequence(Qt::SHIFT | Qt::Key_Delete)});
    QAction* copy = MakeCommand(ID_EDIT_COPY, QString::fromUtf8("C&opier\tCtrl+C"), [this] { OnEditCommand("copy"); });
    copy->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_P), QKeySequence(Qt::CTRL | Qt::Key_Insert)});
    QAction* paste =
        MakeCommand(ID_EDIT_PASTE, QString::fromUtf8("Co&ller\tCtrl+V"), [this] { OnEditCommand("paste"); });
    paste->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_V), QKeySequence(Qt::SHIFT | Qt::Key_Insert)});
    m_editMenu->addAction(undo);
    m_editMenu->addSeparator();
    m_editMenu->addActions({cut, copy, paste});

    m_viewMenu = bar->addMenu(QString::fromUtf8("&Affichage"));
    // The pane menu: every bar of the frame, each with its check mark.
    m_paneMenu = m_viewMenu->addMenu(QString::fromUtf8("&Barres d'outils et fenêtres d'ancrage"));
    m_paneMenu->menuAction()->setObjectName(QString("c%1").arg(ID_VIEW_TOOLBAR));
    // Refilled each time the menu opens, so it reflects the bars as they are then; the status-bar
    // command is passed along.
    connect(m_paneMenu, &QMenu::aboutToShow, this,
            [this] { m_toolbars->FillPaneMenu(m_paneMenu, {GetCommand(ID_VIEW_STATUS_BAR)}); });
    QAction* statusBarCommand = MakeCommand(ID_VIEW_STATUS_BAR, QString::fromUtf8("&barre d'état"), nullptr);
    statusBarCommand->setCheckable(true);
    statusBarCommand->setChecked(true);
    // Shows or hides the bar; the event filter keeps the check mark in step when the bar changes
    // by other means.
    connect(statusBarCommand, &QAction::toggled, this, [this](bool on) { statusBar()->setVisible(on); });
    m_viewMenu->addAction(statusBarCommand);

    QMenu* looks = m_viewMenu->addMenu(QString::fromUtf8("Aspe&ct de l'application"));
    const struct {
        int id;
        QString text;
    } items[] = {
        {ID_VIEW_APPLOOK_WIN_2000, QString("Windows") + kNbsp + "&2000"},
        {ID_VIEW_APPLOOK_OFF_XP, QString("Office") + kNbsp + "&XP"},
        {ID_VIEW_APPLOOK_WIN_XP, QString("&Windows") + kNbsp + "XP"},
        {ID_VIEW_APPLOOK_OFF_2003, QString("Office") + kNbsp + "200&3"},
        {ID_VIEW_APPLOOK_VS_2005, QString("Visual") + kNbsp + "Studio" + kNbsp + "200&5"},
        {ID_VIEW_APPLOOK_VS_2008, QString("Visual") + kNbsp + "Studio" + kNbsp + "200&8"},
    };
    for (const auto& item : items) {
        // The id doubles as the look value, which RefreshLookChecks compares with m_look.
        const unsigned look = static_cast<unsigned>(item.id);
        QAction* a = MakeCommand(item.id, item.text, [this, look] { OnApplicationLook(look); });
        a->setCheckable(true);
        looks->addAction(a);
    }
    QMenu* office = looks->addMenu("Office 2007");
    const struct {
        int id;
        const char* text;
    } styles[] = {
        {ID_VIEW_APPLOOK_OFF_2007_BLUE, "Style &bleu"},
        {ID_VIEW_APPLOOK_OFF_2007_BLACK, "Style &noir"},
        {ID_VIEW_APPLOOK_OFF_2007_SILVER, "Style a&rgenté"},
        {ID_VIEW_APPLOOK_OFF_2007_AQUA, "Style cya&n"},
    };
    for (const auto& item : styles) {
        const unsigned look = static_cast<unsigned>(item.id);
        QAction* a = MakeCommand(item.id, QString::fromUtf8(item.text), [this, look] { OnApplicationLook(look); });
        a->setCheckable(true);
        office->addAction(a);
    }

    m_helpMenu = bar->addMenu(QString::fromUtf8("&Aide"));
    QAction* about = MakeCommand(ID_APP_ABOUT, QString::fromUtf8("&À propos de %1...").arg(m_title), [this] {
        if (m_onAbout) m_onAbout();
    });
    m_helpMenu->addAction(about);
}

void CMainFrame::BuildToolBar() {
    m_toolBar = addToolBar(QString::fromUtf8("Standard"));
    m_toolBar->setObjectName(QString("c%1").arg(0xE800));
    // The buttons' images are the strip's cells, at their own size.
    m_toolBar->setIconSize(QSize(TOOLBAR_IMAGE_WIDTH, TOOLBAR_IMAGE_HEIGHT));
    LoadToolBar(QString::fromLatin1(TOOLBAR_BITMAP), DefaultToolbarButtons());
    // The toolbar and menu bar are watched so that showing, hiding or relaying them out resizes
    // the window.
    WatchBar(m_toolBar);
    WatchBar(menuBar());
}

QAction* CMainFrame::FindCommandAction(int id) const {
    if (QAction* a = GetCommand(id)) return a;
    // Falls back to any child action named after the id that does not open a menu, which skips the
    // pane menu's own action named after ID_VIEW_TOOLBAR.
    for (QAction* a : findChildren<QAction*>(QString("c%1").arg(id)))
        if (!a->menu()) return a;
    return nullptr;
}

bool CMainFrame::LoadToolBar(const QString& bitmap, const std::vector<int>& buttons) {
    QImage strip(bitmap, "BMP");
    // Fails only when the bitmap cannot be loaded; buttons with no cell or no command are skipped
    // below.
    if (strip.isNull()) return false;
    strip = strip.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < strip.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(strip.scanLine(y));
        for (int x = 0; x < strip.width(); ++x)
            if ((line[x] & 0xFFFFFF) == (kButtonFace & 0xFFFFFF)) line[x] = 0;
    }
    int cell = 0;
    for (int id : buttons) {
        if (id == 0) continue;
        QAction* action = FindCommandAction(id);
        const int x = cell * TOOLBAR_IMAGE_WIDTH;
        // The cell advances even when no command is found, so later buttons keep their own images.
        // With the default list, Cut takes cell 3 at x = 3 * TOOLBAR_IMAGE_WIDTH, since separators
        // take no cell.
        ++cell;
        if (!action || x + TOOLBAR_IMAGE_WIDTH > strip.width()) continue;
        action->setIcon(QIcon(QPixmap::fromImage(strip.copy(x, 0, TOOLBAR_IMAGE_WIDTH, TOOLBAR_IMAGE_HEIGHT))));
    }
    if (m_toolbars) {
        // Once FrameToolbars exists it owns the buttons; before that, the toolbar is filled
        // directly here.
        m_toolbars->SetMainButtons(buttons);
    } else {
        m_toolBar->clear();
        for (int id : buttons) {
            if (id == 0)
                m_toolBar->addSeparator();
            else if (QAction* action = FindCommandAction(id))
                m_toolBar->addAction(action);
        }
    }
    return true;
}

void CMainFrame::OnNextPane(int step) {
    std::vector<QWidget*> panes;
    // The panes, in order: the central view if shown, then each visible dock's widget.
    if (QWidget* view = centralWidget(); view && view->isVisible()) panes.push_back(view);
    for (QDockWidget* dock : findChildren<QDockWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (dock->isVisible() && dock->widget()) panes.push_back(dock->widget());
    if (panes.empty()) return;
    const int count = static_cast<int>(panes.size());
    const QWidget* focus = QApplication::focusWidget();
    // Stays -1 when the focus is in no pane or nowhere at all.
    int current = -1;
    for (int i = 0; i < count; ++i)
        if (focus &&
            (panes[static_cast<std::size_t>(i)] == focus || panes[static_cast<std::size_t>(i)]->isAncestorOf(focus)))
            current = i;
    // Wraps both ways: with 3 panes, current 0 and step -1 gives ((0 - 1) % 3 + 3) % 3 = 2. With
    // no current pane, F6 goes to the first pane and Shift+F6 to the last.
    const int next = current < 0 ? (step > 0 ? 0 : count - 1) : ((current + step) % count + count) % count;
    QWidget* pane = panes[static_cast<std::size_t>(next)];
    // Back where the focus last was in that pane, else its first control.
    QWidget* target = pane->focusWidget();
    if (!target || !target->isVisible() || !target->isEnabled()) target = FirstFocusable(pane);
    if (target) target->setFocus(Qt::ShortcutFocusReason);
}

void CMainFrame::SetSettingsFailureHandler(std::function<void(const std::string&)> handler) {
    m_onSettingsFailure = std::move(handler);
}

void CMainFrame::ReportSettingsFailure(const std::string& path) {
    if (!m_onSettingsFailure) return;
    // The message is the language text, a space, then the path in single quotes, decoded for
    // display.
    m_onSettingsFailure(LanguageTextUtf8("IDS_CANNOT_SAVE_TOOLBARS") + " '" + platform::DecodeForDisplay(path) + "'");
}

void CMainFrame::BuildStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName(QString("c%1").arg(0xE801));
    new LockIndicators(bar);
    WatchBar(bar);
}

void CMainFrame::WatchBar(QWidget* bar) { bar->installEventFilter(this); }

bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::LayoutRequest:
            if (watched == statusBar()) {
                if (QAction* a = GetCommand(ID_VIEW_STATUS_BAR)) {
                    // The blocker keeps toggled from firing, so syncing the check mark does not
                    // show or hide the bar a second time.
                    const QSignalBlocker block(a);
                    a->setChecked(!statusBar()->isHidden());
                }
            }
            // Every show, hide or layout request of a watched bar rechecks the bar sizes; the
            // event is then passed on to QMainWindow's filter.
            RecalcLayout();
            break;
        default:
            break;
    }
    return QMainWindow::eventFilter(watched, event);
}

void CMainFrame::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    RecalcLayout();
}

int CMainFrame::MeasureBarHeight() const {
    // Counts the status bar, the menu bar and docked top or bottom toolbars; hidden or floating
    // bars add nothing.
    int height = 0;
    const QStatusBar* status = findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly);
    if (status && !status->isHidden()) height += status->sizeHint().height();
    if (QWidget* menu = menuWidget(); menu && !menu->isHidden()) height += menu->sizeHint().height();
    for (QToolBar* bar : findChildren<QToolBar*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (bar->isHidden() || bar->isFloating()) continue;
        const Qt::ToolBarArea area = toolBarArea(bar);
        if (area == Qt::TopToolBarArea || area == Qt::BottomToolBarArea) height += bar->sizeHint().height();
    }
    return height;
}

int CMainFrame::MeasureBarWidth() const {
    // Only docked left or right toolbars add width.
    int width = 0;
    for (QToolBar* bar : findChildren<QToolBar*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (bar->isHidden() || bar->isFloating()) continue;
        const Qt::ToolBarArea area = toolBarArea(bar);
        if (area == Qt::LeftToolBarArea || area == Qt::RightToolBarArea) width += bar->sizeHint().width();
    }
    return width;
}

void CMainFrame::RecalcLayout() {
    // The resize below sends layout events that come back here; the flag stops that loop.
    if (m_resizing) return;
    // A minimized, maximized or full-screen window keeps its size, and the reference is not
    // updated.
    if (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)) return;
    const int height = MeasureBarHeight();
    const int width = MeasureBarWidth();
    if (m_barHeight < 0 || !isVisible()) {
        // The first measure only sets the reference: the window keeps the size
        // it was given.
        m_barHeight = height;
        m_barWidth = width;
        return;
    }
    // Otherwise the window grows or shrinks by the change so the central area keeps its size: bars
    // 60 high becoming 40 shrink the window by 20.
    if (height == m_barHeight && width == m_barWidth) return;
    m_resizing = true;
    resize(this->width() + width - m_barWidth, this->height() + height - m_barHeight);
    m_barHeight = height;
    m_barWidth = width;
    m_resizing = false;
}

void CMainFrame::FitToView() {
    QWidget* view = centralWidget();
    if (!view) return;
    // Called first so the bar reference matches the bars measured below.
    RecalcLayout();
    const QSize wanted = view->sizeHint() + QSize(MeasureBarWidth(), MeasureBarHeight());
    const QSize now = size();
    // Only ever shrinks: each side is the smaller of now and wanted. For example, 640x520 now and
    // a 400x300 hint with 60 pixels of bars gives 400x360.
    const QSize fitted(std::min(now.width(), wanted.width()), std::min(now.height(), wanted.height()));
    if (fitted != now && !(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))) {
        m_resizing = true;
        resize(fitted);
        m_resizing = false;
    }
}

void CMainFrame::OnApplicationLook(unsigned look) {
    // The wait cursor covers the style and palette change and the settings write.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    m_look = look;
    ApplyLook(look);
    RefreshLookChecks();
    update();
    // Saved at every change, including the application in the constructor.
    platform::SettingsStore::SetDword(platform::Hive::User, GetWorkspaceKey(), "ApplicationLook", look);
    QGuiApplication::restoreOverrideCursor();
}

void CMainFrame::RefreshLookChecks() {
    for (int id : {205, 206, 207, 208, 209, 210, 215, 216, 217, 218}) {
        // Checks only the action whose id equals the current look and clears the others.
        if (QAction* a = GetCommand(id)) a->setChecked(static_cast<unsigned>(id) == m_look);
    }
}

void CMainFrame::SetDocument(DocumentBase* document) {
    // Drops every connection from the previous document to this frame before taking the new one.
    if (m_document) disconnect(m_document, nullptr, this, nullptr);
    m_document = document;
    if (!document) return;
    document->SetAppTitle(m_title.toStdString());
    connect(document, &DocumentBase::titleChanged, this, &CMainFrame::RefreshTitle);
    // Each path a document names enters the recent list, and the menu is redrawn.
    connect(document, &DocumentBase::fileNamed, this, [this](const std::string& path) {
        m_recent.Add(path);
        RefreshRecentMenu();
    });
    RefreshTitle();
}

void CMainFrame::SetView(QWidget* view) { setCentralWidget(view); }

QWidget* CMainFrame::GetActiveView() const { return centralWidget(); }

void CMainFrame::SetPrintHandler(std::function<void()> handler) {
    m_onPrint = std::move(handler);
    // The print command is enabled only while a non-empty handler is set.
    GetCommand(ID_FILE_PRINT)->setEnabled(static_cast<bool>(m_onPrint));
}

void CMainFrame::RefreshRecentMenu() {
    const auto& paths = m_recent.GetPaths();
    for (std::size_t i = 0; i < m_recentActions.size(); ++i) {
        QAction* a = m_recentActions[i];
        if (i < paths.size()) {
            // Entries are numbered from 1 with a mnemonic: the first reads "&1 " followed by the
            // path decoded for display.
            a->setText(QString("&%1 %2").arg(i + 1).arg(ForDisplay(paths[i])));
            a->setVisible(true);
            a->setEnabled(true);
        } else if (i == 0) {
            // An empty list shows its place, greyed.
            a->setText(QString::fromUtf8("Fichier récent"));
            a->setVisible(true);
            a->setEnabled(false);
        } else {
            a->setText(QString());
            a->setVisible(false);
        }
    }
}

void CMainFrame::OnOpenRecent(const std::string& entry) {
    // A copy: opening reorders the list the entry lives in.
    const std::string path = entry;
    if (!m_document) return;
    if (!m_document->SaveModified()) return;
    if (!m_document->OpenDocumentFile(path, false)) {
        // A file that can no longer be opened leaves the list.
        m_recent.Remove(path);
        RefreshRecentMenu();
    }
}

void CMainFrame::RefreshTitle() {
    const std::string name = m_document ? m_document->GetTitle() : std::string();
    // With a document named "a.txt" and the title "Prog" the caption is "a.txt - Prog"; with no
    // name it is the title alone.
    setWindowTitle(name.empty() ? m_title : QString::fromStdString(name) + " - " + m_title);
}

void CMainFrame::OnEditCommand(const char* slot) {
    // Calls the slot by name on the focused widget; a widget without that slot gives invokeMethod
    // nothing to call, so nothing happens.
    if (QWidget* focus = QApplication::focusWidget()) QMetaObject::invokeMethod(focus, slot);
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    // Closing stops here while the document will not let its changes go.
    if (m_document && !m_document->SaveModified()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
    if (event->isAccepted()) {
        // After an accepted close, the customize dialog is closed before the toolbar layout is
        // saved, and only then is closed() emitted.
        if (m_customizeDialog) m_customizeDialog->close();
        m_toolbars->SaveLayout();
        emit closed();
    }
}

void CMainFrame::setVisible(bool visible) {
    // The program has added its commands by now: a stored button finds its
    // command, and the bars stand where they were before the window shows.
    if (visible) m_toolbars->Restore();
    QMainWindow::setVisible(visible);
}

QMenu* CMainFrame::createPopupMenu() {
    auto* menu = new QMenu(this);
    // The bars' context menu lists the same panes as the View menu's pane menu.
    m_toolbars->FillPaneMenu(menu, {GetCommand(ID_VIEW_STATUS_BAR)});
    return menu;
}

void CMainFrame::OnViewCustomize() {
    // One dialog for the frame's life: later calls only show, raise and activate it again.
    if (!m_customizeDialog) {
        m_toolbars->Restore();
        m_customizeDialog = new ToolbarCustomizeDialog(m_toolbars, this);
        // While it is open a plain drag moves a button.
        m_toolbars->SetCustomizing(true);
        // Through the QPointer the reset is skipped if the toolbars are already gone when the
        // dialog finishes or is destroyed.
        QPointer<FrameToolbars> toolbars = m_toolbars;
        auto done = [toolbars] {
            if (toolbars) toolbars->SetCustomizing(false);
        };
        // Customizing ends on either finishing or destruction, whichever comes first.
        connect(m_customizeDialog, &QDialog::finished, m_toolbars, done);
        connect(m_customizeDialog, &QObject::destroyed, m_toolbars, done);
    }
    m_customizeDialog->show();
    m_customizeDialog->raise();
    m_customizeDialog->activateWindow();
}
