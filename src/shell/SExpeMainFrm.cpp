/*
 * Runs the runner's strip window, a frameless, always-on-top widget placed across the bottom of
 * the primary screen, holding the progress view and a "?" button. User actions reach the program
 * only through three handlers set from outside: close, about and help. A close request is ignored
 * and passed to the close handler until AllowClose has been called; the window goes away only on a
 * close that comes after it.
 */
#include "SExpeMainFrm.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QScreen>
#include <QToolButton>

#include "SExpeView.h"

SExpeMainFrm::SExpeMainFrm(const QString& title, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_view(new SExpeView(this)) {
    setWindowTitle(title);
    auto* about = new QToolButton(this);
    about->setText(QStringLiteral("?"));
    about->setToolTip(title);
    about->setFocusPolicy(Qt::NoFocus);
    // The button does nothing while no about handler is set; the context menu uses the same
    // handler.
    connect(about, &QToolButton::clicked, this, [this] {
        if (m_onAbout) m_onAbout();
    });
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 4, 0);
    layout->addWidget(m_view, 1);
    layout->addWidget(about, 0, Qt::AlignTop);
    // Escape must reach the application even when no child takes the focus.
    setFocusPolicy(Qt::StrongFocus);
    // The strip is placed at once and placed again in ActivateFrame, so a screen change since
    // start-up is followed.
    setGeometry(StripGeometry());
}

QRect SExpeMainFrm::StripGeometry() {
    QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen a 1024x768 area is assumed. The whole screen is used rather than
    // the free area, so on a 1920x1080 screen the strip is at y 1080 - 110 = 970, 1920 wide.
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    return QRect(area.left(), area.top() + area.height() - STRIP_HEIGHT, area.width(), STRIP_HEIGHT);
}

void SExpeMainFrm::ActivateFrame() {
    setGeometry(StripGeometry());
    show();
    raise();
    activateWindow();
    setFocus();
}

void SExpeMainFrm::BringToFront() {
    if (isMinimized()) showNormal();
    ActivateFrame();
}

// The first close only asks the handler.
void SExpeMainFrm::closeEvent(QCloseEvent* event) {
    if (m_closeAllowed) {
        event->accept();
        return;
    }
    event->ignore();
    if (m_onClose) m_onClose();
}

void SExpeMainFrm::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    menu.addAction(windowTitle() + QStringLiteral("..."), this, [this] {
        if (m_onAbout) m_onAbout();
    });
    menu.exec(event->globalPos());
}

void SExpeMainFrm::keyPressEvent(QKeyEvent* event) {
    // F1 is taken only when a help handler is set; every other key, and F1 without a handler, goes
    // to QWidget's own handling.
    if (event->key() == Qt::Key_F1 && m_onHelp) {
        m_onHelp();
        return;
    }
    QWidget::keyPressEvent(event);
}
