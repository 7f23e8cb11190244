#include "EngineBase.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <filesystem>
#include <utility>

#include "AsciiCase.h"
#include "Clock.h"
#include "DataListOrder.h"
#include "EngineClock.h"
#include "FileReplace.h"
#include "Events.h"
#include "LibPath.h"
#include "LibResourceString.h"
#include "LogExperiment.h"
#include "Numbers.h"
#include "Prompt.h"
#include "Random.h"
#include "ResponseFileEnd.h"
#include "ResponseFileLock.h"
#include "ResponseFileSink.h"
#include "ResponseLine.h"
#include "ScriptBase.h"
#include "ScriptKeyFeedback.h"
#include "ScriptZandrel.h"

namespace {

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    size_t pos = 0;
    while ((pos = text.find(from, pos)) != std::string::npos) {
        text.replace(pos, from.size(), to);
        pos += to.size();
    }
}

// A path made of a folder and the name and extension of a file name; a folder
// written in the name is dropped.
std::string FileInFolder(const std::string& folder, const std::string& name) {
    LibPath item(name.c_str());
    LibPath path;
    path.SetDirectory(folder.c_str());
    path.SetFileName(item.GetFileName().c_str());
    return path.GetFullPath();
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction

EngineBase::EngineBase() : m_script(std::make_unique<ScriptZandrel>()) { Construct(); }

EngineBase::EngineBase(std::unique_ptr<ScriptBase> script) : m_script(std::move(script)) {
    if (!m_script) m_script = std::make_unique<ScriptZandrel>();
    Construct();
}

void EngineBase::Construct() {
    Clear();
    m_verification = false;
    m_strings = LibResourceString::GetInstance();
    m_log = LogExperiment::GetInstance();
    m_sink = &ResponseFileSink::Default();
    m_clock = &EngineClock::System();
}

EngineBase::~EngineBase() = default;

void EngineBase::Clear() {
    m_trialRow = -1;
    m_log = nullptr;
    m_strings = nullptr;
    m_verification = true;
    m_scriptPath.clear();
    m_subjectGroup = -1;
    m_trialStatus = 0;
    m_feedbackFlags = 0;
    m_reactionTime = 0;
}

void EngineBase::SetResponseSink(ResponseSink* sink) { m_sink = sink ? sink : &ResponseFileSink::Default(); }

void EngineBase::SetClock(EngineClock* clock) { m_clock = clock ? clock : &EngineClock::System(); }

std::string EngineBase::Text(const char* key) const {
    if (!m_strings) return std::string("@") + key + "@";
    return m_strings->GetString(key);
}

std::string EngineBase::SystemReason(int number) const {
    if (number == 0) return std::string();
    const char* key = nullptr;
    switch (number) {
        case ENOSPC:
            key = "IDS_DISK_FULL";
            break;
        case EDQUOT:
            key = "IDS_DISK_QUOTA_EXCEEDED";
            break;
        case EROFS:
            key = "IDS_READ_ONLY_FILE_SYSTEM";
            break;
        default:
            break;
    }
    if (key) {
        // A language file without the text gives "@KEY@": the system's text
        // says more then.
        std::string text = Text(key);
        if (text != std::string("@") + key + "@") return text;
    }
    char buffer[256];
    // The GNU strerror_r: the text may be the buffer or a static string.
    return strerror_r(number, buffer, sizeof buffer);
}

std::string EngineBase::FailureReason(const ResponseSinkError& error) const {
    if (!error.notRegularFile.empty()) return Text("IDS_RESPONSE_FILE_NOT_REGULAR");
    return SystemReason(error.number);
}

void EngineBase::Init(const char* scriptPath, bool logHeader) {
    StopDevices();
    m_scriptPath = scriptPath ? scriptPath : "";
    if (logHeader) {
        // The full path: the log is read later, away from the folder the
        // runner was started in.
        std::error_code ec;
        std::string shown = std::filesystem::absolute(m_scriptPath, ec).lexically_normal().string();
        if (ec || m_scriptPath.empty()) shown = m_scriptPath;
        Log("\n#####################\n# %s : %s\n# %s : %s\n# %s\n#####################\n", Text("IDS_SCRIPT").c_str(),
            shown.c_str(), Text("IDS_SUBJECT").c_str(), m_config.GetSubjectCode().c_str(),
            LongDateText(m_clock->LocalNow()).c_str());
    }
    m_config.SetScriptFile(m_scriptPath.c_str());
}

void EngineBase::SetLogVerbose(bool verbose) {
    if (m_log) m_log->SetVerbose(verbose);
}

// ---------------------------------------------------------------------------
// Messages

void EngineBase::LogText(const std::string& text) {
    if (!m_log) return;
    if (text.size() > static_cast<size_t>(MAX_LOG_MESSAGE)) {
        m_log->Write("%s", text.substr(0, MAX_LOG_MESSAGE).c_str());
    } else {
        m_log->Write("%s", text.c_str());
    }
}

void EngineBase::Log(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = platform::FormatV(MAX_LOG_MESSAGE, format, args);
    va_end(args);
    LogText(text);
}

void EngineBase::ReportError(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = platform::FormatV(MAX_BOX_MESSAGE, format, args);
    va_end(args);
    if (!m_verification) {
        ShowPrompt("", text, platform::PromptButtons::Ok, platform::PromptIcon::Error);
    }
    LogText(text);
}

int EngineBase::ShowPrompt(const std::string& caption, const std::string& text, platform::PromptButtons buttons,
                           platform::PromptIcon icon) {
    const int answer = platform::GetPrompt().Show(caption, text, buttons, icon);
    m_boxClosedNs = platform::GetClock().NowNs();
    return answer;
}

void EngineBase::ShowError(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = platform::FormatV(MAX_BOX_MESSAGE, format, args);
    va_end(args);
    ShowPrompt("", text, platform::PromptButtons::Ok, platform::PromptIcon::Error);
    LogText(text);
}

void EngineBase::ShowCancelError(const char* text) {
    if (!m_log) return;
    LogExperiment::ShowError(Text("IDS_EXPERIMENT_CANCELED").c_str(), "%s", text ? text : "");
}

void EngineBase::DiscardCreatedResponseFile() {
    // A run stopped before it prepared anything (Escape or a signal between
    // the two passes) knows from its verification all the same.
    if (!m_verification && m_createdEvent && m_createdEvent->IsSet()) m_responseFileCreated = true;
    if (!m_responseFileCreated || m_lineAppended) return;
    m_responseFileCreated = false;
    if (m_createdEvent) m_createdEvent->Reset();
    responsefileend::Settled();
    std::string path = ResponsePath();
    ResponseSinkError error;
    if (!m_sink->Remove(path, error))
        Log("!! %s '%s' : %s !!", Text("IDS_CANNOT_WRITE_FILE").c_str(), path.c_str(), error.text.c_str());
}

void EngineBase::ShowCancelErrorWithReason(const char* text) {
    if (!m_log) return;
    // The first error line of the pass, without its marks.
    std::string reason = m_log->GetFirstError();
    size_t from = reason.find_first_not_of("! ");
    reason = from == std::string::npos ? std::string() : reason.substr(from);
    size_t to = reason.find_last_not_of("! ");
    reason = to == std::string::npos ? std::string() : reason.substr(0, to + 1);
    std::string message = text ? text : "";
    if (!reason.empty()) message.append("\n").append(reason);
    message.append("\n").append(Text("IDS_LOG_FILE")).append(" : ").append(m_log->GetPath());
    ShowCancelError(message.c_str());
}

int EngineBase::AskYesNo(const char* caption, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = platform::FormatV(MAX_BOX_MESSAGE, format, args);
    va_end(args);
    if (!m_log) return 0;
    // No is the default: Return, or the Space bar of a subject tapping to
    // start, must never replace what a question guards (a subject's earlier
    // response file).
    return ShowPrompt(caption ? caption : "", text, platform::PromptButtons::YesNoDefaultNo,
                      platform::PromptIcon::Question);
}

void EngineBase::OfferHelp(int topic) {
    int answer =
        ShowPrompt("", Text("IDS_DO_YOU_WANT_HELP"), platform::PromptButtons::YesNo, platform::PromptIcon::Question);
    if (answer == platform::IDYES) m_config.OpenHelp(topic, /*waitForOpener=*/true);
}

// On the run's worker thread, which ends soon after: the viewer's failure is
// waited for, so that its box comes before the runner closes.
bool EngineBase::ShowLog() { return m_log ? m_log->ShowLog(/*waitForViewer=*/true) : false; }

// ---------------------------------------------------------------------------
// The pass

bool EngineBase::PrepareRun(bool verification) {
    SetLogVerbose(verification);
    if (m_log) m_log->ForgetErrors();
    // The run knows from its verification whether this start created the
    // file; the verification finds out below.
    m_responseFileCreated = !verification && m_createdEvent && m_createdEvent->IsSet();
    m_lineAppended = false;
    if (!CheckConfiguration(verification)) {
        // An existing response file has had its one box already (the question,
        // or what to do instead): a second one would say less.
        if (!m_existingFileShown) ShowCancelErrorWithReason(Text("IDS_CONFIG_ERROR").c_str());
        return false;
    }
    const bool fileIsNew = m_config.IsResponseFileNew();
    // A file of this start's own verification holds nothing to keep; any
    // other one is the subject's earlier data, kept until the first line.
    m_replaceOnFirstLine = !fileIsNew && !m_responseFileCreated;
    m_subjectGroup = platform::AtoI(m_config.GetSubjectGroup().c_str());
    // Not the second of the start: the generator's first number, and with
    // it the last trial of a random order, would stay the same for many
    // minutes of starts.
    platform::SRand(m_seed ? *m_seed : platform::FreshSeed());
    Log("\n===== %s ======\n", Text("IDS_CHECKING_SCRIPT").c_str());
    if (!m_script->Open(m_scriptPath.c_str(), m_subjectGroup, false)) {
        ShowCancelErrorWithReason(Text("IDS_SYNTAX_ERROR").c_str());
        OfferHelp(PackageConfig::HELP_SCRIPTBASE);
        return false;
    }
    m_feedbackFlags = m_script->GetFeedbackFlags();
    if (OpenResponseFile()) {
        Log("%s", Text("IDS_OPEN_RESPONSE").c_str());
        if (verification) {
            m_responseFileCreated = fileIsNew;
            if (fileIsNew) responsefileend::Created(ResponsePath());
            if (m_createdEvent) {
                if (fileIsNew)
                    m_createdEvent->Set();
                else
                    m_createdEvent->Reset();
            }
        }
    } else {
        std::string text = Text("IDS_CANNOT_OPEN_RESPONSE");
        Log("!! %s !!", text.c_str());
        if (!m_createFailure.empty()) text.append("\n").append(m_createFailure);
        ShowCancelError(text.c_str());
        return false;
    }
    m_items.assign(static_cast<size_t>(std::max(0, GetScriptResponseItemCount())), RESPONSE_ITEM{});
    m_responseFileFailed = false;
    if (m_verification) m_lineWritten = false;
    return true;
}

bool EngineBase::DeviceStep(bool ok, const char* doneKey, const char* failKey) {
    if (ok) {
        m_deviceAdvice.clear();
        Log("%s : %s", Text(doneKey).c_str(), Text("IDS_DONE").c_str());
        return true;
    }
    std::string text = Text(failKey);
    Log("!! %s !!", text.c_str());
    // The way on, where the device said it: the box is all a lab started
    // from a launcher sees.
    const std::string advice = std::exchange(m_deviceAdvice, std::string());
    if (!advice.empty()) {
        Log("%s", advice.c_str());
        text.append("\n").append(advice);
    }
    // Where the log is: the viewer that should show it after the run may
    // fail too (a desktop without a text viewer), or say so only after the
    // runner has gone.
    if (m_log) text.append("\n").append(Text("IDS_LOG_FILE")).append(" : ").append(m_log->GetPath());
    ShowCancelError(text.c_str());
    return false;
}

bool EngineBase::StartDevices() {
    SetLogVerbose(true);
    Log("\n------ %s ------\n", Text("IDS_RUNNING_EXPERIMENT").c_str());
    bool result = true;
    // Every step is attempted, so the log shows the state of every device.
    result = DeviceStep(OpenResponseFile(), "IDS_OPEN_RESPONSE", "IDS_CANNOT_OPEN_RESPONSE") && result;
    result = DeviceStep(StartViewer(), "IDS_START_VIEWER", "IDS_CANNOT_START_VIEWER") && result;
    result = DeviceStep(StartSoundSystem(), "IDS_START_SOUND_SYSTEM", "IDS_CANNOT_START_SOUND_SYSTEM") && result;
    result = DeviceStep(StartInput(), "IDS_START_INPUT", "IDS_CANNOT_START_INPUT") && result;
    result = DeviceStep(ShowInstructions(), "IDS_SHOW_INSTRUCTIONS", "IDS_CANNOT_SHOW_INSTRUCTIONS") && result;
    result = DeviceStep(ResetDevices(), "IDS_RESET_DEVICES", "IDS_RESET_DEVICES") && result;
    return result;
}

int EngineBase::BeginTrainingPhase() {
    SetLogVerbose(true);
    int count = m_script->GetTrainingCount();
    Log("\n------- %s -------", Text("IDS_TRAINING_PHASE").c_str());
    if (count > 0 && !m_verification) StartPhase(1);
    return count;
}

int EngineBase::BeginTestPhase() {
    SetLogVerbose(true);
    int count = m_script->GetTrialCount();
    Log("\n------- %s -------", Text("IDS_TEST_PHASE").c_str());
    if (count > 0 && !m_verification) StartPhase(2);
    return count;
}

int EngineBase::BeginTrial(int index, bool training) {
    m_trialRow = m_script->GetTrialNumber(index, training) - 1;
    if (m_trialRow < 0) {
        m_trialRow = -1;
        std::string text = Text("IDS_UNKNOWN_TRIAL");
        Log("%d) %s", index + 1, text.c_str());
        if (m_log) LogExperiment::ShowError(Text("IDS_SYNTAX_ERROR").c_str(), "%s : %d", text.c_str(), index + 1);
        return -1;
    }
    Log("%d) TRIAL n\xB0%d", index + 1, m_trialRow + 1);
    for (RESPONSE_ITEM& item : m_items) {
        std::memset(item.response, 0, sizeof(item.response));
        item.status = RESPONSE_NONE;
    }
    m_reactionTime = 0;
    return 0;
}

bool EngineBase::EndTrial(bool training) {
    if (m_trialRow < 0) return false;
    bool result = true;
    if (m_trialStatus < RESPONSE_NOT_EXPECTED && m_feedbackFlags != 0) {
        if (!GiveFeedback()) result = false;
    }
    if (!training) {
        if (!WriteResponseLine()) result = false;
    }
    return result;
}

std::string EngineBase::ShowCanceledMessage() {
    std::string text = Text("IDS_EXPERIMENT_CANCELED");
    Log("%s", text.c_str());
    return text;
}

std::string EngineBase::ShowFinishedMessage() { return Text("IDS_EXPERIMENT_FINISHED"); }

void EngineBase::EndExperiment() {
    Log("\n===== %s ======", Text("IDS_EXPERIMENT_FINISHED").c_str());
    StopDevices();
}

void EngineBase::StopDevices() {}
bool EngineBase::StartViewer() { return true; }
bool EngineBase::StartSoundSystem() { return true; }
bool EngineBase::StartInput() { return true; }
bool EngineBase::ShowInstructions() { return !FindInstructionsFile().empty(); }
bool EngineBase::ResetDevices() { return true; }
void EngineBase::StartPhase(int) {}
bool EngineBase::PlayFeedbackSound(const char* path) { return path && *path; }
bool EngineBase::ShowFeedbackImage(const char* path) { return path && *path; }
bool EngineBase::ShowFeedbackText(const char* text) { return text && *text; }

// ---------------------------------------------------------------------------
// Commands of the script

ScriptSectionCommands* EngineBase::SelectEventSection() {
    m_commandSection = m_script->GetEventSection();
    return m_commandSection;
}

ScriptSectionCommands* EngineBase::SelectExtraSection(const char* name) {
    m_script->ReadCommandSection(name);
    m_commandSection = m_script->GetExtraSection();
    return m_commandSection;
}

std::string EngineBase::GetCommandText(int index) {
    if (!m_commandSection) return std::string();
    ScriptKeyBase key;
    if (!m_commandSection->GetCommand(key, index)) return std::string();
    return key.GetValue();
}

// ---------------------------------------------------------------------------
// Files

std::string EngineBase::FindInstructionsFile() {
    std::string name = m_script->GetInstructionFile();
    LibPath script(m_config.GetScriptFile().c_str());
    std::string path = FileInFolder(script.GetDirectory(), name);
    if (LibPath(path.c_str()).Access(4)) return path;
    path = FileInFolder(m_config.GetDirStimuli(), name);
    if (LibPath(path.c_str()).Access(4)) return path;
    Log("!! %s '%s' !!", Text("IDS_CANNOT_SHOW_INSTRUCTIONS").c_str(), path.c_str());
    return std::string();
}

std::string EngineBase::FindFinalMessageFile() {
    std::string name = m_script->GetFinalMessageFile();
    if (name.empty()) return std::string();
    LibPath script(m_config.GetScriptFile().c_str());
    std::string path = FileInFolder(script.GetDirectory(), name);
    if (LibPath(path.c_str()).Access(4)) return path;
    path = FileInFolder(m_config.GetDirStimuli(), name);
    if (LibPath(path.c_str()).Access(4)) return path;
    Log("!! %s '%s' !!", Text("IDS_CANNOT_SHOW_FINAL_MESSAGE").c_str(), path.c_str());
    return std::string();
}

// ---------------------------------------------------------------------------
// Answers, evaluation and feedback

std::string EngineBase::GetCorrectResponse(int row, int item) { return m_script->GetCorrectResponse(row, item); }

int EngineBase::GetScriptResponseItemCount() { return m_script->GetResponseItemCount(); }

const RESPONSE_ITEM* EngineBase::GetResponseItem(int item) const {
    if (item < 0 || item >= static_cast<int>(m_items.size())) return nullptr;
    return &m_items[static_cast<size_t>(item)];
}

bool EngineBase::SetResponse(const char* text, int item) {
    if (item < 0 || item >= static_cast<int>(m_items.size())) return false;
    RESPONSE_ITEM& record = m_items[static_cast<size_t>(item)];
    std::memset(record.response, 0, sizeof(record.response));
    if (text) {
        size_t length = std::min(std::strlen(text), static_cast<size_t>(RESPONSE_MAX_LENGTH));
        std::memcpy(record.response, text, length);
    }
    return true;
}

std::string EngineBase::GetResponse(int item) const {
    const RESPONSE_ITEM* record = GetResponseItem(item);
    return record ? std::string(record->response) : std::string();
}

int EngineBase::CompareResponse(const std::string& answer, const std::string& expected) {
    if (expected.empty()) return RESPONSE_NOT_EXPECTED;
    if (answer.empty()) return RESPONSE_NONE;
    if (answer == expected) return RESPONSE_CORRECT;
    // Words cut at every single blank: two blanks in a row make an empty word,
    // which never matches since the answer is not empty.
    std::string words = expected + " ";
    size_t start = 0;
    for (size_t blank = words.find(' '); blank != std::string::npos; blank = words.find(' ', start)) {
        if (words.compare(start, blank - start, answer) == 0 && blank - start == answer.size()) {
            return RESPONSE_CORRECT;
        }
        start = blank + 1;
    }
    return RESPONSE_WRONG;
}

bool EngineBase::IsResponseItemActive(int) { return true; }

int EngineBase::EvaluateResponseItem(int item) {
    return CompareResponse(GetResponse(item), GetCorrectResponse(m_trialRow, item));
}

int EngineBase::EvaluateResponses(bool training) {
    bool unanswered = false;
    for (int i = 0; i < static_cast<int>(m_items.size()); ++i) {
        if (!IsResponseItemActive(i)) continue;
        RESPONSE_ITEM& record = m_items[static_cast<size_t>(i)];
        record.status = EvaluateResponseItem(i);
        if (!training && (record.status == RESPONSE_CORRECT || record.status == RESPONSE_WRONG)) {
            ++record.evaluated;
            if (record.status == RESPONSE_CORRECT) ++record.correct;
        }
        if (record.status == RESPONSE_NONE) unanswered = true;
    }
    if (m_items.size() == 1) {
        return IsResponseItemActive(0) ? m_items[0].status : RESPONSE_NOT_EXPECTED;
    }
    return unanswered ? RESPONSE_NONE : RESPONSE_NOT_EXPECTED;
}

int EngineBase::ResetScores() {
    for (RESPONSE_ITEM& record : m_items) {
        record.evaluated = 0;
        record.correct = 0;
    }
    return static_cast<int>(m_items.size());
}

bool EngineBase::GiveFeedback() {
    if (m_trialStatus == RESPONSE_NOT_EXPECTED || m_feedbackFlags == 0) return false;
    std::vector<int> lists;
    if (m_verification) {
        lists = {LIST_POSITIVE, LIST_NEGATIVE, LIST_NO_RESPONSE};
    } else if (m_trialStatus == RESPONSE_CORRECT) {
        lists = {LIST_POSITIVE};
    } else if (m_trialStatus == RESPONSE_WRONG) {
        lists = {LIST_NEGATIVE};
    } else {
        lists = {LIST_NO_RESPONSE};
    }
    int row = std::max(m_trialRow, 0);
    bool result = true;
    std::string stimuli = m_config.GetDirStimuli();
    for (int list : lists) {
        std::string sound, image, text;
        if (m_feedbackFlags & FEEDBACK_SOUND) {
            int count = m_script->GetSoundFeedbackCount(list);
            if (count > 0) {
                std::string item = m_script->GetSoundFeedback(list, row % count, m_trialRow);
                if (!item.empty()) sound = FileInFolder(stimuli, item);
            }
        }
        if (m_feedbackFlags & FEEDBACK_DISPLAY) {
            int count = m_script->GetDisplayFeedbackCount(list);
            if (count > 0) {
                std::string item = m_script->GetDisplayFeedback(list, row % count, m_trialRow);
                if (!item.empty()) image = FileInFolder(stimuli, item);
            }
        }
        if (m_feedbackFlags & FEEDBACK_TEXT) {
            int count = m_script->GetTextFeedbackCount(list);
            if (count > 0) text = m_script->GetTextFeedback(list, row % count, m_trialRow);
        }
        if (!sound.empty() && !PlayFeedbackSound(sound.c_str())) result = false;
        if (!image.empty() && !ShowFeedbackImage(image.c_str())) result = false;
        if (!text.empty() && !ShowFeedbackText(text.c_str())) result = false;
    }
    return result;
}

// ---------------------------------------------------------------------------
// The response file

std::string EngineBase::ResponsePath() { return m_config.GetResponseFileName(); }

bool EngineBase::CheckConfiguration(bool askOverwrite) {
    m_existingFileShown = false;
    int code = m_config.CheckSettings();
    if (code != 0) {
        Log("!! %s : %s", Text("IDS_CONFIG_ERROR").c_str(), m_config.GetCheckMessage(code));
        return false;
    }
    Log("%s", Text("IDS_CONFIG_OK").c_str());
    std::string path = ResponsePath();
    // Looked at, never opened: a pipe's open would wait for a reader.
    const platform::SaveTarget kind = platform::SaveTargetAt(path);
    if (!platform::MayReplace(kind)) {
        const std::string text = Text("IDS_RESPONSE_FILE_NOT_REGULAR") + " : '" + path + "'";
        Log("!! %s (%s) !!", text.c_str(), platform::SaveTargetName(kind));
        ShowPrompt("", text, platform::PromptButtons::Ok, platform::PromptIcon::Error);
        m_existingFileShown = true;
        return false;
    }
    if (!TakeResponseFileLock(path)) return false;
    if (m_config.IsResponseFileNew()) {
        Log("%s : %s", Text("IDS_NO_RESPONSE_FILE").c_str(), path.c_str());
        return true;
    }
    if (!askOverwrite) return true;
    // A file with nothing in it is no subject's data (a run killed before
    // its first line leaves one): replaced without a question, and said.
    struct stat existing {};
    if (::stat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode) && existing.st_size == 0) {
        Log("%s : '%s'", Text("IDS_RESPONSE_FILE_EMPTY_REPLACED").c_str(), path.c_str());
        return true;
    }
    std::string available = Text("IDS_RESPONSE_FILE_AVAILABLE");
    Log("!! %s : '%s' !!", available.c_str(), path.c_str());
    int answer = platform::IDNO;
    if (m_config.GetAuthoriseResponseOverwriting() != 0) {
        answer = AskYesNo(Text("IDS_WARNING").c_str(), "%s. %s : '%s' ?", available.c_str(),
                          Text("IDS_DO_YOU_WANT_TO_REPLACE").c_str(), path.c_str());
    } else {
        // The experimenter at the runner needs the way on, not only the
        // refusal: the setting that lets the runner replace the file, or
        // another subject code. Not cut as other boxes are: a long path must
        // not push the way on out of it.
        const std::string text = available + " : '" + path + "'\n" + Text("IDS_RESPONSE_FILE_TO_REPLACE") + " \"" +
                                 Text("IDS_CAN_OVERWRITE_RESPONSES") + "\"\n" + Text("IDS_RESPONSE_FILE_TO_KEEP");
        ShowPrompt("", text, platform::PromptButtons::Ok, platform::PromptIcon::Error);
        LogText(text);
    }
    m_existingFileShown = true;
    if (answer == platform::IDYES) {
        Log("%s", Text("IDS_RESPONSE_FILE_REPLACED").c_str());
        return true;
    }
    Log("!! %s !!", Text("IDS_EXPERIMENT_CANCELED").c_str());
    return false;
}

