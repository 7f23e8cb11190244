#pragma once
// The web-page runner's engine. Its stimuli are HTML pages shown in a page
// window, its sounds wave files played by a one-voice player, and its answers
// come from the links and forms of the pages. It has no trial loop: after the
// instruction page, everything is a reaction to an event of its queue (a
// command from a page, a completed load, a key, NEXT_TRIAL_AUTO, the closing
// of the window or the subject's request of it), to the deadline of a WAIT
// or to the stop event. Each
// reaction runs the current trial's command list up to its next waiting
// command (WAIT, SHOW_TEMPLATE, GET_RESPONSES).
//
// The verification (RunSimulation) runs every command of every trial at once
// with no window and no sound, testing files instead of using them.
//
// One object serves one pass and is used only by the thread that built it;
// only its event queue is reached from other threads.
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Clock.h"
#include "EngineBase.h"
#include "ExpeCommands.h"
#include "MorvathCommand.h"
#include "MorvathDevices.h"
#include "MorvathEventQueue.h"
#include "PageWindow.h"
#include "PreloadPlan.h"
#include "ReactionOrigin.h"
#include "SoundPlayer.h"

class RunnerWindow;
namespace platform {
class ManualResetEvent;
}

// Clicks of one command ID in the current trial.
struct CMD_TRIGGER {
    std::int32_t id = 0;
    std::int32_t count = 0;  // never above limit
    std::int32_t limit = 0;  // RETRIGGERABLE at the trial's first click
};

class EngineMorvath : public EngineBase {
public:
    // No devices: the verification's engine.
    explicit EngineMorvath(MorvathDevices devices = {});
    ~EngineMorvath() override;

    // ---- What the runner shell and the program give ----
    void SetMainWindow(RunnerWindow* window) { m_mainWindow = window; }
    void SetStopEvent(platform::ManualResetEvent* stopEvent) { m_stopEvent = stopEvent; }
    // Set when nobody is there to click the cancel page (the runner was told
    // to end by a signal): the loop ends as soon as the run is over.
    void SetEndEvent(platform::ManualResetEvent* endEvent) { m_endEvent = endEvent; }
    MorvathEventQueue& GetEvents() { return m_events; }

    // True when the stop event is set or becomes set within ms (0: a look).
    bool IsStopRequested(std::uint32_t ms);
    // The stop event, which also ends every wait of the page window.
    platform::ManualResetEvent* GetStopEvent() const { return m_stopEvent; }

    // ---- Passes ----
    // 0 when the run is ready (devices started, instruction page shown), 1
    // when its preparation failed.
    int RunExperiment();
    // Until Quit: the run's reactions. Returns true (the run is over).
    bool RunMessageLoop();
    // The verification: 0 passed, 1 failed or stopped.
    int RunSimulation();

    // ---- The loop's steps, which tests drive one at a time ----
    // The stop test of each turn: the first time the stop event is seen set,
    // what the subject did before it, then the cancel page (FinishStop); the
    // run is then over. A stop set from outside (Escape in the runner's
    // strip, a signal) carries no time of its own: it is dated as the engine
    // first sees it.
    void CheckStop();
    // Handles every queued event now, without waiting; false once Quit was taken.
    bool HandlePendingEvents();
    // Quit was taken (the window closed): the loop ends.
    bool IsQuitTaken() const { return m_quitTaken; }
    // One event; false for Quit.
    bool HandleEvent(const MorvathEvent& event);
    // The WAIT of the list: whether one is pending, its milliseconds, and its
    // end (the list goes on).
    bool IsWaitPending() const { return m_waitDeadlineNs.has_value(); }
    int GetWaitMs() const { return m_waitMs; }
    void OnWaitElapsed();

