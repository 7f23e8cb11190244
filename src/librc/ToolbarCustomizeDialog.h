#pragma once
// The frame's customise dialog (command 126), modeless over the frame and
// gone when closed:
//   Commandes      the commands of the menus, menu by menu; a command goes on
//                  the toolbar chosen, with one of the user images when that
//                  toolbar is a user toolbar; a button comes off its toolbar
//   Barres d'outils  the toolbars with their visibility; a user toolbar is
//                  made (ten at most), renamed or deleted; text labels; the
//                  main toolbar gets its first buttons back
//   Options        menu shadows and menu animations
// No help button. Widgets carry object names for the tests (see the cpp).
#include <QDialog>
#include <QPointer>

class FrameToolbars;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class QToolBar;

class ToolbarCustomizeDialog : public QDialog {
    Q_OBJECT
public:
    ToolbarCustomizeDialog(FrameToolbars* toolbars, QWidget* frame);

    // The user images the Commandes page offers for the chosen toolbar.
    int OfferedImageCount() const;

private:
    QWidget* BuildCommandsPage();
    QWidget* BuildToolbarsPage();
    QWidget* BuildOptionsPage();
    void RefreshCategories();
    void RefreshCommands();
    void RefreshTargets();
    void RefreshButtons();
    void RefreshImages();
    void RefreshToolbars();
    void RefreshToolbarControls();
    QToolBar* Target() const;
    QToolBar* SelectedToolbar() const;
    void OnAdd();
    void OnRemove();
    void OnNewToolbar();
    void OnRenameToolbar();
    void OnDeleteToolbar();

    QPointer<FrameToolbars> m_toolbars;
    QTabWidget* m_tabs = nullptr;
    QListWidget* m_categories = nullptr;
    QListWidget* m_commands = nullptr;
    QComboBox* m_target = nullptr;
    QListWidget* m_images = nullptr;
    QListWidget* m_buttons = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_remove = nullptr;
    QListWidget* m_toolbarList = nullptr;
    QLineEdit* m_name = nullptr;
    QPushButton* m_new = nullptr;
    QPushButton* m_rename = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_reset = nullptr;
    QCheckBox* m_textLabels = nullptr;
    QCheckBox* m_shadows = nullptr;
    QComboBox* m_animation = nullptr;
    bool m_refreshing = false;
};
