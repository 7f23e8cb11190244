#pragma once
// What the runner shell needs of an engine. Each runner program builds its own
// engine class (the main runner's, the web-page runner's, a test engine) behind
// this interface, through the factory it hands to the shell; every worker
// thread builds its own engine and nothing of it is shared with another thread.
#include <functional>
#include <memory>
#include <string>

class PackageConfig;
class RunnerWindow;
namespace platform {
class ManualResetEvent;
}

class RunnerEngine {
public:
    virtual ~RunnerEngine() = default;
    // The script path, whether the log gets its header block, and the settings
    // the document read when it opened (the engine copies them; it never reads
    // the settings store again for this run).
    virtual void Init(const std::string& scriptPath, bool logHeader, const PackageConfig* config) = 0;
    virtual void SetMainWindow(RunnerWindow* window) = 0;
    virtual void SetStopEvent(platform::ManualResetEvent* stopEvent) = 0;
    // The event by which the verification tells the run that this start
    // created the response file (EXPE_THREAD_PARAM::responseFileCreated).
    virtual void SetResponseFileCreatedEvent(platform::ManualResetEvent*) {}
    // The event that ends the run without waiting for the subject
    // (EXPE_THREAD_PARAM::endRun).
    virtual void SetEndEvent(platform::ManualResetEvent*) {}
    // 0 on success, anything else on failure or when stopped.
    virtual int RunSimulation() = 0;
    virtual int RunExperiment() = 0;
    // Opens the log in the text viewer.
    virtual bool ShowLog() = 0;
};

using EngineFactory = std::function<std::unique_ptr<RunnerEngine>()>;

// Adapts an engine class built on EngineBase to the interface: the settings go
// in through SetConfig before Init (which hands the script path to them), and
// the main window and stop event through the engine's own SetMainWindow and
// SetStopEvent when it has them (an engine without them neither posts progress
// nor stops early).
template <class Engine>
class EngineAdapter final : public RunnerEngine {
public:
    template <class... Args>
    explicit EngineAdapter(Args&&... args) : m_engine(std::forward<Args>(args)...) {}
    void Init(const std::string& scriptPath, bool logHeader, const PackageConfig* config) override {
        if (config) m_engine.SetConfig(*config);
        m_engine.Init(scriptPath.c_str(), logHeader);
    }
    void SetMainWindow(RunnerWindow* window) override {
        if constexpr (requires(Engine & e) { e.SetMainWindow(window); }) m_engine.SetMainWindow(window);
    }
    void SetStopEvent(platform::ManualResetEvent* stopEvent) override {
        if constexpr (requires(Engine & e) { e.SetStopEvent(stopEvent); }) m_engine.SetStopEvent(stopEvent);
    }
    void SetResponseFileCreatedEvent(platform::ManualResetEvent* event) override {
        if constexpr (requires(Engine & e) { e.SetResponseFileCreatedEvent(event); })
            m_engine.SetResponseFileCreatedEvent(event);
    }
    void SetEndEvent(platform::ManualResetEvent* event) override {
        if constexpr (requires(Engine & e) { e.SetEndEvent(event); }) m_engine.SetEndEvent(event);
    }
    int RunSimulation() override { return m_engine.RunSimulation(); }
    int RunExperiment() override { return m_engine.RunExperiment(); }
    bool ShowLog() override { return m_engine.ShowLog(); }
    Engine& engine() { return m_engine; }

private:
    Engine m_engine;
};

// A factory for an engine class built with its default constructor.
// Needs the engine's full definition (PackageConfig included) where it is used.
template <class Engine>
EngineFactory MakeEngineFactory() {
    return [] { return std::unique_ptr<RunnerEngine>(new EngineAdapter<Engine>()); };
}
