#pragma once
// Message boxes for the Qt programs. A box asked for on the GUI thread is shown
// at once and modally; a box asked for by a worker thread is shown on the GUI
// thread while the worker waits for the answer. The GUI event loop never waits
// for a worker, and a worker never waits for a GUI that has gone: once the
// program is closing, every pending box and every later one is answered with
// its default.
#include <QObject>
#include <QPointer>
#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>

#include "Prompt.h"

class QMessageBox;

class QtPrompt final : public QObject, public platform::Prompt {
    Q_OBJECT
public:
    // Must be created on the GUI thread; installs itself as the process prompt
    // and puts the previous one back when destroyed.
    explicit QtPrompt(QObject* parent = nullptr);
    ~QtPrompt() override;

    int Show(const std::string& caption, const std::string& text, platform::PromptButtons buttons,
             platform::PromptIcon icon) override;

    // Closing: every pending box is answered with its default and closed, and
    // every later request is answered with its default without a box.
    void AnswerAllPending();
    bool IsClosing() const;
    // Boxes asked for by workers and not answered yet.
    int PendingCount() const;

    // The answer a box gets when nobody answers it: the harmless choice.
    static int DefaultAnswer(platform::PromptButtons buttons);

signals:
    // A box is on screen (tests answer it through this).
    void boxShown(QMessageBox* box);

private:
    struct Request {
        std::string caption;
        std::string text;
        platform::PromptButtons buttons;
        platform::PromptIcon icon;
        int answer = 0;
        bool done = false;
        QPointer<QMessageBox> box;
    };

    QMessageBox* MakeBox(const Request& request);
    void ShowForWorker(const std::shared_ptr<Request>& request);
    void Complete(const std::shared_ptr<Request>& request, int answer);

    mutable std::mutex m_mutex;
    std::condition_variable m_answered;
    std::list<std::shared_ptr<Request>> m_pending;
    bool m_closing = false;
    platform::Prompt* m_previous = nullptr;
};
