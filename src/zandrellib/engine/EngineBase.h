#pragma once
// The experiment engine that both runners share. A runner's engine derives
// from it and adds the devices that present stimuli and collect answers; the
// base does everything that needs no device: preparation of a pass, the checks
// of the settings, the start of the devices in a fixed order, the phase and
// trial bookkeeping, evaluation and feedback, the response file and its "$"
// variables, and the messages to the user and the log.
//
// Plain C++: boxes go through platform::GetPrompt() (through the log for the
// ones the log carries), the response file through a ResponseSink and the wall
// clock through an EngineClock, so a test engine with scripted answers can
// drive a whole pass without a window.
//
// One engine object lives and is used on one worker thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "PackageConfig.h"
#include "Prompt.h"
#include "ResponseItem.h"

class EngineClock;
class LibResourceString;
class LogExperiment;
class ResponseSink;
struct ResponseSinkError;
class ScriptBase;
class ScriptSectionCommands;
namespace platform {
class ManualResetEvent;
}

class EngineBase {
public:
    // Builds the main runner's script class.
    EngineBase();
    virtual ~EngineBase();
    EngineBase(const EngineBase&) = delete;
    EngineBase& operator=(const EngineBase&) = delete;

    // ---- Virtual operations, in their historical order ----
    // Resolves the trial row of position index of the phase's order and clears
    // the answers; 0, or -1 when the order names a trial beyond the trial data.
    virtual int BeginTrial(int index, bool training);
    // Feedback, then (outside training) the response line. False when there is
    // no current trial or a step failed.
    virtual bool EndTrial(bool training);
    virtual std::string ShowCanceledMessage();
    virtual std::string ShowFinishedMessage();
    virtual void StopDevices();
    virtual bool StartViewer();
    virtual bool StartSoundSystem();
    virtual bool StartInput();
    virtual bool ShowInstructions();
    virtual bool ResetDevices();
    // 1 training, 2 test.
    virtual void StartPhase(int phase);
    virtual bool PlayFeedbackSound(const char* path);
    virtual bool ShowFeedbackImage(const char* path);
    virtual bool ShowFeedbackText(const char* text);
    virtual int ResetScores();
    virtual bool OpenResponseFile();
    virtual bool IsResponseItemActive(int item);
    virtual int EvaluateResponses(bool training);
    virtual int EvaluateResponseItem(int item);
    virtual bool WriteResponseLine();
    virtual std::string ExpandResponseVariable(const char* field);

    // ---- Set-up ----
    void Clear();
    void Init(const char* scriptPath, bool logHeader);
    void SetVerification(bool verification) { m_verification = verification; }
    bool IsVerification() const { return m_verification; }
    void SetTrialStatus(int status) { m_trialStatus = status; }
    int GetTrialStatus() const { return m_trialStatus; }
    void SetReactionTime(unsigned int ms) { m_reactionTime = ms; }
    unsigned int GetReactionTime() const { return m_reactionTime; }
    void SetLogVerbose(bool verbose);

    // ---- The pass ----
    bool PrepareRun(bool verification);
    // After a failed or stopped verification, and at the end of a run into
    // which no line was written: removes the response file when this start of
    // the runner created it (there was none before its verification), so
    // that the subject's next attempt is not refused because of an empty
    // file. A file that existed is left as the pass left it.
    void DiscardCreatedResponseFile();
    // Carries "the verification created the response file" to the run, which
    // is another engine on another thread: the verification sets the event
    // when it creates the file (and resets it when it removes it again), the
    // run reads it. Without one, the run never removes the file.
    void SetResponseFileCreatedEvent(platform::ManualResetEvent* event) { m_createdEvent = event; }
    bool CheckConfiguration(bool askOverwrite);
    bool StartDevices();
    int BeginTrainingPhase();
    int BeginTestPhase();
    void EndExperiment();

    // ---- Commands of the script ----
    ScriptSectionCommands* SelectEventSection();
    ScriptSectionCommands* SelectExtraSection(const char* name);
    ScriptSectionCommands* GetCommandSection() const { return m_commandSection; }
    std::string GetCommandText(int index);

    // ---- Answers and feedback ----
    // Stores at most 254 characters; false (nothing stored) for an unknown item.
    bool SetResponse(const char* text, int item);
    std::string GetResponse(int item) const;
    bool GiveFeedback();

    // ---- Files ----
    std::string FindInstructionsFile();
    std::string FindFinalMessageFile();

