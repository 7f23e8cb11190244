#pragma once
// The configuration program's main window: the suite's program frame with
// the commands of this program added to it (Edit as text, Find, Replace,
// the manual).
#include <QKeySequence>

#include "CMainFrame.h"

class SConfigMainFrm : public CMainFrame {
    Q_OBJECT
public:
    enum ConfigCommand : int {
        ID_EDIT_FIND = 57636,
        ID_EDIT_REPLACE = 57641,
        ID_HELP = 57670,
        ID_EDIT_AS_TEXT = 32778,
    };

    explicit SConfigMainFrm(QWidget* parent = nullptr);
    ~SConfigMainFrm() override;

    // Adds a command of this program to a menu, or to the window itself when
    // menu is null (its shortcut then works wherever the focus is); named
    // "c" + id.
    QAction* AddCommand(QMenu* menu, int id, const QString& text, const QKeySequence& shortcut);
};
