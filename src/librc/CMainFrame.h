#pragma once
// The main window shared by the suite's document programs: a menu bar, a
// toolbar and a status bar around one view; the application looks 205 to 219,
// kept as "ApplicationLook" in the program's own key of the user settings
// (Software\ORVIKdev\<program>\Workspace); a client area that keeps its size
// when a bar is shown, hidden or changes size; the recent files; and the
// File, Edit, View and Help commands wired to a DocumentBase.
//
// How a program uses it:
//     CMainFrame frame("QuilGenScript", "QuilGenScript");
//     frame.SetDocument(&document);        // File commands, title, close question
//     frame.SetView(view);                 // the central widget
//     frame.SetAboutHandler([] { ... });
//     frame.show();
//     frame.FitToView();                   // after each New/Open, shrinking only
// Every action is named "c" + its command number (c57603 is Save), so tests
// find it with findChild<QAction*>("c57603").
#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "RecentFileList.h"
#include "ToolbarCustomizeDialog.h"

class DocumentBase;
class FrameToolbars;
class QAction;
class QActionGroup;
class QMenu;
class QToolBar;

class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    // Command numbers of the frame.
    enum Command : int {
        ID_FILE_NEW = 57600,
        ID_FILE_OPEN = 57601,
        ID_FILE_SAVE = 57603,
        ID_FILE_SAVE_AS = 57604,
        ID_FILE_PRINT = 57607,
        ID_FILE_MRU_FILE1 = 57616,
        ID_APP_ABOUT = 57664,
        ID_APP_EXIT = 57665,
        ID_EDIT_COPY = 57634,
        ID_EDIT_CUT = 57635,
        ID_EDIT_PASTE = 57637,
        ID_EDIT_UNDO = 57643,
        ID_VIEW_TOOLBAR = 59392,
        ID_VIEW_STATUS_BAR = 59393,
        ID_VIEW_APPLOOK_WIN_2000 = 205,
        ID_VIEW_APPLOOK_OFF_XP = 206,
        ID_VIEW_APPLOOK_WIN_XP = 207,
        ID_VIEW_APPLOOK_OFF_2003 = 208,
        ID_VIEW_APPLOOK_VS_2005 = 209,
        ID_VIEW_APPLOOK_VS_2008 = 210,
        ID_VIEW_APPLOOK_OFF_2007_BLUE = 215,
        ID_VIEW_APPLOOK_OFF_2007_BLACK = 216,
        ID_VIEW_APPLOOK_OFF_2007_SILVER = 217,
        ID_VIEW_APPLOOK_OFF_2007_AQUA = 218,
        ID_VIEW_APPLOOK_WINDOWS_7 = 219,
        ID_VIEW_CUSTOMIZE = 126,
        ID_VIEW_USER_TOOLBAR1 = 0xE828,
        ID_VIEW_USER_TOOLBAR10 = 0xE831,
        ID_NEXT_PANE = 57680,
        ID_PREV_PANE = 57681,
    };
    static constexpr unsigned DEFAULT_LOOK = ID_VIEW_APPLOOK_VS_2008;
    static constexpr int RECENT_FILE_COUNT = 4;
    // The frame's toolbar strip (bitmap 129, 24 bits; its 16-colour twin 128
    // ships beside it) and the buttons it draws, 0 standing for a separator.
    static const char* const TOOLBAR_BITMAP;
    static const std::vector<int>& DefaultToolbarButtons();
    static constexpr int TOOLBAR_IMAGE_WIDTH = 16;
    static constexpr int TOOLBAR_IMAGE_HEIGHT = 15;

    // programName names the program's own settings key; title is the
    // application title shown in the window caption.
    CMainFrame(const std::string& programName, const QString& title, QWidget* parent = nullptr);
    ~CMainFrame() override;

    // Wires the File commands, the recent files, the caption and the close
    // question to the document (not owned; it must outlive the frame's use).
    void SetDocument(DocumentBase* document);
    DocumentBase* GetDocument() const { return m_document; }
    // The view becomes the central widget (owned by the frame).
    void SetView(QWidget* view);
    QWidget* GetActiveView() const;

    void SetAboutHandler(std::function<void()> handler) { m_onAbout = std::move(handler); }
    // Without a handler the Print command stays disabled.
    void SetPrintHandler(std::function<void()> handler);

    QAction* GetCommand(int id) const;
    // The manual's command: "&Manuel" on F1, in the Help menu before About;
    // F1 works wherever the focus is, the menu closed.
    QAction* AddManualCommand(int id, const std::function<void()>& handler);
    QMenu* GetFileMenu() const { return m_fileMenu; }
    QMenu* GetEditMenu() const { return m_editMenu; }
    QMenu* GetHelpMenu() const { return m_helpMenu; }
    QToolBar* GetToolBar() const { return m_toolBar; }
    // Makes the main toolbar's buttons those given (command numbers, 0 a
    // separator), each command taking the next 16 x 15 cell of the strip as
    // its image (light grey shows as the toolbar behind it); the command of
    // a number must exist. False when the strip cannot be read.
    bool LoadToolBar(const QString& bitmap, const std::vector<int>& buttons);

    // F6 and Shift+F6: the keyboard focus goes to the next or the previous
    // pane (the view, then each docking window shown), where it last was in
    // that pane.
    void OnNextPane(int step);

    // A save of the toolbars' state that failed is said once (until a save
    // succeeds again): by default in a box; a program with a log writes it
    // there instead. text is UTF-8.
    void SetSettingsFailureHandler(std::function<void(const std::string& text)> handler);
    RecentFileList& GetRecentFiles() { return m_recent; }

    // ---- Toolbars --------------------------------------------------------------
    // The user's toolbars and buttons (see FrameToolbars); they come back from
    // the profile when the frame first shows, after the program's commands.
    FrameToolbars* GetToolbars() const { return m_toolbars; }
    // Command 126: the customise dialog, modeless, one at a time.
    void OnViewCustomize();
    ToolbarCustomizeDialog* GetCustomizeDialog() const { return m_customizeDialog; }
    // The pane menu (toolbars' context menu): every pane, then Customise.
    QMenu* createPopupMenu() override;
    void setVisible(bool visible) override;

    // ---- Looks -----------------------------------------------------------------
    unsigned GetApplicationLook() const { return m_look; }
    // Applies a look (any number: one outside the table is the Office 2007 look
    // in its current style), checks its menu item and stores it.
    void OnApplicationLook(unsigned look);
    // The look a program with this name starts with.
    static unsigned ReadStoredLook(const std::string& programName);
    std::string GetWorkspaceKey() const;

    // ---- Layout ----------------------------------------------------------------
    // Keeps the client area when bars change: the window grows or shrinks by
    // the change of the bars' height and width, in place; a maximised,
    // minimised or full-screen window is left as it is.
    void RecalcLayout();
    // Shrinks the window to fit the view's preferred size (never grows it).
    void FitToView();

