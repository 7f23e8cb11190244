#pragma once
// The main runner's engine: the engine base with a stimulus screen, a sound
// player and a response input, behind interfaces (ZandrelDevices): the
// program hands it the SDL devices, the tests fakes. The verification thread builds one to simulate
// every trial without presenting anything (RunSimulation); the experiment
// thread builds another to run the experiment for the subject (RunExperiment):
// devices, instructions, the training and the test phase trial by trial, and
// the closing screen.
//
// One object serves one pass and is used only by the thread that built it.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "EngineBase.h"
#include "TrialCommand.h"
#include "ZandrelDevices.h"

class RunnerWindow;
namespace platform {
class Clock;
class ManualResetEvent;
}  // namespace platform

class EngineZandrel : public EngineBase {
public:
    explicit EngineZandrel(ZandrelDevices devices);
    ~EngineZandrel() override;

    // ---- What the runner shell calls ----
    using EngineBase::Init;
    // Copies the settings the document read (when given), then Init.
    void Init(const std::string& scriptPath, bool logHeader, const PackageConfig* config);
    void SetMainWindow(RunnerWindow* window) { m_mainWindow = window; }
    void SetStopEvent(platform::ManualResetEvent* stopEvent) { m_stopEvent = stopEvent; }
    // Set when nobody is there to see the run out (the runner was told to
    // end by a signal): a response window ends at its next slice as on
    // Escape, instead of running to its deadline.
    void SetEndEvent(platform::ManualResetEvent* endEvent) { m_endEvent = endEvent; }
    // True when the stop event is set or becomes set within ms (0: a look) of
    // the platform clock; the event is looked at every few milliseconds.
    bool IsStopRequested(std::uint32_t ms);
    // 0 success, 1 failure or stopped. Each is called once per object.
    int RunSimulation();
    int RunExperiment();

    // ---- Trials ----
    int BeginTrial(int index, bool training) override;
    bool EndTrial(bool training) override;
    // The trial's command list: -1 when a command failed, 0 in the simulation,
    // else the milliseconds left of the response window (0: none).
    int ExecuteTrialCommands(int trialRow);
    // One slice (at most a second) of the response window: the milliseconds
    // still to wait, -1 when an answer was taken, -9999 on Escape (and when
    // the end event is set). The window that ExecuteTrialCommands opened
    // ends at its exact instant (DELAY after the acquisition's origin), not
    // at a whole millisecond.
    int WaitResponse(int ms);
    // After a command list whose response window had already passed while the
    // acquisition still ran: stops it and takes a key given before the
    // window's deadline as the answer (a later one answers nothing). 0, -1
    // (answer taken) or -9999 (Escape).
    int CloseLateResponseWindow();

    // ---- Devices and screens ----
    std::string ShowCanceledMessage() override;
    std::string ShowFinishedMessage() override;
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
    std::string ExpandResponseVariable(const char* field) override;

    // ---- State, for the program and tests ----
    StimulusScreen* GetView() const { return m_view.get(); }
    ResponseInput& GetInput() { return *m_input; }
    // A stimulus file: the stimuli folder joined with the file name of the
    // parameter (a folder written in the parameter is dropped).
    std::string StimulusPath(const std::string& parameter) const;

    // Height of the runner's strip below the view.
    static constexpr int STRIP_HEIGHT = 110;
    // Milliseconds of a response window whose GET_INPUT has no DELAY.
    static constexpr int DEFAULT_DELAY = 60000;

private:
    // The simulation pass itself; RunSimulation cleans up after a failure.
    int Simulate();
    // The run itself; RunExperiment cleans up after it.
    int RunRegular();
    int RunPhases();
    int RunTrials(int count, bool training);
    // 0 a key (not Escape), 1 stopped or Escape.
    int KeyWait();
    void SetInputFilters(bool onlyExpected);
    int PollAnyKey();
    bool IsEscapeCollected();
    void ClearView();
    void StopSound();
    // The line naming a sound the verification refused and why.
    void LogRefusal(const char* path);
    int GetPause();
    void WaitSoundEnd();
    void Post(int first, int second);
    // The trial's command list, one command at a time (ExecuteTrialCommands).
    struct CommandList;
    std::string TextOf(const TrialText& text, const CommandList& list);
    void RunDisplayText(const TrialCommand& command, CommandList& list);
    void RunDisplayBitmap(const TrialCommand& command, CommandList& list);
    void RunClearScreen(const TrialCommand& command, CommandList& list);
    void RunPlaySound(const TrialCommand& command, CommandList& list);
    void RunWait(const TrialCommand& command, CommandList& list);
    void RunGetInput(const TrialCommand& command, CommandList& list);
    // The answer of the keys taken: -9999 when Escape is among them, -1 when
    // one of them answers the window (the first stamped inside it), 0 when
    // none does (keys from before its origin or after its end).
    int TakeAnswer();
    void NoteOwnPriority();
    // Writes whether the view's pages wait for the vertical sync, and the
    // display's refresh rate.
    void NoteDisplayTiming();
    // The clock of the stimuli and answers, and waits on it.
    std::chrono::steady_clock::time_point Now() const;
    // Whole milliseconds from now to the instant, rounded up: a window that
    // has any time left reports at least one.
    int MsUntil(std::chrono::steady_clock::time_point instant) const;
    void SleepMs(long long ms);
    void SleepLooselyMs(long long ms);

    RunnerWindow* m_mainWindow = nullptr;
    platform::ManualResetEvent* m_stopEvent = nullptr;
    platform::ManualResetEvent* m_endEvent = nullptr;
    // The screen's makers and the clock; the sound and input are below.
    ZandrelDevices m_devices;
    platform::Clock& m_clock;
    std::unique_ptr<StimulusScreen> m_view;
    std::unique_ptr<StimulusSound> m_sound;
    std::unique_ptr<ResponseInput> m_input;
    float m_lastWaveDuration = 0;
    // The end of the open response window, none when no window is open.
    std::optional<std::chrono::steady_clock::time_point> m_windowDeadline;
    // DELAY of the last window opened in this trial (its keys' times count
    // from the same origin); 0 when none opened.
    int m_windowDelay = 0;
};