    // ---- Run progression ----
    int NextTrial();
    void ResetPhaseState();
    void OnPageLoaded(const std::string& path);
    // The page last asked for cannot be shown (its load ended without it, or
    // it left before it came in front): nothing of the page that left is
    // live, and the experimenter is told.
    void OnPageLoadFailed(const std::string& path);
    // The page of a START_CHRONO without param reached the screen at timeNs
    // (proven by its pixels, or its first frame where they could not prove
    // it): the reaction clock runs from there; an answer that came before it
    // took no time (a stamp asked for earlier moves nothing).
    void OnFrameShown(std::uint64_t serial, std::int64_t timeNs, bool proven = true);
    // The next trial's page is prepared behind the page shown where it can be
    // (PreloadPlan): decided once per trial, once the current trial's page is
    // shown, and made as the trial's list would make it when it has loaded.
    void PrepareNextTrial();
    // The run's end in the log: how many trials timed by START_CHRONO ran
    // from the command or an unproven frame, and how many had no time (the
    // answer came before the page was on screen).
    void LogChronoSummary();
    void OnPagePrepared(const std::string& path);

    // ---- Trial commands ----
    bool RunTrialCommands(int trialRow);
    bool ExecuteOnce(int index);
    bool ExecuteCommand(const MorvathCommand& command);
    // actNs: when the subject's act that gave the command reached the page
    // window, on the platform clock; 0 when the window knows of none.
    // receivedNs: when the command reached the engine, if it waited since
    // (0: now); the command's instant where no act is known.
    void ExecutePageCommand(const std::string& text, std::int64_t actNs = 0, std::int64_t receivedNs = 0);
    // The number of the page last asked for (PageWindow): a command of any
    // other page is of a page the run has left, and is not taken.
    std::uint64_t GetPageNumber() const { return m_pageNumber; }
    bool CheckTrigger(int id, int limit);
    static std::string MakeCommandLink(int command);
    bool Wait(const MorvathCommand& command);
    // trialPage: the page of the trial's list; one that cannot be shown
    // leaves no earlier page's links on screen.
    bool ShowTemplate(const MorvathCommand& command, std::string& page, bool trialPage = false);
    bool StartChrono(const MorvathCommand& command);
    bool PlaySoundCommand(const MorvathCommand& command);
    bool ReplaceString(const MorvathCommand& command);
    bool ShowMark(const MorvathCommand& command);
    bool ShowNextTrialMark(const MorvathCommand& command);
    bool ResetScoreCommand();
    bool PostNextTrialAuto();
    // Run: plays the file; verification: the wave-file check.
    bool PlayWave(const std::string& path);
    // The session or phase sound beside the program; a failure is logged with
    // its cause (file missing, device not opened, file not playable).
    void PlayNotification(const char* name);
    void StopSound();

    // ---- Responses ----
    bool GetResponses(const MorvathCommand& command);
    bool PostResponses(const std::string& text);

    // ---- Overridden operations of the engine base ----
    int BeginTrial(int index, bool training) override;
    std::string ShowCanceledMessage() override;
    std::string ShowFinishedMessage() override;
    void StopDevices() override;
    bool StartViewer() override;
    bool StartSoundSystem() override;
    bool ShowInstructions() override;
    void StartPhase(int phase) override;
    bool IsResponseItemActive(int item) override;
    // The answer is looked at first: an empty answer is "no answer" even when
    // nothing is expected.
    int EvaluateResponseItem(int item) override;
    std::string ExpandResponseVariable(const char* field) override;

    // The folders whose files the pages may load and read: the script's and
    // the stimuli folder.
    std::vector<std::string> GetPageFolders();

    // A file a command names, in the stimuli folder: the last component of the
    // name only (a folder written in it is dropped), the exact name when it
    // exists, else the first entry whose name matches without case, else the
    // exact name (which then fails as unreadable). None for "", "." and "..".
    static std::optional<std::string> StimulusFile(const std::string& folder, const std::string& name);
    // Whether the browser shows the file at path as a web page (.htm, .html).
    static bool IsPageName(const std::string& path);

    // ---- State, for tests ----
    bool IsEnded() const { return m_ended; }
    // The run reached its final message (every trial's line written) and was
    // not cancelled: what the program's exit status reports.
    bool IsRunCompleted() const { return m_finished && !m_cancelled; }
    bool IsTraining() const { return m_training; }
    int GetCommandPosition() const { return m_commandPosition; }
    const std::string& GetExpectedPage() const { return m_expectedPage; }

