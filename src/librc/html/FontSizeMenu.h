#pragma once
// The page window's right-click menu: one entry per text size ("Taille de
// police : 1" ...), the current one checked once the subject has chosen a
// size (ZoomLevel decides which). The label is the owner's, in the language
// of its texts.
#include <QString>
#include <functional>

#include "ZoomLevel.h"

class QMenu;
class QObject;
class QPoint;
class QWidget;

class FontSizeMenu {
public:
    // The menu's commands are ID_FONT_SIZE + level.
    static constexpr int ID_FONT_SIZE = 1000;
    using Choose = std::function<void(int level)>;

    void SetLabel(const QString& label) { m_label = label; }
    // choose(level) follows the subject's choice while owner lives.
    QMenu* Create(QWidget* parent, QObject* owner, const ZoomLevel& zoom, Choose choose) const;
    // The menu at the pointer, centred on it; it goes once closed.
    void PopUp(QWidget* owner, const QPoint& globalPos, const ZoomLevel& zoom, Choose choose) const;

private:
    QString m_label = QStringLiteral("Taille de police");
};