bool EngineBase::TakeResponseFileLock(const std::string& path) {
    const ResponseFileLock::Result lock = ResponseFileLock::Take(path);
    switch (lock.outcome) {
        case ResponseFileLock::Outcome::Held:
            return true;
        case ResponseFileLock::Outcome::NotLocked: {
            // The one case that goes on without the guard: the file system
            // cannot lock. The lab learns it before the subject starts, once
            // per start, and may stop the run here.
            if (lock.toldBefore) return true;
            const std::string text = Text("IDS_RESPONSE_FILE_NOT_LOCKED") + " : '" + lock.lockPath + "'";
            Log("!! %s (%s) !!", text.c_str(), std::strerror(lock.error));
            ShowPrompt("", text, platform::PromptButtons::Ok, platform::PromptIcon::Warning);
            return true;
        }
        case ResponseFileLock::Outcome::Refused: {
            // Nothing is asked and nothing touched: whatever lies there is
            // named, so that the lab can take it away (or see who put it).
            std::string text = Text("IDS_RESPONSE_FILE_LOCK_REFUSED") + " : '" + lock.lockPath + "'\n" +
                               Text(ResponseFileLock::FoundKey(lock));
            if (lock.error != 0) text.append(" (").append(std::strerror(lock.error)).append(")");
            LogText("!! " + text + " !!");
            ShowPrompt("", text, platform::PromptButtons::Ok, platform::PromptIcon::Error);
            m_existingFileShown = true;
            return false;
        }
        case ResponseFileLock::Outcome::Busy:
            break;
    }
    // Nothing is asked and nothing touched: the other run's lines are the
    // subject's, and the experimenter must learn that a run is writing them
    // now, not only that the file exists.
    const std::string text = Text("IDS_RESPONSE_FILE_IN_USE") + " : '" + path + "'";
    Log("!! %s !!", text.c_str());
    ShowPrompt("", text, platform::PromptButtons::Ok, platform::PromptIcon::Error);
    m_existingFileShown = true;
    return false;
}

