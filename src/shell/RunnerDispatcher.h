#pragma once
// The runner's main-window port for the worker threads: one long-lived object
// on the GUI thread to which progress pairs and result commands are posted as
// queued calls. Calls from one thread arrive in the order they were posted.
#include <QObject>
#include <functional>

#include "RunnerWindow.h"

class RunnerDispatcher final : public QObject, public RunnerWindow {
    Q_OBJECT
public:
    using ProgressHandler = std::function<void(int first, int second)>;
    using CommandHandler = std::function<void(int command)>;

    // Lives on the thread that creates it (the GUI thread).
    RunnerDispatcher(ProgressHandler onProgress, CommandHandler onCommand, QObject* parent = nullptr);

    void PostProgress(int first, int second) override;
    void PostCommand(int command) override;

private:
    ProgressHandler m_onProgress;
    CommandHandler m_onCommand;
};
