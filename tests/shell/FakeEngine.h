#pragma once
// A scripted engine for the shell's tests: each pass posts the progress it is
// told to, may wait for its stop event or ask a question, and records what it
// was given. The plan and the record are shared by every engine the factory
// builds (engines live on the worker threads).
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Events.h"
#include "LogExperiment.h"
#include "PackageConfig.h"
#include "Prompt.h"
#include "RunnerEngine.h"
#include "RunnerWindow.h"

struct FakePlan {
    int simulationResult = 0;
    int experimentResult = 0;
    std::vector<std::pair<int, int>> progress;  // posted by each pass
    bool simulationWaitsForStop = false;        // returns 1 once stopped
    bool experimentWaitsForStop = false;
    bool experimentAsks = false;                           // a yes/no question during the run
    bool simulationShowsError = false;                     // an error box, then simulationResult at once
    platform::ManualResetEvent* simulationGate = nullptr;  // waited for before the simulation ends
};

struct FakeRecord {
    std::mutex mutex;
    std::atomic<int> engines{0};
    std::atomic<int> alive{0};
    std::atomic<int> maxAlive{0};
    std::atomic<int> simulations{0};
    std::atomic<int> experiments{0};
    std::atomic<int> showLogs{0};
    std::atomic<bool> stoppedBySignal{false};
    std::atomic<int> answer{0};
    std::vector<std::string> scriptPaths;
    std::vector<std::string> subjects;  // subject code each engine was given
    std::vector<bool> logHeaders;
};

class FakeEngine final : public RunnerEngine {
public:
    FakeEngine(std::shared_ptr<FakePlan> plan, std::shared_ptr<FakeRecord> record)
        : m_plan(std::move(plan)), m_record(std::move(record)) {
        ++m_record->engines;
        const int now = ++m_record->alive;
        int seen = m_record->maxAlive.load();
        while (now > seen && !m_record->maxAlive.compare_exchange_weak(seen, now)) {
        }
    }
    ~FakeEngine() override {
        // Destroying an engine takes a little time (its devices stop).
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        --m_record->alive;
    }

    void Init(const std::string& scriptPath, bool logHeader, const PackageConfig* config) override {
        std::lock_guard lock(m_record->mutex);
        m_record->scriptPaths.push_back(scriptPath);
        m_record->logHeaders.push_back(logHeader);
        m_record->subjects.push_back(config ? config->GetSubjectCode() : std::string("<none>"));
    }
    void SetMainWindow(RunnerWindow* window) override { m_window = window; }
    void SetStopEvent(platform::ManualResetEvent* stop) override { m_stop = stop; }

    int RunSimulation() override {
        ++m_record->simulations;
        Post();
        if (m_plan->simulationShowsError) {
            // As a syntax error: the box, then the pass ends on its answer.
            platform::GetPrompt().Show("Script", "Syntax error", platform::PromptButtons::Ok,
                                       platform::PromptIcon::Error);
            return m_plan->simulationResult;
        }
        if (m_plan->simulationGate) m_plan->simulationGate->Wait(10000);
        if (m_plan->simulationWaitsForStop) return WaitForStop();
        return m_plan->simulationResult;
    }
    int RunExperiment() override {
        ++m_record->experiments;
        Post();
        if (m_plan->experimentAsks) {
            m_record->answer = platform::GetPrompt().Show("Run", "Go on?", platform::PromptButtons::YesNo,
                                                          platform::PromptIcon::Question);
        }
        if (m_plan->experimentWaitsForStop) return WaitForStop();
        return m_plan->experimentResult;
    }
    bool ShowLog() override {
        ++m_record->showLogs;
        return LogExperiment::GetInstance()->ShowLog();
    }

    static EngineFactory Factory(std::shared_ptr<FakePlan> plan, std::shared_ptr<FakeRecord> record) {
        return [plan, record] { return std::unique_ptr<RunnerEngine>(new FakeEngine(plan, record)); };
    }

private:
    void Post() {
        if (!m_window) return;
        for (auto [first, second] : m_plan->progress) m_window->PostProgress(first, second);
    }
    int WaitForStop() {
        if (m_stop && m_stop->Wait(10000)) m_record->stoppedBySignal = true;
        return 1;
    }

    std::shared_ptr<FakePlan> m_plan;
    std::shared_ptr<FakeRecord> m_record;
    RunnerWindow* m_window = nullptr;
    platform::ManualResetEvent* m_stop = nullptr;
};
