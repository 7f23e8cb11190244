/*
 * Shows the suite's prompts as Qt message boxes and turns the button pressed into the platform's
 * answer codes. Show chooses its path by thread: on this object's own thread it runs a modal box
 * with exec() and returns the answer directly. From any other thread it queues ShowForWorker onto
 * this object's thread and sleeps on m_answered until Complete or AnswerAllPending marks the
 * shared Request done. m_pending, m_closing and each Request's answer and done flag are read and
 * written under m_mutex. After AnswerAllPending, every later Show returns DefaultAnswer without a
 * box.
 */
#include "QtPrompt.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>

#include "SubjectWindowKeys.h"
#include "TextCodec.h"

namespace {

QString ForDisplay(const std::string& bytes) { return QString::fromStdString(platform::DecodeForDisplay(bytes)); }

// YesNoDefaultNo shows the same two buttons as YesNo; only MakeBox makes No the default. Ok, and
// any value the switch does not name, get a lone Ok.
QMessageBox::StandardButtons ButtonsOf(platform::PromptButtons buttons) {
    switch (buttons) {
        case platform::PromptButtons::YesNo:
        case platform::PromptButtons::YesNoDefaultNo:
            return QMessageBox::Yes | QMessageBox::No;
        case platform::PromptButtons::OkCancel:
            return QMessageBox::Ok | QMessageBox::Cancel;
        case platform::PromptButtons::YesNoCancel:
            return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        case platform::PromptButtons::Ok:
            break;
    }
    return QMessageBox::Ok;
}

QMessageBox::Icon IconOf(platform::PromptIcon icon) {
    switch (icon) {
        case platform::PromptIcon::Error:
            return QMessageBox::Critical;
        case platform::PromptIcon::Warning:
            return QMessageBox::Warning;
        case platform::PromptIcon::Question:
            return QMessageBox::Question;
        case platform::PromptIcon::Information:
            return QMessageBox::Information;
        case platform::PromptIcon::None:
            break;
    }
    return QMessageBox::NoIcon;
}

// A value other than these four standard buttons falls back to the default answer, e.g. a
// YesNoCancel box answered with anything else gives IDNO.
int AnswerOf(int button, platform::PromptButtons buttons) {
    switch (button) {
        case QMessageBox::Ok:
            return platform::IDOK;
        case QMessageBox::Cancel:
            return platform::IDCANCEL;
        case QMessageBox::Yes:
            return platform::IDYES;
        case QMessageBox::No:
            return platform::IDNO;
        default:
            return QtPrompt::DefaultAnswer(buttons);
    }
}

}  // namespace

QtPrompt::QtPrompt(QObject* parent) : QObject(parent) {
    // SetPrompt returns the prompt it replaces, kept so the destructor can put it back.
    m_previous = platform::SetPrompt(this);
    // aboutToQuit answers every pending request before the event loop stops, so a waiting worker
    // is released; with no application instance only the destructor does this.
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &QtPrompt::AnswerAllPending);
}

QtPrompt::~QtPrompt() {
    // Workers are woken before this object stops being the process prompt and is destroyed.
    AnswerAllPending();
    platform::SetPrompt(m_previous);
}

// Every set with a No answers IDNO, YesNoCancel included; OkCancel answers IDCANCEL; Ok and
// anything else answer IDOK.
int QtPrompt::DefaultAnswer(platform::PromptButtons buttons) {
    switch (buttons) {
        case platform::PromptButtons::YesNo:
        case platform::PromptButtons::YesNoCancel:
        case platform::PromptButtons::YesNoDefaultNo:
            return platform::IDNO;
        case platform::PromptButtons::OkCancel:
            return platform::IDCANCEL;
        case platform::PromptButtons::Ok:
            break;
    }
    return platform::IDOK;
}

bool QtPrompt::IsClosing() const {
    std::lock_guard lock(m_mutex);
    return m_closing;
}

int QtPrompt::PendingCount() const {
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_pending.size());
}

QMessageBox* QtPrompt::MakeBox(const Request& request) {
    auto* box = new QMessageBox(IconOf(request.icon), ForDisplay(request.caption), ForDisplay(request.text),
                                ButtonsOf(request.buttons));
    box->setTextFormat(Qt::PlainText);
    // Default and focused: Return and the Space bar both answer No.
    if (request.buttons == platform::PromptButtons::YesNoDefaultNo) {
        box->setDefaultButton(QMessageBox::No);
        box->setEscapeButton(QMessageBox::No);
    }
    box->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    box->setAttribute(Qt::WA_DeleteOnClose, true);
    // Over the window the subject looks at, with the keys: a box under a page
    // that stays above, or under the stimulus window, leaves the run waiting
    // for an answer nobody can see.
    subjectwindow::StackBoxAbove(box);
    return box;
}