    // ---- Messages ----
    void Log(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void ReportError(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void ShowError(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void ShowCancelError(const char* text);
    // The same box naming the first error the log got in this pass and the
    // log's path: what a lab needs to mend a refused script or setting.
    void ShowCancelErrorWithReason(const char* text);
    // A question whose default (Return, Space, Escape) is No; 0 without a log.
    int AskYesNo(const char* caption, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void OfferHelp(int topic);
    bool ShowLog();

    // ---- State for engine classes, the shell and tests ----
    // The suite settings of this engine. The shell copies in the settings the
    // document read once (SetConfig), so a change in the settings store during
    // the session never sends a run to another subject's file.
    PackageConfig& GetConfig() { return m_config; }
    void SetConfig(const PackageConfig& config) { m_config = config; }
    ScriptBase& GetScript() { return *m_script; }
    const std::string& GetScriptPath() const { return m_scriptPath; }
    int GetTrialRow() const { return m_trialRow; }
    int GetSubjectGroup() const { return m_subjectGroup; }
    int GetFeedbackFlags() const { return m_feedbackFlags; }
    int GetResponseItemCount() const { return static_cast<int>(m_items.size()); }
    const RESPONSE_ITEM* GetResponseItem(int item) const;
    // True once a response line could not be written: the data file no longer
    // holds every trial, so the run must end (EndTrial has returned false).
    bool IsResponseFileFailed() const { return m_responseFileFailed; }

    // Replaces the log (nullptr: no log), the response sink and the clock;
    // null sink or clock restore the real ones. The engine does not own them.
    void SetLog(LogExperiment* log) { m_log = log; }
    void SetResponseSink(ResponseSink* sink);
    void SetClock(EngineClock* clock);
    // The seed of the run's random orders from now on (each PrepareRun
    // seeds the thread's generator with it), as a test gives it: the same
    // seed draws the same orders. Without one, every pass draws a fresh seed
    // (platform::FreshSeed), so that two starts, in the same second or
    // minutes apart, draw orders as unrelated as two separate draws.
    void SetRandomSeed(unsigned seed) { m_seed = seed; }
    EngineClock& GetEngineClock() const { return *m_clock; }

    // Evaluation of one answer against the expected text: 2 nothing expected,
    // 0 no answer, 1 the answer is the expected text or one of its words (cut
    // at single blanks), -1 otherwise. Case-sensitive.
    static int CompareResponse(const std::string& answer, const std::string& expected);
    // correct * 100 / evaluated, rounded half up, as "%d %%"; "na" when
    // evaluated is 0.
    static std::string FormatScore(unsigned int correct, unsigned int evaluated);

    // Maximum length of a message of ReportError, ShowError and AskYesNo.
    static constexpr int MAX_BOX_MESSAGE = 510;
    // Maximum length of a log line.
    static constexpr int MAX_LOG_MESSAGE = 2046;

protected:
    // For a runner whose script class is not the main runner's.
    explicit EngineBase(std::unique_ptr<ScriptBase> script);

    // The expected answer of an item in the current trial and the number of
    // response items, as the script class defines them.
    virtual std::string GetCorrectResponse(int row, int item);
    virtual int GetScriptResponseItemCount();

    // Text of an IDS_ key of the language table.
    std::string Text(const char* key) const;
    // Every box of the run goes through here: the time a box was on screen
    // is the subject's or the experimenter's, never part of a reaction, and
    // a clock started after it must know when it closed.
    int ShowPrompt(const std::string& caption, const std::string& text, platform::PromptButtons buttons,
                   platform::PromptIcon icon);
    // What the box of a device that failed to start adds after its text:
    // how to run without it. A device step that fails sets it before it
    // returns; the step's box takes it (and the log a line of it).
    void SetDeviceAdvice(const std::string& advice) { m_deviceAdvice = advice; }
    // When the last box closed, on the platform clock; 0 before any.
    std::int64_t LastBoxClosedNs() const { return m_boxClosedNs; }
    // Why the system refused a file, for the subject's box: the language
    // file's text of a full disk, an exceeded quota or a read-only file
    // system where it has one, else the system's own text; empty for 0.
    std::string SystemReason(int number) const;
    // Why the response sink refused, for the subject's box: the language
    // file's text of a path that is no regular file, else SystemReason.
    std::string FailureReason(const ResponseSinkError& error) const;

    PackageConfig m_config;
    int m_trialRow = -1;
    LogExperiment* m_log = nullptr;
    LibResourceString* m_strings = nullptr;
    bool m_verification = false;
    std::unique_ptr<ScriptBase> m_script;
    std::string m_scriptPath;
    int m_subjectGroup = -1;
    ScriptSectionCommands* m_commandSection = nullptr;
    std::vector<RESPONSE_ITEM> m_items;
    int m_trialStatus = 0;
    int m_feedbackFlags = 0;
    unsigned int m_reactionTime = 0;
    bool m_lineWritten = false;

private:
    std::int64_t m_boxClosedNs = 0;

    void Construct();
    std::string ResponsePath();
    // The lock of the response file for this start (see ResponseFileLock):
    // false, after a box, when another run holds it; true when this process
    // holds it, or when the folder cannot hold one (said in the log).
    bool TakeResponseFileLock(const std::string& path);
    void LogText(const std::string& text);
    // The device steps of StartDevices, one at a time.
    bool DeviceStep(bool ok, const char* doneKey, const char* failKey);
    // A "$" variable with its index (bare name: item 0); empty result when it
    // does not apply.
    bool ExpandIndexed(const std::string& key, const char* name, std::string& value);
    std::string ExpandBlockScore(const std::string& key);

    ResponseSink* m_sink = nullptr;
    EngineClock* m_clock = nullptr;
    std::optional<unsigned> m_seed;
    std::string m_deviceAdvice;
    bool m_responseFileFailed = false;
    bool m_responseFileCreated = false;
    // A line may be in the file (appended, or an append that failed after
    // its write): the file is the subject's data from then on. An append
    // refused before any byte stayed leaves it unset, so a file of this
    // start that holds nothing is still removed at the end.
    bool m_lineAppended = false;
    // The response file holds the subject's earlier data (it was there
    // before this start, and the user let it be replaced): the run's first
    // line takes its place whole, so a run that writes no line leaves it.
    bool m_replaceOnFirstLine = false;
    // Why the response file could not be created, for the box.
    std::string m_createFailure;
    platform::ManualResetEvent* m_createdEvent = nullptr;
    // CheckConfiguration showed its own box about the response file (an
    // existing one, or a path no run may write to).
    bool m_existingFileShown = false;
};