bool EngineBase::OpenResponseFile() {
    std::string path = ResponsePath();
    ResponseSinkError error;
    m_createFailure.clear();
    if (!m_sink->Create(path, error)) {
        Log("!! %s '%s' !!", Text("IDS_CANNOT_WRITE_FILE").c_str(), path.c_str());
        if (!error.text.empty()) Log("!! %s !!", error.text.c_str());
        m_createFailure = FailureReason(error);
        return false;
    }
    return true;
}

bool EngineBase::WriteResponseLine() {
    // The simulation checks the line of every test trial but shows only the
    // first one in the log, and puts none in the file: simulated answers are
    // not the subject's data.
    bool showLine = false;
    if (m_verification) {
        showLine = !m_lineWritten;
        m_lineWritten = true;
    }
    bool result = true;
    ResponseLine line;
    int count = m_script->GetResponseFieldCount();
    for (int i = 0; i < count; ++i) {
        std::string field = m_script->GetResponseField(i, m_trialRow);
        if (field.find('$') != std::string::npos) field = ExpandResponseVariable(field.c_str());
        if (field.empty() || field[0] == '$' || field[0] == '#') {
            std::string raw = m_script->GetResponseFieldRaw(i);
            std::string message = platform::FormatC("!! %s : %s ; %s %d <%s> !!", Text("IDS_SYNTAX_ERROR").c_str(),
                                                    Text("IDS_RESPONSE_FORMAT").c_str(),
                                                    Text("IDS_FIELD_NUMBER").c_str(), i + 1, raw.c_str());
            if (m_verification) {
                Log("%s", message.c_str());
            } else {
                ShowError("%s", message.c_str());
            }
            result = false;
        }
        line.AddField(field);
    }
    if (m_verification) {
        if (showLine) Log("\t%s : %s", Text("IDS_RESPONSE_FORMAT").c_str(), line.GetFields().c_str());
        return result;
    }
    std::string path = ResponsePath();
    ResponseSinkError error;
    const bool written = m_replaceOnFirstLine ? m_sink->Replace(path, line.GetLine(), error)
                                              : m_sink->Append(path, line.GetLine(), error);
    if (written || !error.fileUnchanged) {
        if (!m_lineAppended) responsefileend::Settled();
        m_lineAppended = true;
        m_replaceOnFirstLine = false;
    }
    if (!written) {
        std::string message = platform::FormatC("%s '%s'", Text("IDS_CANNOT_WRITE_FILE").c_str(), path.c_str());
        Log("!! %s !!", message.c_str());
        if (!error.text.empty()) Log("!! %s !!", error.text.c_str());
        // The subject's data are no longer being kept: say so now, the run
        // ends on this trial. The reason goes in the box too: a full disk
        // or a read-only folder is mended before the subject starts again.
        const std::string reason = FailureReason(error);
        if (!reason.empty()) message.append("\n").append(reason);
        if (!m_responseFileFailed) ShowCancelError(message.c_str());
        m_responseFileFailed = true;
        result = false;
    }
    return result;
}

