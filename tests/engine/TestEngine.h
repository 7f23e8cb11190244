#pragma once
// A test engine that answers from a script of answers and reaction times, and
// the fakes around it (clock, response sink; boxes go to the shared recording
// prompt) with a sandbox folder in which a whole pass runs without a window, a
// device or the user's settings.
// Library zandrel_engine_testkit; reusable by the runner shell's tests.
#include <cerrno>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "EngineBase.h"
#include "EngineClock.h"
#include "LogExperiment.h"
#include "RecordingPrompt.h"
#include "ResponseFileSink.h"
#include "TestSupport.h"

namespace enginetest {

// The answer of one trial: its text ("" for no answer) and reaction time (ms).
struct SCRIPTED_ANSWER {
    std::string text;
    unsigned int reactionTime = 0;
};

// A clock that stands still at the time it is given.
class FixedClock : public EngineClock {
public:
    ENGINE_TIME LocalNow() override { return now; }
    ENGINE_TIME now{2021, 3, 7, 9, 5, 3, 0};
};

// A response sink over the real file that runs out of room after a number of
// bytes: the append that crosses the limit writes what fits and fails, as a
// full disk does (or a quota, or a file system gone read-only: errorNumber).
// Every later append fails at once. A first line that replaces an earlier
// file and does not fit fails whole, the earlier file untouched, as a new
// file beside it that the disk refuses.
class LimitedSink : public ResponseSink {
public:
    explicit LimitedSink(size_t limit, int errorNumber = ENOSPC) : m_limit(limit), m_errorNumber(errorNumber) {}
    bool Create(const std::string& path, ResponseSinkError& error) override;
    bool Append(const std::string& path, const std::string& bytes, ResponseSinkError& error) override;
    bool Replace(const std::string& path, const std::string& bytes, ResponseSinkError& error) override;
    size_t written() const { return m_written; }
    int failures = 0;

private:
    size_t m_limit;
    int m_errorNumber;
    size_t m_written = 0;
};

// The engine of the tests: devices that only record their calls (and fail
// when named in `failing`), answers taken from the scripted lists, and the two
// pass loops of a runner in their simplest form.
class TestEngine : public EngineBase {
public:
    TestEngine() = default;

    // Answers by position in the training and the test order; a position
    // without an entry gets no answer.
    std::vector<SCRIPTED_ANSWER> trainingAnswers;
    std::vector<SCRIPTED_ANSWER> testAnswers;
    // Names of the device operations that fail ("StartViewer", ...,
    // "PlayFeedbackSound").
    std::set<std::string> failing;
    // Every device and feedback call, e.g. "StartViewer" or "ShowFeedbackText:Good".
    std::vector<std::string> calls;
    // Called when a trial's response window opens and after its EndTrial.
    std::function<void(int index, bool training)> onResponseWindow;
    std::function<void(int index, bool training, bool ended)> onTrialEnd;

    // 0 success, 1 failure (as the runners' passes).
    int RunSimulation();
    int RunExperiment();
    // One trial: BeginTrial, the scripted answer, evaluation, EndTrial.
    bool RunTrial(int index, bool training);

    void StopDevices() override;
    bool StartViewer() override;
    bool StartSoundSystem() override;
    bool StartInput() override;
    bool ShowInstructions() override;
    bool ResetDevices() override;
    void StartPhase(int phase) override;
    bool PlayFeedbackSound(const char* path) override;
    bool ShowFeedbackImage(const char* path) override;
    bool ShowFeedbackText(const char* text) override;

private:
    bool Device(const std::string& name, bool base);
    bool RunPhase(bool training, bool& ok);
};

// A private folder for one test: settings store, log, script folder, stimuli
// and response folders. Construct it before the engine; it points the
// settings store and the log at itself.
class EngineSandbox {
public:
    EngineSandbox();
    ~EngineSandbox();

    // Writes a script file (bytes as given) and its instructions file; returns its path.
    std::string WriteScript(const std::string& name, const std::string& text);
    // Subject AB12, group 1, the sandbox's folders, overwriting refused;
    // then Init with the script path (no log header).
    void Configure(EngineBase& engine, const std::string& scriptPath);
    std::string ResponsePath(EngineBase& engine);
    // Removes the response file of the engine's subject and script, so that a
    // further pass in the same sandbox asks no question about it.
    void RemoveResponseFile(EngineBase& engine);
    std::string LogText() const;

    testsupport::TempDir dir;
    std::string stimuli;
    std::string responses;
    std::string scripts;
    FixedClock clock;
    // Records every box; questions are answered from its script, then No.
    testsupport::RecordingPrompt prompt;

private:
    std::unique_ptr<LogExperiment> m_log;
};

// A small script with a training and a test phase, used by several tests:
// trial data WORD/ANSWER, TRAINING_ORDER <4>, TRIAL_ORDER <1-3>, CORRECT #ANSWER.
std::string SmallScript(const std::string& responseFormat, const std::string& extraSettings = "");

}  // namespace enginetest
