#pragma once
// The frame's toolbars as the user arranges them: the main toolbar and up to
// ten user toolbars (ids 59432 to 59441), which commands stand on each, their
// text labels and visibility, the user image a command shows, and the menus'
// shadows and animations. Every change is written at once under the frame's
// workspace key (subkey "Toolbars"), and the layout of the bars when the frame
// closes, so the next start finds the bars as they were left: one save of the
// settings file per change. A save that fails is announced (saveFailed) once,
// until a later save succeeds.
//
// Each toolbar ends with the customise button (command 126). Alt+drag on a
// toolbar button moves it (to another place or another toolbar); dropped
// anywhere else it leaves its toolbar. While the customise dialog is open a
// plain drag does the same: many window managers take Alt+drag for moving
// the window, and the program never sees it.
//
// Commands are the frame's actions named "c" + their number; a toolbar holds
// the command's own action, so a button follows its command's state.
#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <map>
#include <string>
#include <vector>

class QAction;
class QMainWindow;
class QMenu;
class QPoint;
class QToolBar;

class FrameToolbars : public QObject {
    Q_OBJECT
public:
    static constexpr int MAIN_TOOLBAR = 0xE800;
    static constexpr int FIRST_USER_TOOLBAR = 0xE828;  // 59432
    static constexpr int LAST_USER_TOOLBAR = 0xE831;   // 59441
    static constexpr int MAX_USER_TOOLBARS = LAST_USER_TOOLBAR - FIRST_USER_TOOLBAR + 1;
    enum MenuAnimation { ANIMATION_NONE = 0, ANIMATION_UNFOLD = 1, ANIMATION_FADE = 2 };

    // profileKey: the frame's workspace key. customize: the command that opens
    // the customise dialog (its button ends every toolbar).
    FrameToolbars(QMainWindow* frame, QToolBar* mainToolBar, QAction* customize, std::string profileKey);

    // Brings back the stored toolbars, once, after the frame's commands exist
    // and before it shows. Nothing is stored before this has run.
    void Restore();
    // Writes where the bars stand (when the frame closes).
    void SaveLayout();

    // ---- Toolbars --------------------------------------------------------------
    QToolBar* MainToolBar() const { return m_main; }
    QAction* CustomizeCommand() const { return m_customize; }
    // The main toolbar first, then the user toolbars in the order made.
    std::vector<QToolBar*> Toolbars() const;
    std::vector<QToolBar*> UserToolbars() const;
    bool IsUserToolbar(const QToolBar* bar) const;
    static int ToolbarId(const QToolBar* bar);
    // A new user toolbar at the top, named "Personnalisé <n>" when name is
    // empty; nullptr when ten exist.
    QToolBar* CreateUserToolbar(const QString& name = QString());
    // User toolbars only; a name is never empty.
    bool RenameToolbar(QToolBar* bar, const QString& name);
    bool DeleteToolbar(QToolBar* bar);
    // The main toolbar gets the buttons it was built with.
    void ResetMainToolbar();
    // The program's own buttons of the main toolbar (before Restore: they
    // are the ones Reset brings back).
    void SetMainButtons(const std::vector<int>& ids) { SetButtons(m_main, ids); }
    void SetTextLabels(QToolBar* bar, bool on);
    // The customise dialog is open: a button moves without Alt.
    void SetCustomizing(bool on) { m_customizing = on; }
    static bool TextLabels(const QToolBar* bar);

    // ---- Buttons ---------------------------------------------------------------
    // Command numbers of a toolbar's buttons in order, 0 for a separator (the
    // customise button left out).
    std::vector<int> Buttons(const QToolBar* bar) const;
    QAction* FindCommand(int id) const;
    static int CommandId(const QAction* action);
    // Puts a command at the end of a toolbar (a command already there stays
    // where it is). userImage >= 0 gives the command that user image; only
    // for a user toolbar.
    bool AddButton(QToolBar* bar, int commandId, int userImage = -1);
    bool RemoveButton(QToolBar* bar, QAction* button);
    // before: the button it goes in front of (nullptr: at the end).
    bool MoveButton(QAction* button, QToolBar* from, QToolBar* to, QAction* before);
    // -1: the command's own image again.
    void SetCommandImage(int commandId, int userImage);
    int CommandImage(int commandId) const;

    // ---- Menus -----------------------------------------------------------------
    void SetMenuShadows(bool on);
    bool MenuShadows() const { return m_shadows; }
    void SetMenuAnimation(int animation);
    int GetMenuAnimation() const { return m_animation; }

    // The pane menu: every toolbar and dock, then the other panes given, then
    // the customise command.
    void FillPaneMenu(QMenu* menu, const std::vector<QAction*>& otherPanes) const;

    struct CommandGroup {
        QString menu;
        std::vector<QAction*> commands;
    };
    // Every command of the frame's menus, menu by menu.
    std::vector<CommandGroup> MenuCommands() const;
    // A menu text without its access key and shortcut.
    static QString PlainText(const QString& text);

signals:
    void changed();
    // The settings file (its path given) could not be written.
    void saveFailed(const std::string& path);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Attach(QToolBar* bar);
    QToolBar* MakeToolbar(int id, const QString& name);
    void SetButtons(QToolBar* bar, const std::vector<int>& ids);
    void EnsureCustomizeButton(QToolBar* bar);
    void Save();
    // One save of the state, after the writes of before (when given).
    void Persist(const std::function<bool()>& before);
    bool WriteState();
    bool Forget(int toolbarId);
    void ApplyMenuOptions() const;
    void Changed(QToolBar* bar);
    QToolBar* ToolbarAt(const QPoint& global) const;
    QAction* InsertionPoint(QToolBar* bar, const QPoint& global) const;
    std::string Key() const;

    QMainWindow* m_frame;
    QToolBar* m_main;
    QAction* m_customize;
    std::string m_key;
    std::vector<QToolBar*> m_user;
    std::vector<int> m_defaultButtons;
    bool m_mainCustomised = false;
    std::map<int, int> m_commandImages;
    std::map<int, QIcon> m_ownIcons;
    std::map<int, bool> m_savedHidden;
    bool m_restored = false;
    bool m_saveFailed = false;
    bool m_customizing = false;
    bool m_loading = false;
    bool m_menuOptionsSet = false;
    bool m_shadows = true;
    int m_animation = ANIMATION_NONE;
    QPointer<QToolBar> m_dragFrom;
    QPointer<QAction> m_dragged;
};