// ---------------------------------------------------------------------------
// "$" variables

std::string EngineBase::FormatScore(unsigned int correct, unsigned int evaluated) {
    if (evaluated == 0) return "na";
    float ratio = static_cast<float>(static_cast<double>(correct) * 100.0 / static_cast<double>(evaluated));
    int score = static_cast<int>(ratio + 0.5);
    return platform::FormatC("%d %%", score);
}

bool EngineBase::ExpandIndexed(const std::string& key, const char* name, std::string& value) {
    std::string variable(name);
    size_t n = 0;
    if (key != variable) {
        if (key.find(variable) == std::string::npos) return false;
        // The index is the key's last (key length - name length) characters:
        // what follows the name when the key begins with it.
        std::string index = key.substr(variable.size());
        int number = platform::AtoI(index.c_str());
        if (number <= 0 || number >= static_cast<int>(m_items.size())) return false;
        n = static_cast<size_t>(number);
    } else if (m_items.empty()) {
        return false;
    }
    const RESPONSE_ITEM& item = m_items[n];
    if (variable == "$RESPONSE") {
        value = item.response[0] ? std::string(item.response) : std::string("xxx");
    } else if (variable == "$CORRECT") {
        value = GetCorrectResponse(m_trialRow, static_cast<int>(n));
    } else if (variable == "$RESP_STATUS") {
        switch (item.status) {
            case RESPONSE_CORRECT:
                value = "ok";
                break;
            case RESPONSE_WRONG:
                value = "err";
                break;
            case RESPONSE_NONE:
                value = "xxx";
                break;
            case RESPONSE_NOT_EXPECTED:
                value = "na";
                break;
            default:
                return false;
        }
    } else if (variable == "$RESP_ITEM_SCORE") {
        value = FormatScore(item.correct, item.evaluated);
    } else {
        return false;
    }
    return true;
}

