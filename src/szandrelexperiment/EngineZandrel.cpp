#include "EngineZandrel.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <utility>

#include "AsciiCase.h"
#include "Clock.h"
#include "EngineClock.h"
#include "Events.h"
#include "ExpeCommands.h"
#include "IniFile.h"
#include "Numbers.h"
#include "RunnerWindow.h"
#include "ScriptBase.h"
#include "Thread.h"

namespace {

using Clock = std::chrono::steady_clock;

// The result of WaitResponse when Escape was among the keys.
constexpr int RESPONSE_ESCAPE = -9999;

// The longest slice of a response window, and how long a key wait or the end
// of a sound blocks before it looks at the stop event again.
constexpr int RESPONSE_SLICE = 1000;
constexpr std::uint32_t KEY_WAIT_SLICE = 20;

// Fixed waits of the screens (milliseconds).
constexpr int PHASE_TITLE_WAIT = 1000;
constexpr int CANCEL_WAIT = 1000;
constexpr int FINAL_WAIT = 3000;
constexpr int INSTRUCTIONS_FAILED_WAIT = 500;
constexpr int TRIAL_BLANK = 1000;
constexpr int MIN_PAUSE = 500;

// The longest WAIT a script may ask for: a negative or absurd value must not
// hang the run.
constexpr int MAX_WAIT = 3600 * 1000;

// The engine's own waits (the blank before a trial, the pause after it, the
// phase title, the closing screens) run on the platform clock, which a test
// replaces to check a whole run's logic in no time. What the subject's
// stimuli and answers take (WAIT, the response window, a sound playing) runs
// on the stimulus clock of the devices: real time, unless a test hands the
// fake clock its fake devices stamp on.
//
// The blank, WAIT and the pause between trials end where they should: a
// sleep to shortly before the end and a short spin (platform clock's precise
// sleep), so that the scheduler's wake-up, a millisecond or more on a busy
// machine or without real-time priority, stays out of them.
void PauseMs(long long ms) {
    if (ms <= 0) return;
    platform::Clock& clock = platform::GetClock();
    clock.SleepUntilPreciseNs(clock.NowNs() + ms * 1'000'000);
}

// The script's 0xRRGGBB as a colour word 0x00BBGGRR.
COLORREF ColourOfScript(int value) {
    unsigned v = static_cast<unsigned>(value);
    return ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF);
}

// A device the run cannot do without is missing: besides the box and the
// log, one line for whoever started the runner from a terminal or a script.
void SayMissingDevice(const char* what, const char* advice) {
    std::fprintf(stderr, "SZandrelExperiment: %s. %s\n", what, advice);
}

// A stimulus window without a screen would wait for keys that never come:
// the demo runs the runner under Xvfb and plays them.
constexpr const char* NO_SCREEN_ADVICE = "Run it on a desktop, or under Xvfb as examples/run-demo.sh does.";

// Said once per process.
bool g_ownPriorityNoted = false;
bool g_devicePriorityNoted = false;

}  // namespace

EngineZandrel::EngineZandrel(ZandrelDevices devices)
    : m_devices(std::move(devices)),
      m_clock(m_devices.clock ? *m_devices.clock : platform::RealClock()),
      m_sound(std::move(m_devices.sound)),
      m_input(std::move(m_devices.input)) {}

Clock::time_point EngineZandrel::Now() const { return Clock::time_point(std::chrono::nanoseconds(m_clock.NowNs())); }

int EngineZandrel::MsUntil(Clock::time_point instant) const {
    Clock::duration left = instant - Now();
    if (left <= Clock::duration::zero()) return 0;
    auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    return ms > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(ms);
}

void EngineZandrel::SleepMs(long long ms) {
    if (ms > 0) m_clock.SleepUntilPreciseNs(m_clock.NowNs() + ms * 1'000'000);
}

// Waits that need no precision (a sound's end, a screen held a second).
void EngineZandrel::SleepLooselyMs(long long ms) {
    if (ms > 0) m_clock.SleepUntilNs(m_clock.NowNs() + ms * 1'000'000);
}

EngineZandrel::~EngineZandrel() {
    // Not through the virtual table: the devices of this class go now.
    EngineZandrel::StopDevices();
}

