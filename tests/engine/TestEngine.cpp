/*
 * Gives the engine tests three things: a byte-limited response sink, an engine whose device calls
 * are only recorded and whose trials are answered from lists, and a sandbox folder that an engine
 * is configured into. TestEngine's passes chain PrepareRun, the training phase and the test phase.
 * Each trial goes through BeginTrial, the answer, EvaluateResponses and EndTrial, with hooks when
 * the response window opens and after the end. LimitedSink keeps one running byte count across
 * Append and Replace, and that count decides when writes start to fail. The sandbox redirects the
 * settings environment and the log folder when built, and releases response locks and the log
 * override when destroyed.
 */
#include "TestEngine.h"

#include "ResponseFileLock.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <unistd.h>

#include "PackageConfig.h"
#include "ScriptBase.h"

namespace enginetest {

// ---------------------------------------------------------------------------

bool LimitedSink::Create(const std::string& path, ResponseSinkError& error) {
    // Creating writes no line, so it neither counts toward the limit nor is stopped by it.
    return ResponseFileSink::Default().Create(path, error);
}

bool LimitedSink::Append(const std::string& path, const std::string& bytes, ResponseSinkError& error) {
    // Room left before the limit. It stays 0 once written reaches or passes the limit, so the
    // subtraction cannot wrap.
    size_t room = m_written < m_limit ? m_limit - m_written : 0;
    if (bytes.size() <= room) {
        // A line that fits is counted only after the real append succeeds.
        if (!ResponseFileSink::Default().Append(path, bytes, error)) return false;
        m_written += bytes.size();
        return true;
    }
    // What fits goes to the file, as a write cut short by a full disk.
    if (room > 0) {
        ResponseSinkError ignored;
        // The partial write's own outcome is dropped, since the call fails below either way. E.g.
        // limit 10, 6 written, an 8-byte line: 4 bytes go in, written becomes 10, and every later
        // append finds room 0.
        ResponseFileSink::Default().Append(path, bytes.substr(0, room), ignored);
        m_written += room;
    }
    ++failures;
    error.number = m_errorNumber;
    error.text = std::string("write: ") + std::strerror(m_errorNumber);
    // Only a refusal with no room left leaves the file as it was; a cut write has already changed
    // it.
    error.fileUnchanged = room == 0;
    return false;
}

bool LimitedSink::Replace(const std::string& path, const std::string& bytes, ResponseSinkError& error) {
    // Replace is measured against the whole limit, not the room left, because its line takes the
    // place of everything written before.
    if (bytes.size() <= m_limit) {
        if (!ResponseFileSink::Default().Replace(path, bytes, error)) return false;
        // The file now holds just this line, so the count restarts at its size.
        m_written = bytes.size();
        return true;
    }
    ++failures;
    error.number = m_errorNumber;
    error.text = std::string("replace: ") + std::strerror(m_errorNumber);
    // Nothing was written, matching a replacement that fails before the earlier file is touched.
    error.fileUnchanged = true;
    return false;
}

// ---------------------------------------------------------------------------

bool TestEngine::Device(const std::string& name, bool base) {
    // The base operation has already run as an argument before the call is recorded. A name in
    // failing turns the result false without skipping that operation.
    calls.push_back(name);
    return base && failing.count(name) == 0;
}

// Recorded only; the base StopDevices is not called.
void TestEngine::StopDevices() { calls.push_back("StopDevices"); }
bool TestEngine::StartViewer() { return Device("StartViewer", EngineBase::StartViewer()); }
bool TestEngine::StartSoundSystem() { return Device("StartSoundSystem", EngineBase::StartSoundSystem()); }
bool TestEngine::StartInput() { return Device("StartInput", EngineBase::StartInput()); }
bool TestEngine::ShowInstructions() { return Device("ShowInstructions", EngineBase::ShowInstructions()); }
bool TestEngine::ResetDevices() { return Device("ResetDevices", EngineBase::ResetDevices()); }
// Recorded with its phase number; no base call.
void TestEngine::StartPhase(int phase) { calls.push_back("StartPhase:" + std::to_string(phase)); }

bool TestEngine::PlayFeedbackSound(const char* path) {
    calls.push_back(std::string("PlayFeedbackSound:") + path);
    // The base result comes first; the failing set is then checked under the bare operation name,
    // not under the recorded string with its argument.
    return EngineBase::PlayFeedbackSound(path) && failing.count("PlayFeedbackSound") == 0;
}

bool TestEngine::ShowFeedbackImage(const char* path) {
    calls.push_back(std::string("ShowFeedbackImage:") + path);
    return EngineBase::ShowFeedbackImage(path) && failing.count("ShowFeedbackImage") == 0;
}

bool TestEngine::ShowFeedbackText(const char* text) {
    calls.push_back(std::string("ShowFeedbackText:") + text);
    return EngineBase::ShowFeedbackText(text) && failing.count("ShowFeedbackText") == 0;
}

bool TestEngine::RunTrial(int index, bool training) {
    // A failed begin does not stop the trial: it is still answered, evaluated and ended, and only
    // the return value reports the failure.
    int begin = BeginTrial(index, training);
    if (onResponseWindow) onResponseWindow(index, training);
    // Answers are looked up by position in the phase's order. A position with no entry leaves the
    // item unanswered, as BeginTrial cleared it.
    const auto& answers = training ? trainingAnswers : testAnswers;
    if (index >= 0 && index < static_cast<int>(answers.size())) {
        SetResponse(answers[static_cast<size_t>(index)].text.c_str(), 0);
        SetReactionTime(answers[static_cast<size_t>(index)].reactionTime);
    }
    // Evaluation follows the answer and the reaction time, and comes before EndTrial.
    SetTrialStatus(EvaluateResponses(training));
    bool ended = EndTrial(training);
    if (onTrialEnd) onTrialEnd(index, training, ended);
    return begin == 0 && ended;
}

bool TestEngine::RunPhase(bool training, bool& ok) {
    // The phase begin returns its trial count; zero or less runs no trial.
    int count = training ? BeginTrainingPhase() : BeginTestPhase();
    for (int j = 0; j < count; ++j) {
        if (!RunTrial(j, training)) {
            ok = false;
            // In verification a failed trial only clears ok and the phase goes on. Otherwise the
            // phase stops and returns false.
            if (!IsVerification()) return false;
        }
    }
    return true;
}

int TestEngine::RunSimulation() {
    // Verification keeps RunPhase from stopping early, so the result comes from ok alone, after
    // both phases.
    SetVerification(true);
    if (!PrepareRun(true)) return 1;
    bool ok = true;
    RunPhase(true, ok);
    RunPhase(false, ok);
    return ok ? 0 : 1;
}

int TestEngine::RunExperiment() {
    SetVerification(false);
    if (!PrepareRun(false)) return 1;
    // Devices start only in a real run; a failure here returns before any phase or message.
    if (!StartDevices()) return 1;
    SetLogVerbose(false);
    bool ok = true;
    // The || skips the test phase once training stops, and a canceled run still ends the
    // experiment.
    if (!RunPhase(true, ok) || !RunPhase(false, ok)) {
        ShowCanceledMessage();
        EndExperiment();
        return 1;
    }
    ShowFinishedMessage();
    EndExperiment();
    return 0;
}

// ---------------------------------------------------------------------------

EngineSandbox::EngineSandbox() {
    namespace fs = std::filesystem;
    stimuli = dir.file("stimuli");
    responses = dir.file("responses");
    scripts = dir.file("scripts");
    // config and log get no member: they are reached through the environment variables and the log
    // override below.
    for (const auto& folder : {stimuli, responses, scripts, dir.file("config"), dir.file("log")}) {
        fs::create_directories(folder);
    }
    // Nothing of the user's own settings or log is read or written.
    ::setenv("XDG_CONFIG_HOME", dir.file("config").c_str(), 1);
    ::setenv("ZANDREL_MACHINE_REGISTRY", dir.file("config/machine.ini").c_str(), 1);
    // The override is set before the log is created, so the log file lands in the sandbox.
    LogExperiment::SetFolderOverride(dir.file("log"));
    m_log = std::make_unique<LogExperiment>();
    m_log->Create("ZandrelExperiment.log", true);
}

EngineSandbox::~EngineSandbox() {
    // The response files of this sandbox are no run's any more.
    ResponseFileLock::ReleaseAll();
    // Cleared because the folder it names belongs to this sandbox only.
    LogExperiment::SetFolderOverride("");
}

std::string EngineSandbox::WriteScript(const std::string& name, const std::string& text) {
    std::string path = scripts + "/" + name;
    testsupport::WriteAll(path, text);
    // The instructions file is named after the script without its last extension: "words.spt"
    // gives "words.txt". A name without a dot keeps the whole name, since rfind gives npos.
    std::string title = name.substr(0, name.rfind('.'));
    testsupport::WriteAll(scripts + "/" + title + ".txt", "Press a key.\r\n");
    return path;
}

void EngineSandbox::Configure(EngineBase& engine, const std::string& scriptPath) {
    PackageConfig& config = engine.GetConfig();
    config.SetSubjectCode("AB12", false);
    config.SetSubjectGroup("1", false);
    config.SetDirStimuli(stimuli.c_str(), false);
    config.SetDirResponse(responses.c_str(), false);
    config.SetAuthoriseResponseOverwriting(0);
    // $DATE_SUBJECT and any other time the engine takes comes from this standing clock.
    engine.SetClock(&clock);
    engine.Init(scriptPath.c_str(), false);
}

std::string EngineSandbox::ResponsePath(EngineBase& engine) { return engine.GetConfig().BuildResponseFileName(); }

void EngineSandbox::RemoveResponseFile(EngineBase& engine) {
    std::error_code ec;
    // The error_code overload makes a missing file no failure and throws nothing.
    std::filesystem::remove(ResponsePath(engine), ec);
}

std::string EngineSandbox::LogText() const { return testsupport::ReadAll(m_log->GetPath()); }

std::string SmallScript(const std::string& responseFormat, const std::string& extraSettings) {
    // Every line ends in CRLF. extraSettings is inserted right after RESPONSE_FORMAT inside group
    // 1, so it must end its own lines. Training runs row 4, whose answer "left right" accepts
    // either key; the test runs rows 1 to 3.
    return "[INFORMATION]\r\n"
           "TITLE=Lexical decision\r\n"
           "PURPOSE=Engine check\r\n"
           "DATE=2021-03-01\r\n"
           "VERSION=2.1\r\n"
           "AUTHOR=Lab\r\n"
           "\r\n"
           "[TRIAL_DATA]\r\n"
           "FIELDS=<WORD><ANSWER>\r\n"
           "TRIAL1=<table><left>\r\n"
           "TRIAL2=<blorf><right>\r\n"
           "TRIAL3=<chair><left>\r\n"
           "TRIAL4=<mouse><left right>\r\n"
           "\r\n"
           "[SETTINGS_GROUP1]\r\n"
           "TITLE=First group\r\n"
           "TRAINING_ORDER=<4>\r\n"
           "TRIAL_ORDER=<1-3>\r\n"
           "INPUT=<left CK_F><right CK_J>\r\n"
           "CORRECT=<#ANSWER>\r\n"
           "RESPONSE_FORMAT=" +
           responseFormat + "\r\n" + extraSettings +
           "\r\n"
           "[TRIAL_EVENTS]\r\n"
           "X10=DISPLAY_TEXT<#WORD>\r\n"
           "X20=GET_INPUT<DELAY 2000>\r\n";
}

}  // namespace enginetest