std::string EngineBase::ExpandBlockScore(const std::string& key) {
    static const std::string kName = "$RESP_BLOC_SCORE";
    std::vector<int> block;
    if (key == kName) {
        block.push_back(0);
    } else {
        std::string list = key.substr(key.find(kName) + kName.size());
        DataListOrder order;
        int count = static_cast<int>(m_items.size());
        if (!order.Set(list.c_str(), count) || order.GetCount() == 0) return std::string();
        for (int i = 0; i < order.GetCount(); ++i) {
            // The list reader accepts the item count itself, which names no
            // item: such a number is left out of the block.
            int n = order.GetAt(i);
            if (n >= 0 && n < count) block.push_back(n);
        }
    }
    unsigned int evaluated = 0;
    unsigned int correct = 0;
    for (int n : block) {
        if (n >= static_cast<int>(m_items.size())) continue;
        int status = m_items[static_cast<size_t>(n)].status;
        if (status == RESPONSE_CORRECT || status == RESPONSE_WRONG) ++evaluated;
        if (status == RESPONSE_CORRECT) ++correct;
    }
    return FormatScore(correct, evaluated);
}

std::string EngineBase::ExpandResponseVariable(const char* fieldText) {
    std::string field = fieldText ? fieldText : "";
    std::string key = platform::ToUpperAscii(field);
    ReplaceAll(key, "$ERROR", "$RESP_STATUS");

    ScriptSectionInformation* information = m_script->GetInformation();
    if (key == "$FILESCRIPT") return LibPath(m_scriptPath.c_str()).GetFileTitle();
    if (key == "$TITLE") return information->GetTitle();
    if (key == "$PURPOSE") return information->GetPurpose();
    if (key == "$DATE_SCRIPT") return information->GetDate();
    if (key == "$VERSION") return information->GetVersion();
    if (key == "$DATE_SUBJECT") {
        ENGINE_TIME t = m_clock->LocalNow();
        return platform::FormatC("%d-%d-%d ; %d:%d:%d", t.year, t.month, t.day, t.hour, t.minute, t.second);
    }
    if (key == "$SUBJECT") return m_config.GetSubjectCode();
    if (key == "$GROUP") return platform::FormatC("%d", m_subjectGroup);
    if (key == "$TITLE_GROUP") return m_script->GetCurrentSettings()->GetTitle();
    if (key == "$TRIAL") return platform::FormatC("%d", m_trialRow + 1);
    if (key == "$RTIME") {
        if (m_reactionTime == 0) return "n.a.";
        return platform::FormatC("%d", static_cast<int>(m_reactionTime));
    }
    std::string value;
    for (const char* name : {"$RESPONSE", "$CORRECT", "$RESP_STATUS", "$RESP_ITEM_SCORE"}) {
        if (ExpandIndexed(key, name, value)) return value;
    }
    if (key.find("$RESP_BLOC_SCORE") != std::string::npos) {
        value = ExpandBlockScore(key);
        if (!value.empty()) return value;
    }
    return field;
}