void EngineZandrel::Init(const std::string& scriptPath, bool logHeader, const PackageConfig* config) {
    if (config) SetConfig(*config);
    EngineBase::Init(scriptPath.c_str(), logHeader);
}

bool EngineZandrel::IsStopRequested(std::uint32_t ms) {
    if (!m_stopEvent) {
        PauseMs(ms);
        return false;
    }
    // On the platform clock, looking at the stop event between slices.
    platform::Clock& clock = platform::GetClock();
    const std::int64_t end = clock.NowNs() + static_cast<std::int64_t>(ms) * 1'000'000;
    for (;;) {
        if (m_stopEvent->IsSet()) return true;
        const std::int64_t now = clock.NowNs();
        if (now >= end) return false;
        const std::int64_t slice = now + static_cast<std::int64_t>(KEY_WAIT_SLICE) * 1'000'000;
        // Only the slice that ends the pause needs its end exact.
        if (slice >= end)
            clock.SleepUntilPreciseNs(end);
        else
            clock.SleepUntilNs(slice);
    }
}

void EngineZandrel::Post(int first, int second) {
    if (m_mainWindow) m_mainWindow->PostProgress(first, second);
}

// ---------------------------------------------------------------------------
// The passes

int EngineZandrel::RunSimulation() {
    // Each simulated trial looks up the script and the language file dozens
    // of times: within the pass a file is asked about once per interval.
    platform::IniFile::SteadyPhase steady;
    int r = Simulate();
    if (r != 0) DiscardCreatedResponseFile();
    return r;
}

int EngineZandrel::Simulate() {
    Post(PROGRESS_CHECKING_SCRIPT, PROGRESS_CHECKING_SCRIPT);
    SetVerification(true);
    SetLogVerbose(true);
    if (!PrepareRun(true)) return 1;
    if (IsStopRequested(0)) return 1;
    Log("\n===== %s ======\n", Text("IDS_SIMULATION").c_str());
    Post(PROGRESS_SIMULATION, PROGRESS_SIMULATION);

    if (EngineBase::ShowInstructions()) {
        Log("%s : %s", Text("IDS_SHOW_INSTRUCTIONS").c_str(), Text("IDS_DONE").c_str());
    } else {
        ShowCancelError(Text("IDS_CANNOT_SHOW_INSTRUCTIONS").c_str());
        return 1;
    }

    bool ok = true;
    for (int phase = 1; phase <= 2; ++phase) {
        bool training = phase == 1;
        int count = training ? BeginTrainingPhase() : BeginTestPhase();
        if (IsStopRequested(0)) return 1;
        for (int j = 0; j < count; ++j) {
            int r = BeginTrial(j, training);
            if (r < 0) ok = false;
            ok = EndTrial(training) && ok;
            if (IsStopRequested(0)) return 1;
            Post(j, count);
        }
    }

    DISPLAY_FORMAT final;
    GetScript().GetFinalMessageDisplay(&final);
    if (!final.file.empty()) {
        if (FindFinalMessageFile().empty()) {
            ShowCancelError(Text("IDS_CANNOT_SHOW_FINAL_MESSAGE").c_str());
            return 1;
        }
        Log("%s : %s", Text("IDS_SHOW_FINAL_MESSAGE").c_str(), Text("IDS_DONE").c_str());
    }

    if (ok) {
        Log("\n%s", Text("IDS_SIMULATION_SUCCESS").c_str());
        return 0;
    }
    std::string text = Text("IDS_SIMULATION_FAILURE");
    Log("!! %s !!", text.c_str());
    ShowCancelError(text.c_str());
    return 1;
}

int EngineZandrel::RunExperiment() {
    int r = RunRegular();
    // Escape at the instructions or a device that would not start: an empty
    // file of this start's making would refuse the subject's next start.
    DiscardCreatedResponseFile();
    return r;
}

int EngineZandrel::RunRegular() {
    platform::IniFile::SteadyPhase steady;
    Post(PROGRESS_SHOW_ESC, PROGRESS_SHOW_ESC);
    if (IsStopRequested(0)) return 1;
    Log("\n===== REGULAR EXPERIENCE =====\n\t%s", LongDateText(EngineClock::System().LocalNow()).c_str());
    SetVerification(false);
    if (!PrepareRun(false)) return 1;
    if (IsStopRequested(0)) return 1;
    if (!StartDevices()) return 1;

    NoteOwnPriority();

    SetInputFilters(false);
    if (KeyWait() != 0) return 1;

    int r = RunPhases();
    if (r != 0)
        ShowCanceledMessage();
    else
        ShowFinishedMessage();
    EndExperiment();
    return r;
}