signals:
    // The window closed for good (the question before changes are lost was
    // answered, and not with Cancel): the program may end.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QAction* MakeCommand(int id, const QString& text, const std::function<void()>& handler);
    void BuildMenus();
    void BuildToolBar();
    void BuildStatusBar();
    void RefreshRecentMenu();
    void RefreshTitle();
    void RefreshLookChecks();
    void WatchBar(QWidget* bar);
    void OnEditCommand(const char* slot);
    void OnOpenRecent(const std::string& path);
    int MeasureBarHeight() const;
    int MeasureBarWidth() const;
    QAction* FindCommandAction(int id) const;
    void ReportSettingsFailure(const std::string& path);

    std::string m_programName;
    QString m_title;
    DocumentBase* m_document = nullptr;
    RecentFileList m_recent;
    std::map<int, QAction*> m_commands;
    QMenu* m_fileMenu = nullptr;
    QMenu* m_editMenu = nullptr;
    QMenu* m_viewMenu = nullptr;
    QMenu* m_helpMenu = nullptr;
    QMenu* m_paneMenu = nullptr;
    QAction* m_recentSeparator = nullptr;
    std::vector<QAction*> m_recentActions;
    QToolBar* m_toolBar = nullptr;
    std::function<void()> m_onAbout;
    std::function<void()> m_onPrint;
    std::function<void(const std::string&)> m_onSettingsFailure;
    unsigned m_look = DEFAULT_LOOK;
    int m_barWidth = -1;  // -1: not measured yet
    int m_barHeight = -1;
    bool m_resizing = false;
    FrameToolbars* m_toolbars = nullptr;
    QPointer<ToolbarCustomizeDialog> m_customizeDialog;
};
