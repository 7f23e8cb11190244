#pragma once
// The signals that end a runner the way Escape does: SIGTERM (kill, a time
// limit, the system shutting down), SIGINT (Ctrl+C in the terminal it was
// started from) and SIGHUP (that terminal closed, the session ended). Killed
// outright, a run would leave an empty response file of its own making, which
// refuses the subject's next start; told this way, it stops as after Escape.
//
// Nothing runs in signal context but one write into a pipe: the handler
// writes the signal's number, and the GUI thread, woken by the pipe, reports
// it. A signal ignored when the runner started (nohup, a script's trap '')
// stays ignored.
#include <QObject>
#include <csignal>
#include <string>

class QSocketNotifier;

class RunnerSignals final : public QObject {
    Q_OBJECT
public:
    // The signals it takes, in this order.
    static constexpr int SIGNALS[] = {SIGTERM, SIGINT, SIGHUP};
    static constexpr int COUNT = 3;

    // Installs the handlers; one object at a time in a process, made on the
    // GUI thread once a QCoreApplication exists.
    explicit RunnerSignals(QObject* parent = nullptr);
    // Puts the previous handlers back.
    ~RunnerSignals() override;
    RunnerSignals(const RunnerSignals&) = delete;
    RunnerSignals& operator=(const RunnerSignals&) = delete;

    // False when the pipe or a handler could not be made (the signals then
    // keep their previous effect).
    bool IsInstalled() const { return m_installed; }
    // "SIGTERM", "SIGINT", "SIGHUP"; "signal <n>" for another.
    static std::string Name(int number);

signals:
    // On the GUI thread, for each signal that came.
    void received(int number);

private:
    void OnReadable();

    QSocketNotifier* m_notifier = nullptr;
    struct sigaction m_previous[COUNT] {};
    bool m_replaced[COUNT] = {};
    bool m_installed = false;
};