void EngineZandrel::NoteOwnPriority() {
    // The device host stamps the keys: its priority matters as much as ours.
    if (!g_devicePriorityNoted && !m_input->StampsAtRaisedPriority()) {
        g_devicePriorityNoted = true;
        Log("%s", Text("IDS_DEVICE_HOST_PRIORITY_NOT_RAISED").c_str());
    }
    const bool raised = platform::Thread::TryRaiseCurrentPriority();
    // Every run says what its two stamping threads got, so that a lab reading
    // the log of a run with odd reaction times knows whether load could reach them.
    Log("\t%s : %s ; %s", Text("IDS_THREAD_PRIORITIES").c_str(), platform::Thread::CurrentPriorityText().c_str(),
        m_input->StampingPriorityText().c_str());
    if (raised || g_ownPriorityNoted) return;
    g_ownPriorityNoted = true;
    Log("%s", Text("IDS_EXPERIMENT_PRIORITY_NOT_RAISED").c_str());
}

int EngineZandrel::KeyWait() {
    for (;;) {
        int key = PollAnyKey();
        if (key < 0) return 1;
        if (key > 0) return 0;
        if (IsStopRequested(0)) return 1;
    }
}

int EngineZandrel::RunPhases() {
    SetLogVerbose(false);
    for (int phase = 1; phase <= 2; ++phase) {
        bool training = phase == 1;
        int count = training ? BeginTrainingPhase() : BeginTestPhase();
        SetInputFilters(false);
        if (KeyWait() != 0) return 1;
        SetInputFilters(true);
        if (RunTrials(count, training) != 0) return 1;
    }
    return 0;
}

int EngineZandrel::RunTrials(int count, bool training) {
    for (int i = 0; i < count; ++i) {
        Post(PROGRESS_SHOW_ESC, PROGRESS_SHOW_ESC);
        if (IsEscapeCollected()) return 1;
        ClearView();
        StopSound();
        PauseMs(TRIAL_BLANK);
        if (IsStopRequested(0)) return 1;

        int r = BeginTrial(i, training);
        if (r == -1) return 1;
        if (r == 0 && CloseLateResponseWindow() == RESPONSE_ESCAPE) return 1;
        while (r > 0) {
            r = WaitResponse(r);
            if (r == RESPONSE_ESCAPE) return 1;
        }
        if (!EndTrial(training)) return 1;
        Post(PROGRESS_CLEAR_STATUS, PROGRESS_CLEAR_STATUS);
        Post(i, count);

        int pause = GetPause() - TRIAL_BLANK;
        if (pause < MIN_PAUSE) pause = MIN_PAUSE;
        if (IsStopRequested(static_cast<std::uint32_t>(pause))) return 1;
    }
    return 0;
}

void EngineZandrel::SetInputFilters(bool onlyExpected) { m_input->SetFilters(onlyExpected); }

int EngineZandrel::PollAnyKey() {
    if (!m_input->WaitAnyKey(KEY_WAIT_SLICE)) return 0;
    return IsEscapeCollected() ? -1 : 1;
}

bool EngineZandrel::IsEscapeCollected() { return m_input->IsEscapeCollected(); }

void EngineZandrel::ClearView() {
    if (m_view) m_view->ClearAndFlip();
}

void EngineZandrel::StopSound() { m_sound->Stop(); }

int EngineZandrel::GetPause() { return std::max(0, GetScript().GetPause()); }

void EngineZandrel::WaitSoundEnd() {
    // A sound is never longer than its file; the stop event does not cut the
    // feedback short, as the trial's own sleeps are not cut.
    while (m_sound->IsPlaying()) SleepLooselyMs(KEY_WAIT_SLICE);
}

// ---------------------------------------------------------------------------
// Trials

int EngineZandrel::BeginTrial(int index, bool training) {
    EngineBase::BeginTrial(index, training);
    return ExecuteTrialCommands(m_trialRow);
}