int QtPrompt::Show(const std::string& caption, const std::string& text, platform::PromptButtons buttons,
                   platform::PromptIcon icon) {
    auto request = std::make_shared<Request>();
    request->caption = caption;
    request->text = text;
    request->buttons = buttons;
    request->icon = icon;

    if (QThread::currentThread() == thread()) {
        if (IsClosing()) return DefaultAnswer(buttons);
        // On the GUI thread the caller needs the answer now: a modal box.
        QMessageBox* box = MakeBox(*request);
        // The modal path reads the box after exec() and deletes it itself, so Qt must not delete
        // it on close.
        box->setAttribute(Qt::WA_DeleteOnClose, false);
        request->box = box;
        {
            std::lock_guard lock(m_mutex);
            // Listed so AnswerAllPending can close this box too; exec() then returns and the
            // default it set takes over the answer.
            m_pending.push_back(request);
        }
        emit boxShown(box);
        const int button = box->exec();
        int answer = AnswerOf(button, buttons);
        {
            std::lock_guard lock(m_mutex);
            if (request->done) answer = request->answer;
            m_pending.remove(request);
        }
        delete box;
        subjectwindow::GiveKeysToSubject();
        return answer;
    }

    std::unique_lock lock(m_mutex);
    // Tested under the same lock as the push, so AnswerAllPending either finds this request in
    // m_pending or this call sees m_closing.
    if (m_closing) return DefaultAnswer(buttons);
    m_pending.push_back(request);
    lock.unlock();
    QMetaObject::invokeMethod(
        this, [this, request] { ShowForWorker(request); }, Qt::QueuedConnection);
    lock.lock();
    // The predicate also covers an answer given before the wait starts and spurious wake-ups; the
    // wait lets go of the lock while sleeping.
    m_answered.wait(lock, [&] { return request->done; });
    return request->answer;
}

void QtPrompt::ShowForWorker(const std::shared_ptr<Request>& request) {
    {
        std::lock_guard lock(m_mutex);
        // AnswerAllPending may have answered the request while this call waited in the queue; then
        // no box is shown.
        if (request->done) return;
    }
    QMessageBox* box = MakeBox(*request);
    box->setWindowModality(Qt::ApplicationModal);
    // A QPointer: it reads null once Qt has deleted the box on close, so AnswerAllPending never
    // touches a freed box.
    request->box = box;
    const platform::PromptButtons buttons = request->buttons;
    connect(box, &QMessageBox::finished, this, [this, request, box, buttons](int) {
        QAbstractButton* clicked = box->clickedButton();
        // No clicked button means the box was closed some other way, e.g. done(0) from
        // AnswerAllPending; Complete ignores this answer when the request is already done.
        const int answer = clicked ? AnswerOf(box->standardButton(clicked), buttons) : DefaultAnswer(buttons);
        Complete(request, answer);
        // The window manager may give the keys to any window when a box
        // goes: they belong to the subject's window.
        subjectwindow::GiveKeysToSubject();
    });
    // open() returns at once: the GUI keeps running its own event loop while the
    // box waits for the user.
    box->open();
    emit boxShown(box);
}

void QtPrompt::Complete(const std::shared_ptr<Request>& request, int answer) {
    {
        std::lock_guard lock(m_mutex);
        // The first answer wins; a later call for the same request changes nothing.
        if (request->done) return;
        request->answer = answer;
        request->done = true;
        m_pending.remove(request);
    }
    m_answered.notify_all();
}

void QtPrompt::AnswerAllPending() {
    std::list<std::shared_ptr<Request>> pending;
    {
        std::lock_guard lock(m_mutex);
        m_closing = true;
        for (auto& request : m_pending) {
            if (!request->done) {
                request->answer = DefaultAnswer(request->buttons);
                request->done = true;
            }
        }
        // Swapped out so the boxes are closed after the lock is released: done(0) emits finished,
        // whose handler calls Complete, which takes m_mutex again.
        pending.swap(m_pending);
    }
    m_answered.notify_all();
    // Widgets may be closed only on their own thread; from another thread the workers are still
    // released, but the boxes stay on screen.
    if (QThread::currentThread() != thread()) return;
    for (auto& request : pending) {
        if (request->box) request->box->done(0);
    }
}