    // Delay between the end of a run and the abort command to the shell.
    static constexpr std::uint32_t END_DELAY_MS = 250;

private:
    // What the command list stopped for.
    enum class ListWait { None, Timer, Page, Answers };
    // What a page file is, judged on the path it resolves to.
    enum class PageFileKind { Regular, Unreadable, Outside, NotRegular };
    PageFileKind JudgePageFile(const std::string& path);
    // The check refuses a file the runner would show as no page: the log's
    // line and the box say why. Returns 1, the check's failure.
    int RefuseNonPage(const char* key);

    void Post(int first, int second);
    // One event, before the next trial's page may be prepared; receivedNs:
    // when it was taken from the queue, if it waited since.
    bool HandleEventNow(const MorvathEvent& event, std::int64_t receivedNs = 0);
    // One event, then the next trial's page where it may be prepared.
    bool HandleOne(const MorvathEvent& event, std::int64_t receivedNs);
    // The subject's answer to the page timed by START_CHRONO (an act, or a
    // form post) while that page's frame is still to come: it waits for the
    // frame, and is then judged by the two times (ReactionOrigin), never by
    // which came first. Only the run's stop ends the wait.
    bool AnswerWaitsForFrame(const MorvathEvent& event) const;
    // What is taken while an answer waits; everything else waits behind it.
    static bool PassesHeld(const MorvathEvent& event);
    // The events that waited, in order, up to the first answer that waits
    // still; all: every one (the window closed, or the run stops). False
    // once Quit was taken.
    bool ReleaseHeld(bool all);
    // The run's stop, asked at stopNs (the act that asked it, on the clock
    // of the subject's acts): the stop event is set, so that no wait of the
    // window holds the engine, and FinishStop follows.
    void RequestStop(std::int64_t stopNs);
    // The stop's own step: what the subject did before the stop is an
    // answer of its page, whichever report reached the engine first. Every
    // event already queued is taken now, without waiting for any other: an
    // act after the stop is dropped, an answer that waits for its page's
    // frame is timed from the frame where its report is among them, else it
    // is taken as it is (n.a., the log saying the run stopped first). A
    // trial's line is written, but no next trial begins and no box is
    // shown. Then the cancel page. False once Quit was taken.
    bool FinishStop();
    // An event the stop leaves out: an act after it, or NEXT_TRIAL_AUTO of
    // a trial begun since.
    bool AfterStop(const MorvathEvent& event) const;
    // The subject's request to close the page window: during the run, the
    // run's stop; once the run is over, the window closes.
    void OnCloseAsked(std::int64_t askedNs);
    // The stamp asked last is still to be answered.
    bool ChronoFrameComing() const;
    void ShowBox(const char* key);
    // The end of the run from inside (the response file failed): the cancel
    // page, and nothing runs any more.
    void Cancel();
    // Forgets what the previous list waited for: its WAIT, its page, its answers.
    void ForgetListWait();
    // The reaction clock off.
    void StopChrono();
    // The engine is about to change the page shown. After START_CHRONO,
    // before a frame of the page came, the stamp is asked again where the
    // commands next show the page: a proof the change cancelled, or a frame
    // that shows the page as it was, must not leave the clock at the
    // command while the page was out of sight.
    void NotePageChange();
    // START_CHRONO's frame: a stamp asked for the page as the commands left
    // it (the window shows it too).
    void AskFrameStamp();
    bool ChronoAwaitsFrame() const { return !m_framesAwaited.empty() || m_chronoRestamp; }
    void StopAwaitingFrames() {
        m_framesAwaited.clear();
        m_chronoRestamp = false;
    }
    // The trial's list goes on after time of the script's own: its start, a
    // WAIT, the answers. Not after its page's load, which is the page's own
    // way to the screen.
    void NoteListResumed() { m_listResumedNs = platform::GetClock().NowNs(); }
    // A page file loads (out of sight, until Show).
    void NavigateTo(const std::string& path);
    // Where the commands stop to wait: the page as they left it comes in
    // front, unless the runner's own page is there (it stays until the next
    // page has loaded).
    void ShowPage();
    // A trial's text with the "#" references of the given row resolved.
    std::string ResolvedFor(const std::string& text, int row);
    // One page command of a plan applied ahead to the prepared page's body;
    // false when it would fail or report anything (it then runs at its time).
    bool ApplyAhead(std::string& body, const MorvathCommand& line, int row);
    // The SHOW_TEMPLATE on that line shows the page prepared for it: true,
    // with the first line that runs at its time, once it is in front.
    bool ShowPreparedPage(int line, const MorvathCommand& command, int* aheadEnd);
    std::string Resolved(const std::string& text);
    // Text of the script or of the language table for the page's body.
    static std::string ForPage(const std::string& text);
    // The cancel page's body, around the cancel message text.
    std::string CancelPageBody(const std::string& text) const;
    void ReplacePageBody(const std::string& html);
    // The body of the page shown, for a command that writes it ("" without
    // a page window); none, with the error told, when the window gave none.
    std::optional<std::string> ReadBody(const MorvathCommand& command);
    bool CheckWave(const std::string& path);
    // Line i of the current command section, as the script read it.
    MorvathCommand SectionCommand(int i) const;
    // A command that needs parameters has some; without any, the error is
    // reported and the command fails.
    bool HasParams(const MorvathCommand& command);