std::string EngineZandrel::StimulusPath(const std::string& parameter) const {
    std::string name = parameter;
    size_t cut = name.find_last_of("/\\");
    if (cut != std::string::npos) name = name.substr(cut + 1);
    std::string folder = const_cast<EngineZandrel*>(this)->GetConfig().GetDirStimuli();
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder + name;
}

// What one run of the command list carries from command to command.
struct EngineZandrel::CommandList {
    int row;
    bool simulation;
    bool ok = true;
    // A stimulus the subject did not get, or a window that did not open,
    // leaves the trial without meaning: a later WAIT or CLEAR_SCREEN that
    // succeeds does not make it look normal.
    bool stimulusFailed = false;
    // The instant the last page of this list went to the display, while no
    // command has waited since: a window opened then counts from it, not
    // from the moment the engine got round to opening it.
    std::optional<Clock::time_point> shown{};

    void StimulusFailed() {
        ok = false;
        stimulusFailed = true;
    }
};

int EngineZandrel::ExecuteTrialCommands(int trialRow) {
    ScriptBase& script = GetScript();
    CommandList list{trialRow, IsVerification()};
    m_windowDeadline.reset();
    m_windowDelay = 0;
    m_lastWaveDuration = 0;

    // Each command was taken apart when the script was read; a trial only
    // takes its row's cells for the "#" references.
    const int n = script.GetEventCommandCount();
    for (int i = 0; i < n; ++i) {
        const TrialCommand& command = script.GetEventCommand(i);
        switch (command.id) {
            case EXPE_CMD_DISPLAY_TEXT:
                RunDisplayText(command, list);
                break;
            case EXPE_CMD_DISPLAY_FILEBMP:
                RunDisplayBitmap(command, list);
                break;
            case EXPE_CMD_CLEAR_SCREEN:
                RunClearScreen(command, list);
                break;
            case EXPE_CMD_PLAY_SOUND:
                RunPlaySound(command, list);
                break;
            case EXPE_CMD_WAIT:
                RunWait(command, list);
                break;
            case EXPE_CMD_GET_INPUT:
                RunGetInput(command, list);
                break;
            default:
                // The web-page runner's commands, and the remarks.
                break;
        }
    }

    if (list.stimulusFailed) list.ok = false;
    if (!list.ok || list.simulation || !m_windowDeadline) {
        m_windowDeadline.reset();
        return list.ok ? 0 : -1;
    }
    int left = MsUntil(*m_windowDeadline);
    // A window already over is closed by CloseLateResponseWindow.
    if (left == 0) m_windowDeadline.reset();
    return left;
}

std::string EngineZandrel::TextOf(const TrialText& text, const CommandList& list) {
    return GetScript().ResolveTrialText(text, list.row);
}

void EngineZandrel::RunDisplayText(const TrialCommand& command, CommandList& list) {
    std::string text = TextOf(command.first, list);
    if (list.simulation) {
        Log("\t%s : '%s'", Text("IDS_VISUAL_STIMULUS").c_str(), text.c_str());
    } else if (m_view) {
        if (!m_view->DrawTextLines(text.c_str(), false) || !m_view->Flip()) {
            list.StimulusFailed();
            Log("!! %s '%s' !!", Text("IDS_CANNOT_DISPLAY_STRING").c_str(), text.c_str());
        } else {
            list.shown = m_view->GetLastPresent();
        }
    }
}

void EngineZandrel::RunDisplayBitmap(const TrialCommand& command, CommandList& list) {
    std::string path = StimulusPath(TextOf(command.first, list));
    if (list.simulation) {
        if (m_devices.canReadBitmapFile(path.c_str())) {
            Log("\t%s : '%s'", Text("IDS_VISUAL_STIMULUS").c_str(), path.c_str());
        } else {
            Log("!! %s : '%s' !!", Text("IDS_CANNOT_READ_FILE").c_str(), path.c_str());
            list.StimulusFailed();
        }
    } else if (m_view) {
        // One page, one present: a blank shown first would put the picture a
        // refresh later than the window's origin.
        if (!m_view->Fill(GetScript().GetImageBkColor()) || !m_view->DrawBitmapFile(path.c_str()) || !m_view->Flip()) {
            list.StimulusFailed();
            Log("!! %s '%s' !!", Text("IDS_CANNOT_DISPLAY_FILE").c_str(), path.c_str());
        } else {
            list.shown = m_view->GetLastPresent();
        }
    }
}

