#include "UiHarness.h"

#include <QApplication>
#include <QDialog>
#include <QThread>
#include <cstdlib>
#include <memory>

// The system's font library keeps its caches, and D-Bus (reached by Qt's X11
// platform in the tests that run on an X server) its connection state, for
// the life of the process; the leak checker is told so.
extern "C" __attribute__((used)) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n"
           "leak:libdbus-1.so\n";
}

namespace uitest {

void EnsureApplication() {
    if (QApplication::instance()) return;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "ui_test";
    static char* argv[] = {name, nullptr};
    // Never destroyed: styles and fonts that Qt frees at exit outlive it.
    static QApplication* app = new QApplication(argc, argv);
    (void)app;
    QApplication::setQuitOnLastWindowClosed(false);
}

QAction* Command(const QObject* root, int id) { return root ? root->findChild<QAction*>(ControlName(id)) : nullptr; }

QWidget* Dialog(int templateId) {
    const QString name = DialogName(templateId);
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == name && w->isVisible()) return w;
    return nullptr;
}

bool WaitFor(const std::function<bool()>& pred, int boundMs) {
    QElapsedTimer clock;
    clock.start();
    while (!pred()) {
        if (clock.elapsed() > boundMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents();
        // A program's running event loop deletes what was given to
        // deleteLater once back in it; a test's code runs outside any loop,
        // where Qt would keep what the test's own calls gave it for ever.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(1);
    }
    return true;
}

void Flush() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

ModalAnswer::ModalAnswer(std::function<void(QWidget*)> answer, int boundMs)
    : m_answer(std::move(answer)), m_before(QApplication::activeModalWidget()), m_boundMs(boundMs) {
    m_timer.setInterval(5);
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] { Poll(); });
    m_clock.start();
    m_timer.start();
}

ModalAnswer::~ModalAnswer() { m_timer.stop(); }

void ModalAnswer::Poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!m_answered) {
        if (modal && modal != m_before.data()) {
            m_answered = true;
            m_name = modal->objectName();
            m_widget = modal;
            m_clock.restart();
            m_answer(modal);
        } else if (m_clock.elapsed() > m_boundMs) {
            m_timer.stop();
        }
        return;
    }
    // An answer that left its widget open would hang the test: the widget is
    // rejected once the bound is over.
    if (!m_widget || !m_widget->isVisible()) {
        m_timer.stop();
    } else if (m_clock.elapsed() > m_boundMs) {
        m_timer.stop();
        if (auto* dialog = qobject_cast<QDialog*>(m_widget.data()))
            dialog->reject();
        else
            m_widget->close();
    }
}

}  // namespace uitest