    RunnerWindow* m_mainWindow = nullptr;
    platform::ManualResetEvent* m_stopEvent = nullptr;
    platform::ManualResetEvent* m_endEvent = nullptr;
    PageWindowFactory m_pageFactory;
    std::unique_ptr<PageWindow> m_pageWindow;
    std::unique_ptr<SoundPlayer> m_sound;
    MorvathEventQueue m_events;

    std::vector<int> m_commandDone;
    bool m_training = true;
    bool m_eventSectionActive = true;
    int m_phaseTrialIndex = -1;
    int m_commandPosition = 0;
    std::vector<int> m_activeItems;
    int m_nonResponseAuthorised = -1;
    // The reaction clock: off, started by START_CHRONO, or armed by
    // START_CHRONO<WITHCOMMAND ID=n> until the first click of command n.
    enum class ChronoMode { Off, Started, WaitsForCommand };
    ChronoMode m_chronoMode = ChronoMode::Off;
    int m_chronoCommandId = 0;
    // Where the reaction time begins, on the platform clock: the instant of
    // START_CHRONO, or of the act that started an armed clock. None while
    // the clock has not started.
    std::optional<std::int64_t> m_chronoOriginNs;
    // The first frame proven to show the page START_CHRONO timed; the origin
    // of an answer when the subject's first act came after it.
    std::optional<std::int64_t> m_chronoFrameNs;
    // The frame as the window stamped it, for the log.
    std::optional<std::int64_t> m_chronoFrameSeenNs;
    std::optional<std::int64_t> m_chronoFirstActNs;
    // The act the last reaction time was judged by, for the log.
    std::int64_t m_chronoActNs = 0;
    // CommandShown: the page was proven on screen before START_CHRONO.
    // FrameUnproven: its first frame, which its pixels could not prove.
    // BeforeFrame: the answer came before the page was on screen.
    using ChronoOrigin = ReactionOrigin::Kind;
    bool m_chronoShownBefore = false;
    bool m_chronoFrameProven = true;
    // The subject's first act came while the page's frame was still awaited.
    bool m_chronoActBeforeFrame = false;
    // The origin the last reaction time was taken from.
    ChronoOrigin m_chronoOriginUsed = ChronoOrigin::Command;
    // The trial's origin was logged.
    bool m_chronoReported = false;
    // Trials timed by START_CHRONO, those of them not timed from a frame
    // proven by its pixels, and those with no time (n.a.): the answer came
    // before the page was on screen.
    int m_chronoTrials = 0;
    int m_chronoTrialsFromCommand = 0;
    int m_chronoTrialsBeforeFrame = 0;
    // The number of the page last asked for (PageWindow).
    std::uint64_t m_pageNumber = 0;
    // The page whose post last closed an answer window (0: none since the
    // last GET_RESPONSES).
    std::uint64_t m_answeredPage = 0;
    // When the engine last asked for a change of the page shown: no frame
    // before it shows the page as the commands left it.
    std::int64_t m_pageChangeNs = 0;
    // When the trial's list last went on after time of the script's own.
    std::int64_t m_listResumedNs = 0;
    // The frame stamps asked for since START_CHRONO and not answered, each
    // with the instant of the page's last change before it was asked (no
    // earlier frame shows the page as the commands left it); empty when none
    // is awaited (one came, the page went, or the subject acted first).
    struct FrameStampAsked {
        std::uint64_t serial = 0;
        std::int64_t changeNs = 0;
    };
    std::vector<FrameStampAsked> m_framesAwaited;
    // Events taken from the queue while an answer waits for its page's
    // frame (the answer first), with when each was taken.
    struct HeldEvent {
        MorvathEvent event;
        std::int64_t receivedNs = 0;
    };
    std::deque<HeldEvent> m_held;
    bool m_releasing = false;
    // When the run's stop was asked (none: it was not), the engine's step of
    // the run then, and whether its step (FinishStop) is under way.
    std::optional<std::int64_t> m_stopNs;
    std::uint64_t m_stopStep = 0;
    bool m_stopping = false;
    bool m_quitTaken = false;
    // The trial's answer was taken at the run's stop while its page's frame
    // was still to be known: its n.a. is the stop's, not the subject's.
    bool m_chronoStoppedBeforeFrame = false;
    // The page changed while a frame was awaited: a stamp is to be asked
    // again where the commands next show it.
    bool m_chronoRestamp = false;
    std::uint64_t m_lastFrameSerial = 0;
    // When the command being executed was given: the subject's act where the
    // window saw it, else its arrival here. A reaction ends there, not after
    // the click's way through the browser and the queue.
    std::int64_t m_commandNs = 0;
    ExpeCommands m_commandParser;
    std::string m_expectedPage;
    std::optional<std::int64_t> m_waitDeadlineNs;
    int m_waitMs = 0;
    std::vector<CMD_TRIGGER> m_triggers;
    bool m_ended = false;
    bool m_finished = false;   // the final message was shown in the run
    bool m_cancelled = false;  // the cancel page was shown
    ListWait m_listWait = ListWait::None;
    // The page last given to Navigate, and whether the runner's own page has
    // been in front since (a Show would not bring that page back).
    std::string m_lastNavigated;
    bool m_runnerPageShown = false;
    // That page was asked for after the runner's page was shown: its load
    // takes the runner's page's place.
    bool m_navigatedSinceRunnerPage = false;
    // The trial's page could not be shown: the runner's empty page is in
    // front, and a command still coming from the page before it is stale.
    bool m_trialPageRefused = false;
    // A trial begun and not yet ended: NEXT_TRIAL ends each trial once.
    bool m_trialOpen = false;
    // How often the run has moved on (NextTrial): a NEXT_TRIAL_AUTO ends
    // only the trial or break of the step whose list gave it.
    std::uint64_t m_runStep = 0;
    // The index in its phase of the trial begun last.
    int m_trialIndex = -1;
    // The next trial's page prepared behind the page shown.
    struct Prepared {
        bool training = false;
        int index = -1;
        int row = -1;
        std::string path;
        PreloadPlan plan;
        std::vector<MorvathCommand> lines;
        bool ready = false;  // loaded, and the commands ahead applied
    };
    std::optional<Prepared> m_prepared;
    // The trial whose preparing was decided (prepared or not): each trial's
    // page is read and judged once.
    struct PrepareKey {
        bool training = false;
        int index = -1;
        int row = -1;
        bool operator==(const PrepareKey&) const = default;
    };
    std::optional<PrepareKey> m_prepareDecided;
};