void EngineZandrel::RunClearScreen(const TrialCommand& command, CommandList& list) {
    if (list.simulation) return;
    std::string p = TextOf(command.first, list);
    if (p.empty()) return;
    int v = 0;
    if (!platform::ScanInt(p.c_str(), &v)) v = 0;
    if (!m_view) return;
    if (m_view->FillAndFlip(ColourOfScript(v))) {
        list.ok = true;
        list.shown = m_view->GetLastPresent();
    } else {
        list.ok = false;
        Log("!! %s '%s' !!", Text("IDS_CANNOT_CLEAR_SCREEN").c_str(), p.c_str());
    }
}

void EngineZandrel::RunPlaySound(const TrialCommand& command, CommandList& list) {
    std::string path = StimulusPath(TextOf(command.first, list));
    auto number = [&](const char* name) { return platform::AtoF(TextOf(command.Named(name), list).c_str()); };
    float begin = static_cast<float>(number("TIME_BEGIN"));
    float end = static_cast<float>(number("TIME_END"));
    if (end <= 0) end = -1;
    float duration = static_cast<float>(number("DURATION"));
    if (duration > 0) end = begin + duration;
    int volume = platform::AtoI(TextOf(command.Named("VOLUME"), list).c_str());
    if (volume < 0) m_sound->SetVolume(volume);
    if (list.simulation) {
        m_lastWaveDuration = m_sound->GetDuration(path.c_str(), begin, end);
        if (m_lastWaveDuration < 0) {
            LogRefusal(path.c_str());
            Log("!! %s '%s' [%.0f ms] !!", Text("IDS_CANNOT_PLAY_FILE").c_str(), path.c_str(),
                static_cast<double>(m_lastWaveDuration));
            list.StimulusFailed();
        } else {
            Log("\t%s '%s' [%.0f ms]", Text("IDS_AUDIO_STIMULUS").c_str(), path.c_str(),
                static_cast<double>(m_lastWaveDuration));
        }
    } else {
        m_lastWaveDuration = m_sound->LoadAndPlay(path.c_str(), begin, end);
        if (m_lastWaveDuration < 0) {
            list.StimulusFailed();
            Log("!! %s '%s' !!", Text("IDS_CANNOT_PLAY_FILE").c_str(), path.c_str());
        }
    }
}

void EngineZandrel::RunWait(const TrialCommand& command, CommandList& list) {
    if (list.simulation) return;
    int ms = platform::AtoI(TextOf(command.first, list).c_str());
    if (ms > 0) {
        SleepMs(std::min(ms, MAX_WAIT));
        list.ok = true;
        // The subject has seen the page for a while: a window opened now
        // counts from now.
        list.shown.reset();
    } else {
        // Zero, and a negative time that would otherwise be an endless sleep,
        // fail the command.
        list.ok = false;
        Log("!! %s '%d' !!", Text("IDS_CANNOT_WAIT").c_str(), ms);
    }
}

void EngineZandrel::RunGetInput(const TrialCommand& command, CommandList& list) {
    if (list.simulation) return;
    int delay = platform::AtoI(TextOf(command.Named("DELAY"), list).c_str());
    if (delay == 0) delay = DEFAULT_DELAY;
    if (m_input->StartAcquisition(list.shown)) {
        // The window lasts DELAY from the origin of its reaction times.
        m_windowDeadline = m_input->GetAcquisitionOrigin() + std::chrono::milliseconds(delay);
        m_windowDelay = delay;
    } else {
        m_windowDeadline.reset();
        m_windowDelay = 0;
        list.StimulusFailed();
        Log("!! %s !!", Text("IDS_INPUT_DOWN").c_str());
    }
}

