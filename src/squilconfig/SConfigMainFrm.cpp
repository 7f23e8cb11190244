/*
 * Gives the configuration frame a way to add commands: each QAction is named "c" plus its id, gets
 * a window-wide shortcut when one is given, and goes into the menu or, with none, onto the window.
 */
#include "SConfigMainFrm.h"

#include <QAction>
#include <QMenu>

SConfigMainFrm::SConfigMainFrm(QWidget* parent) : CMainFrame("SQuilConfig", QStringLiteral("SQuilConfig"), parent) {}

SConfigMainFrm::~SConfigMainFrm() = default;

QAction* SConfigMainFrm::AddCommand(QMenu* menu, int id, const QString& text, const QKeySequence& shortcut) {
    auto* action = new QAction(text, this);
    action->setObjectName(QStringLiteral("c%1").arg(id));
    if (!shortcut.isEmpty()) {
        action->setShortcut(shortcut);
        action->setShortcutContext(Qt::WindowShortcut);
    }
    if (menu)
        menu->addAction(action);
    else
        addAction(action);
    return action;
}
