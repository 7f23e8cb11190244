/*
 * Builds the text-size menu with one checkable entry per zoom level, grouped so that at most one
 * is checked, each labelled with the owner's label and the level counted from 1. PopUp shows such
 * a menu centred on the pointer, deleted once closed.
 */
#include "FontSizeMenu.h"

#include <QActionGroup>
#include <QMenu>
#include <QPointer>

QMenu* FontSizeMenu::Create(QWidget* parent, QObject* owner, const ZoomLevel& zoom, Choose choose) const {
    auto* menu = new QMenu(parent);
    auto* group = new QActionGroup(menu);
    for (int level = 0; level < ZoomLevel::COUNT; ++level) {
        QAction* action = menu->addAction(QStringLiteral("%1 : %2").arg(m_label).arg(level + 1));
        action->setObjectName(QStringLiteral("c%1").arg(ID_FONT_SIZE + level));
        action->setCheckable(true);
        action->setChecked(zoom.Checked(level));
        group->addAction(action);
        // The guard lets choose run only while owner lives.
        QPointer<QObject> self(owner);
        QObject::connect(action, &QAction::triggered, owner, [self, choose, level] {
            if (self) choose(level);
        });
    }
    // Until the subject chooses, no entry is checked.
    group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    return menu;
}

void FontSizeMenu::PopUp(QWidget* owner, const QPoint& globalPos, const ZoomLevel& zoom, Choose choose) const {
    QMenu* menu = Create(owner, owner, zoom, std::move(choose));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QPoint at = globalPos;
    // Half the menu's width to the left: a 120-pixel menu asked for at x = 500 opens at x = 440.
    at.rx() -= menu->sizeHint().width() / 2;
    menu->popup(at);
}