int EngineZandrel::TakeAnswer() {
    int count = m_input->GetResponseCount();
    for (int k = 0; k < count; ++k)
        if (m_input->GetResponseName(k) == "VK_ESCAPE") return RESPONSE_ESCAPE;
    for (int k = 0; k < count; ++k) {
        const int time = m_input->GetResponseTime(k);
        // A key stamped before the stimulus that opened the window answers
        // nothing (its time would read 0, "no time", beside a status that
        // says the subject answered); a key after the window's end, taken
        // while the command list was still running, neither.
        if (time < 0 || (m_windowDelay > 0 && time >= m_windowDelay)) continue;
        SetReactionTime(static_cast<unsigned>(time));
        std::string category = GetScript().GetInputCategoryOfKey(m_input->GetResponseName(k).c_str());
        SetResponse(category.c_str(), 0);
        return -1;
    }
    return 0;
}

int EngineZandrel::WaitResponse(int ms) {
    SetResponse("", 0);
    SetReactionTime(0);
    int slice = std::max(0, std::min(ms, RESPONSE_SLICE));
    ms -= slice;
    bool last = ms <= 0;
    Clock::time_point end = Now() + std::chrono::milliseconds(slice);
    // The window's own instant, never a whole millisecond around it; also
    // when earlier slices ran late, the window ends no later than it should.
    if (m_windowDeadline && *m_windowDeadline <= end) {
        end = *m_windowDeadline;
        last = true;
    }
    if (last) m_windowDeadline.reset();
    // The keys are judged before the acquisition stops: one that answers
    // nothing (it came before the window opened) leaves the window open for
    // the next.
    while (m_input->WaitForResponseUntil(end, false, last)) {
        const int answer = TakeAnswer();
        if (answer == 0) continue;
        m_input->StopAcquisition();
        m_windowDeadline.reset();
        return answer;
    }
    SetResponse("", 0);
    if (!last && m_endEvent && m_endEvent->IsSet()) {
        // Nobody will answer: the window ends here, as on Escape.
        m_input->StopAcquisition();
        m_windowDeadline.reset();
        return RESPONSE_ESCAPE;
    }
    return last ? 0 : ms;
}

int EngineZandrel::CloseLateResponseWindow() {
    m_windowDeadline.reset();
    if (IsVerification() || !m_input->IsAcquiring()) return 0;
    m_input->StopAcquisition();
    SetResponse("", 0);
    SetReactionTime(0);
    if (m_input->GetResponseCount() == 0) return 0;
    return TakeAnswer();
}

bool EngineZandrel::EndTrial(bool training) {
    if (m_trialRow < 0) return false;
    SetTrialStatus(EvaluateResponses(training));
    bool r = EngineBase::EndTrial(training);
    WaitSoundEnd();
    return r;
}

// ---------------------------------------------------------------------------
// Devices and screens

void EngineZandrel::StopDevices() {
    EngineBase::StopDevices();
    m_view.reset();
    m_input->Quit();
}

bool EngineZandrel::StartViewer() {
    if (!EngineBase::StartViewer()) return false;
    int width = 0, height = 0;
    m_devices.screenSize(&width, &height);
    height -= STRIP_HEIGHT;
    m_view.reset();
    if (width <= 0 || height <= 0) {
        SayMissingDevice("no display for the stimulus window", NO_SCREEN_ADVICE);
        return false;
    }
    std::unique_ptr<StimulusScreen> view = m_devices.openScreen(width, height);
    if (!view) {
        SayMissingDevice("the stimulus window cannot be opened", NO_SCREEN_ADVICE);
        return false;
    }
    m_view = std::move(view);
    NoteDisplayTiming();
    DISPLAY_FORMAT format;
    GetScript().GetInstructionDisplay(&format);
    m_view->SetDisplayFormat(&format);
    m_view->ClearAndFlip();
    return true;
}

void EngineZandrel::NoteDisplayTiming() {
    // Once per run, as a lab's check of its display: a page that waits for
    // the vertical sync goes out whole at the next refresh; one that does
    // not goes out at once and may tear.
    const int hz = m_view->RefreshRate();
    const std::string rate = hz > 0 ? platform::FormatInt(hz) + " Hz" : Text("IDS_REFRESH_RATE_UNKNOWN");
    Log("%s ; %s : %s",
        Text(m_view->PresentsWaitForSync() ? "IDS_PRESENTS_WAIT_FOR_SYNC" : "IDS_PRESENTS_WITHOUT_SYNC").c_str(),
        Text("IDS_DISPLAY_REFRESH_RATE").c_str(), rate.c_str());
}

