#pragma once
// The interface tests' harness. Widgets carry the numbers of the programs'
// resources as object names: "c" + a control or command number (c1003,
// c57603), "d" + a dialog template number (d101, d132). Tests find them here
// and drive them with real clicks and keys (QTest); a dialog of ours that runs
// modally is answered through the active modal widget; only the platform's
// boxes and choosers are replaced, by the recording fakes of this folder.
//
// How a test uses it:
//     uitest::EnsureApplication();
//     auto* author = uitest::Control<QLineEdit>(frame, 1003);
//     QTest::keyClicks(author, "team2");
//     uitest::ModalAnswer answer([](QWidget* dialog) {
//         QTest::mouseClick(uitest::Control<QPushButton>(dialog, 1), Qt::LeftButton);
//     });
//     QTest::mouseClick(uitest::Control<QPushButton>(frame, 1007), Qt::LeftButton);
//     EXPECT_TRUE(answer.Answered());
#include <QAction>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace uitest {

// One offscreen application for the test program (created on first call).
void EnsureApplication();

inline QString ControlName(int id) { return QString("c%1").arg(id); }
inline QString DialogName(int id) { return QString("d%1").arg(id); }

// The widget named after control id under root; nullptr when there is none.
template <class T = QWidget>
T* Control(const QObject* root, int id) {
    return root ? root->findChild<T*>(ControlName(id)) : nullptr;
}
// The command (menu or toolbar action) id under root.
QAction* Command(const QObject* root, int id);
// A visible top-level widget named after dialog template id.
QWidget* Dialog(int templateId);

// Runs the event loop until pred holds; false when it never did within the
// bound (a generous bound: a test waits for an outcome, it measures nothing).
// What was given to deleteLater is deleted meanwhile, as a program's loop
// does.
bool WaitFor(const std::function<bool()>& pred, int boundMs = 20000);
// Delivers posted and pending events once.
void Flush();

// Answers the next modal widget that becomes active after construction (the
// one active now, if any, is left alone): answer gets it while its own event
// loop runs, and must close it. A modal widget nobody answers within the bound
// is rejected, so a broken test fails instead of hanging.
class ModalAnswer : public QObject {
public:
    explicit ModalAnswer(std::function<void(QWidget*)> answer, int boundMs = 20000);
    ~ModalAnswer() override;
    bool Answered() const { return m_answered; }
    // Object name of the widget that was answered ("" before).
    const QString& AnsweredName() const { return m_name; }

private:
    void Poll();

    std::function<void(QWidget*)> m_answer;
    QPointer<QWidget> m_before;
    QPointer<QWidget> m_widget;
    QTimer m_timer;
    QElapsedTimer m_clock;
    int m_boundMs;
    bool m_answered = false;
    QString m_name;
};

}  // namespace uitest