bool EngineZandrel::StartSoundSystem() {
    if (!EngineBase::StartSoundSystem()) return false;
    std::uint32_t window = m_view ? m_view->GetDisplayWindow() : 0;
    if (!m_sound->Init(window)) {
        SayMissingDevice("no sound device", "To run without it, set SDL_AUDIODRIVER=dummy.");
        SetDeviceAdvice(Text("IDS_NO_SOUND_DEVICE_ADVICE"));
        return false;
    }
    std::string path = GetConfig().GetProgramDirectory();
    if (!path.empty() && path.back() != '/') path += '/';
    path += "session.wav";
    if (m_sound->LoadAndPlay(path.c_str(), 0, -1) < 0)
        Log("!! %s %s !!", Text("IDS_CANNOT_FIND_SOUND_NOTIFY").c_str(), path.c_str());
    return true;
}

bool EngineZandrel::StartInput() {
    if (!EngineBase::StartInput()) return false;
    std::uint32_t window = m_view ? m_view->GetDisplayWindow() : 0;
    int mask = 0;
    if (GetConfig().GetKeyboard()) {
        mask += INPUT_DEVICE_KEYBOARD;
        Log("%s", Text("IDS_KEYBOARD_NEEDED").c_str());
    } else {
        Log("%s", Text("IDS_KEYBOARD_IGNORED").c_str());
    }
    if (GetConfig().GetJoystick()) {
        mask += INPUT_DEVICE_JOYSTICK;
        Log("%s", Text("IDS_JOYSTICK_NEEDED").c_str());
    } else {
        Log("%s", Text("IDS_JOYSTICK_IGNORED").c_str());
    }
    if (m_input->Start(window, mask)) {
        ScriptBase& script = GetScript();
        for (int i = 0; i < script.GetInputChoiceKeyCount(); ++i)
            m_input->AddExpectedKey(script.GetInputChoiceKeyName(i).c_str());
        return true;
    }
    std::string message = m_input->GetErrorText();
    if (message.find("No Joystick connected.") != std::string::npos)
        message = Text("IDS_NO_JOYSTICK_CONNECTED") + ". " + Text("IDS_CHECK_CONNEXION");
    ShowCancelError(message.c_str());
    Log("%s", message.c_str());
    return false;
}

bool EngineZandrel::ShowInstructions() {
    if (!EngineBase::ShowInstructions() || !m_view) return false;
    std::string path = FindInstructionsFile();
    DISPLAY_FORMAT format;
    GetScript().GetInstructionDisplay(&format);
    m_view->SetDisplayFormat(&format);
    if (m_view->ShowTextFile(path.c_str())) return true;
    Log("!! %s '%s' !!", Text("IDS_CANNOT_SHOW_INSTRUCTIONS").c_str(), path.c_str());
    PauseMs(INSTRUCTIONS_FAILED_WAIT);
    return false;
}

bool EngineZandrel::ResetDevices() {
    if (!EngineBase::ResetDevices()) return false;
    if (m_view) {
        DISPLAY_FORMAT format;
        GetScript().GetTextDisplay(&format);
        m_view->SetDisplayFormat(&format);
    }
    return true;
}

void EngineZandrel::StartPhase(int phase) {
    EngineBase::StartPhase(phase);
    std::string title = Text(phase == 1 ? "IDS_TRAINING_PHASE" : "IDS_TEST_PHASE");
    std::string path = GetConfig().GetProgramDirectory();
    if (!path.empty() && path.back() != '/') path += '/';
    path += "notify.wav";
    if (m_sound->LoadAndPlay(path.c_str(), 0, -1) < 0)
        Log("!! %s %s !!", Text("IDS_CANNOT_FIND_SOUND_NOTIFY").c_str(), path.c_str());
    if (m_view) {
        m_view->ClearAndFlip();
        m_view->DrawTextLines(title.c_str(), false);
        m_view->Flip();
        PauseMs(PHASE_TITLE_WAIT);
        m_view->ClearAndFlip();
        m_view->DrawTextLines(Text("IDS_PRESS_A_KEY_TO_START").c_str(), false);
        m_view->Flip();
    }
}

std::string EngineZandrel::ShowCanceledMessage() {
    std::string text = EngineBase::ShowCanceledMessage();
    if (m_view) {
        ClearView();
        m_view->DrawTextLines(text.c_str(), false);
        m_view->Flip();
        PauseMs(CANCEL_WAIT);
    }
    return text;
}

std::string EngineZandrel::ShowFinishedMessage() {
    std::string text = EngineBase::ShowFinishedMessage();
    if (!m_view) return text;
    DISPLAY_FORMAT format;
    GetScript().GetFinalMessageDisplay(&format);
    m_view->SetDisplayFormat(&format);
    bool showText = true;
    std::string file = FindFinalMessageFile();
    if (!file.empty()) {
        if (m_view->ShowTextFile(file.c_str()))
            showText = false;
        else
            Log("!! %s '%s' !!", Text("IDS_CANNOT_SHOW_FINAL_MESSAGE").c_str(), file.c_str());
    }
    if (showText) {
        ClearView();
        m_view->DrawTextLines(text.c_str(), false);
        m_view->DrawTextLines(" ", false);
        m_view->DrawTextLines(Text("IDS_THANK_YOU").c_str(), false);
        m_view->Flip();
    }
    PauseMs(FINAL_WAIT);
    return text;
}

void EngineZandrel::LogRefusal(const char* path) {
    // The player's own reason, so that the lab sees what to convert the file to.
    if (!m_sound->GetRefusal().empty())
        Log("!! %s (%s) : '%s' !!", Text("IDS_WAVE_NOT_PLAYABLE").c_str(), m_sound->GetRefusal().c_str(), path);
}

bool EngineZandrel::PlayFeedbackSound(const char* path) {
    if (!EngineBase::PlayFeedbackSound(path)) return false;
    float length = 0;
    if (IsVerification()) {
        length = m_sound->GetDuration(path, 0, -1);
        if (length >= 0) {
            Log("\t%s '%s' [%.0f ms]", Text("IDS_SOUND_FEEDBACK").c_str(), path, static_cast<double>(length));
            return true;
        }
        LogRefusal(path);
    } else {
        m_sound->SetVolume(0);
        length = m_sound->LoadAndPlay(path, 0, -1);
        if (length >= 0) return true;
    }
    Log("!! %s : %s '%s' [%.0f ms] !!", Text("IDS_SOUND_FEEDBACK").c_str(), Text("IDS_CANNOT_PLAY_FILE").c_str(), path,
        static_cast<double>(length));
    return false;
}

bool EngineZandrel::ShowFeedbackImage(const char* path) {
    if (!EngineBase::ShowFeedbackImage(path)) return false;
    if (IsVerification()) {
        if (m_devices.canReadBitmapFile(path)) {
            Log("\t%s : '%s'", Text("IDS_DISPLAY_FEEDBACK").c_str(), path);
            return true;
        }
        Log("!! %s : %s '%s' !!", Text("IDS_DISPLAY_FEEDBACK").c_str(), Text("IDS_CANNOT_READ_FILE").c_str(), path);
        return false;
    }
    if (!m_view) return true;
    if (m_view->DrawBitmapFile(path) && m_view->Flip()) return true;
    Log("!! %s : %s '%s' !!", Text("IDS_DISPLAY_FEEDBACK").c_str(), Text("IDS_CANNOT_DISPLAY_FILE").c_str(), path);
    return false;
}

bool EngineZandrel::ShowFeedbackText(const char* text) {
    if (!EngineBase::ShowFeedbackText(text)) return false;
    if (IsVerification()) {
        Log("\t%s : '%s'", Text("IDS_TEXT_FEEDBACK").c_str(), text);
        return true;
    }
    if (!m_view) return true;
    if (m_view->ClearAndFlip() && m_view->DrawTextLines(text, false) && m_view->Flip()) return true;
    Log("!! %s : %s '%s' !!", Text("IDS_TEXT_FEEDBACK").c_str(), Text("IDS_CANNOT_DISPLAY_STRING").c_str(), text);
    return false;
}

std::string EngineZandrel::ExpandResponseVariable(const char* field) {
    std::string r = EngineBase::ExpandResponseVariable(field);
    if (platform::EqualsNoCase(field ? field : "", "$WAVEDURATION"))
        r = platform::FormatInt(static_cast<int>(m_lastWaveDuration));
    return r;
}
