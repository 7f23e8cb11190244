#include "EngineMorvath.h"

#include <algorithm>
#include <filesystem>

#include "AsciiCase.h"
#include "Clock.h"
#include "DataListOrder.h"
#include "DataWave.h"
#include "EngineClock.h"
#include "Events.h"
#include "IniFile.h"
#include "LibPath.h"
#include "Numbers.h"
#include "PageFileRead.h"
#include "PageFileRule.h"
#include "PageText.h"
#include "PlainLoads.h"
#include "PlainPage.h"
#include "Prompt.h"
#include "RunnerWindow.h"
#include "ScriptKeyBase.h"
#include "ScriptMorvath.h"
#include "ScriptSectionCommands.h"
#include "TextCodec.h"
#include "WavePlayable.h"

namespace {

constexpr int ALIGN_CENTRE = 1;

std::string ProgramFile(const std::string& folder, const char* name) {
    std::string path = folder;
    if (!path.empty() && path.back() != '/') path += '/';
    return path + name;
}

bool Readable(const std::string& path) { return !path.empty() && LibPath(path.c_str()).Access(4); }

}  // namespace

// ---------------------------------------------------------------------------
// Construction

EngineMorvath::EngineMorvath(MorvathDevices devices)
    : EngineBase(std::make_unique<ScriptMorvath>()),
      m_pageFactory(std::move(devices.pageWindow)),
      m_sound(std::move(devices.sound)) {
    ResetPhaseState();
}

EngineMorvath::~EngineMorvath() {
    // The release steps of StopDevices, not through the virtual table.
    if (m_sound) m_sound->Stop();
    m_pageWindow.reset();
}

void EngineMorvath::Post(int first, int second) {
    if (m_mainWindow) m_mainWindow->PostProgress(first, second);
}

void EngineMorvath::ShowBox(const char* key) {
    // At the run's stop no box holds back the cancel page: the log keeps
    // what it would have said.
    if (m_stopping) {
        Log("\t%s", Text(key).c_str());
        return;
    }
    ShowPrompt("", Text(key), platform::PromptButtons::Ok, platform::PromptIcon::None);
}

bool EngineMorvath::IsStopRequested(std::uint32_t ms) {
    if (!m_stopEvent) return false;
    return m_stopEvent->Wait(ms);
}

std::string EngineMorvath::Resolved(const std::string& text) {
    std::string resolved = text;
    return GetScript().ResolveTrialField(resolved, m_trialRow) ? resolved : text;
}

std::string EngineMorvath::ForPage(const std::string& text) { return platform::DecodeForDisplay(text); }

void EngineMorvath::ReplacePageBody(const std::string& html) {
    if (!m_pageWindow) return;
    NotePageChange();
    m_pageWindow->ShowRunnerPage(html, ++m_pageNumber);
    m_runnerPageShown = true;
    m_navigatedSinceRunnerPage = false;
}

void EngineMorvath::NavigateTo(const std::string& path) {
    NotePageChange();
    m_lastNavigated = path;
    m_navigatedSinceRunnerPage = true;
    m_pageWindow->Navigate(path, ++m_pageNumber);
}

void EngineMorvath::ShowPage() {
    if (!m_pageWindow || IsVerification() || m_runnerPageShown) return;
    if (m_chronoRestamp) {
        // The page as the commands left it comes in front with its stamp.
        m_chronoRestamp = false;
        AskFrameStamp();
        return;
    }
    m_pageWindow->Show();
}

void EngineMorvath::NotePageChange() {
    m_pageChangeNs = platform::GetClock().NowNs();
    if (m_chronoMode == ChronoMode::Started && ChronoAwaitsFrame()) m_chronoRestamp = true;
}

void EngineMorvath::AskFrameStamp() {
    const std::uint64_t serial = ++m_lastFrameSerial;
    // An earlier stamp stays awaited: its answer, on its way, may be a frame
    // of the page from before the change, which was then on screen.
    m_framesAwaited.push_back({serial, m_pageChangeNs});
    m_pageWindow->StampNextFrame(serial);
}

std::string EngineMorvath::MakeCommandLink(int command) {
    return std::string(pagetext::COMMAND_PREFIX) + ExpeCommands::GetCommandName(command);
}

MorvathCommand EngineMorvath::SectionCommand(int i) const {
    MorvathCommand command;
    const ScriptSectionCommands* section = GetCommandSection();
    if (!section || !section->GetCommand(command.key, i)) return command;
    command.text = command.key.GetValue();
    command.id = section->GetCommandId(i);
    return command;
}

std::vector<std::string> EngineMorvath::GetPageFolders() {
    std::vector<std::string> folders;
    const std::string& script = GetScriptPath();
    const std::size_t slash = script.find_last_of('/');
    folders.push_back(slash == std::string::npos ? std::string(".")
                      : slash == 0               ? std::string("/")
                                                 : script.substr(0, slash));
    const std::string stimuli = GetConfig().GetDirStimuli();
    if (!stimuli.empty()) folders.push_back(stimuli);
    return folders;
}

EngineMorvath::PageFileKind EngineMorvath::JudgePageFile(const std::string& path) {
    const std::optional<std::string> resolved = PageFileRule::Resolve(path);
    if (!resolved || !Readable(path)) return PageFileKind::Unreadable;
    std::error_code error;
    // The kind of the file the path leads to, links followed, without
    // opening it: asking a FIFO's kind does not wait for a writer.
    if (!std::filesystem::is_regular_file(*resolved, error)) return PageFileKind::NotRegular;
    if (!PageFileRule(GetPageFolders()).AllowsPath(*resolved)) return PageFileKind::Outside;
    return PageFileKind::Regular;
}

std::optional<std::string> EngineMorvath::StimulusFile(const std::string& folder, const std::string& name) {
    namespace fs = std::filesystem;
    std::string leaf = name;
    size_t cut = leaf.find_last_of("/\\");
    if (cut != std::string::npos) leaf = leaf.substr(cut + 1);
    if (leaf.empty() || leaf == "." || leaf == "..") return std::nullopt;
    std::string base = folder;
    if (!base.empty() && base.back() != '/') base += '/';
    std::string exact = base + leaf;
    std::error_code ec;
    if (fs::exists(exact, ec)) return exact;
    // Pages send their commands in upper case, and a script written on
    // Windows may not match the case of its files.
    std::vector<std::string> matches;
    for (fs::directory_iterator it(folder.empty() ? "." : folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string entry = it->path().filename().string();
        if (platform::EqualsNoCase(entry, leaf)) matches.push_back(entry);
    }
    if (matches.empty()) return exact;
    std::sort(matches.begin(), matches.end());
    return base + matches.front();
}

// ---------------------------------------------------------------------------
// Passes

int EngineMorvath::RunExperiment() {
    Post(PROGRESS_SHOW_ESC, PROGRESS_SHOW_ESC);
    Log("\n===== REGULAR EXPERIENCE =====\n\t%s", LongDateText(GetEngineClock().LocalNow()).c_str());
    SetVerification(false);
    if (!PrepareRun(false)) return 1;
    if (!StartDevices()) return 1;
    return 0;
}

bool EngineMorvath::RunMessageLoop() {
    for (;;) {
        CheckStop();
        if (m_quitTaken) break;
        // The run is over and nobody will click its cancel page's link.
        if (m_ended && m_endEvent && m_endEvent->IsSet()) break;
        if (auto event = m_events.TryTake()) {
            if (!HandleEvent(*event)) break;
            continue;
        }
        // An answer waiting for its page's frame came before the WAIT was
        // seen to end: the WAIT's end comes after it.
        const std::optional<std::int64_t> deadline = m_held.empty() ? m_waitDeadlineNs : std::nullopt;
        if (deadline && platform::GetClock().NowNs() >= *deadline) {
            OnWaitElapsed();
            continue;
        }
        // Once the run is over the stop event stays set: waiting on it again
        // would never block; the end event may still come.
        m_events.Wait(m_ended ? m_endEvent : m_stopEvent, m_ended ? std::nullopt : deadline);
    }
    m_ended = true;
    LogChronoSummary();
    return m_ended;
}

void EngineMorvath::LogChronoSummary() {
    if (IsVerification() || m_chronoTrials == 0) return;
    // A trial whose answer came before its page was on screen has no time:
    // it counts neither among the trials timed from a proven frame nor among
    // those timed without one.
    const int timed = m_chronoTrials - m_chronoTrialsBeforeFrame;
    if (timed > 0) Log("%s : %d / %d", Text("IDS_CHRONO_FROM_COMMAND_COUNT").c_str(), m_chronoTrialsFromCommand, timed);
    if (m_chronoTrialsBeforeFrame > 0)
        Log("%s : %d / %d", Text("IDS_CHRONO_BEFORE_FRAME_COUNT").c_str(), m_chronoTrialsBeforeFrame, m_chronoTrials);
}

void EngineMorvath::CheckStop() {
    if (m_ended || m_quitTaken || !IsStopRequested(0)) return;
    if (!m_stopNs) RequestStop(platform::GetClock().NowNs());
    FinishStop();
}

void EngineMorvath::RequestStop(std::int64_t stopNs) {
    if (m_ended || m_stopNs) return;
    m_stopNs = stopNs != 0 ? stopNs : platform::GetClock().NowNs();
    m_stopStep = m_runStep;
    // As Escape in the runner's strip: the stop event stays set, and ends
    // every wait for the window at once.
    if (m_stopEvent) m_stopEvent->Set();
}

bool EngineMorvath::AfterStop(const MorvathEvent& event) const {
    if (!m_stopNs || m_ended) return false;
    if (event.kind == MorvathEventKind::NextTrialAuto) return event.serial != m_stopStep;
    return event.kind == MorvathEventKind::PageCommand && event.timeNs > *m_stopNs;
}

bool EngineMorvath::FinishStop() {
    if (m_ended || m_stopping || !m_stopNs) return !m_quitTaken;
    m_stopping = true;
    // Taken: what reached the queue up to now, and the NEXT_TRIAL_AUTO an
    // answer among it gives (its trial's line is written). A report that
    // comes later (a frame, a load) is not waited for: the cancel page comes
    // at once.
    const std::int64_t startNs = platform::GetClock().NowNs();
    bool goesOn = true;
    // Taken after the cancel page, as the loop takes them: the first report
    // that came later, and those of a page not asked for yet (the cancel
    // page's own).
    std::vector<MorvathEvent> after;
    while (goesOn) {
        std::optional<MorvathEvent> event = m_events.TryTake();
        if (!event) break;
        const bool later = event->postedNs > startNs && event->kind != MorvathEventKind::NextTrialAuto;
        const bool pageToCome =
            (event->kind == MorvathEventKind::PageCommand || event->kind == MorvathEventKind::PageLoaded ||
             event->kind == MorvathEventKind::PageLoadFailed) &&
            event->serial > m_pageNumber;
        if (later || pageToCome) {
            after.push_back(std::move(*event));
            if (later) break;
            continue;
        }
        goesOn = HandleEvent(*event);
    }
    // An answer that still waits for its page's frame: none is known, and
    // none is waited for.
    if (goesOn) goesOn = ReleaseHeld(true);
    m_stopping = false;
    Cancel();
    for (const MorvathEvent& event : after) {
        if (!goesOn) break;
        goesOn = HandleEvent(event);
    }
    if (!goesOn) m_quitTaken = true;
    return goesOn;
}

void EngineMorvath::OnCloseAsked(std::int64_t askedNs) {
    // The run is over (its end or cancel page is shown): the window closes,
    // and the loop ends with it.
    if (m_ended || m_finished) {
        if (m_pageWindow) m_pageWindow->Close();
        return;
    }
    RequestStop(askedNs);
}

void EngineMorvath::Cancel() {
    if (m_ended) return;
    ShowCanceledMessage();
    m_ended = true;
    m_cancelled = true;
    m_waitDeadlineNs.reset();
}

bool EngineMorvath::HandlePendingEvents() {
    while (auto event = m_events.TryTake()) {
        if (!HandleEvent(*event)) return false;
    }
    return true;
}

bool EngineMorvath::HandleEvent(const MorvathEvent& event) {
    if (event.kind == MorvathEventKind::Quit) {
        // The window closed: no frame comes any more, and what waited for
        // one is taken as it is, before the loop ends.
        ReleaseHeld(true);
    } else if (m_held.empty() ? AnswerWaitsForFrame(event) : !PassesHeld(event)) {
        // The answer waits for its page's frame, and what came after it
        // waits behind it, in order.
        m_held.push_back({event, platform::GetClock().NowNs()});
        return true;
    }
    const bool goesOn = HandleOne(event, 0) && ReleaseHeld(false);
    if (!goesOn) m_quitTaken = true;
    // The event asked for the run's stop (Escape, the close box): what came
    // before it, then the cancel page.
    if (goesOn && m_stopNs && !m_ended) return FinishStop();
    return goesOn;
}

bool EngineMorvath::HandleOne(const MorvathEvent& event, std::int64_t receivedNs) {
    if (AfterStop(event)) {
        // The subject acted after the stop: nothing of it counts.
        if (event.kind == MorvathEventKind::PageCommand)
            Log("\t%s : %s", Text("IDS_COMMAND_AFTER_STOP").c_str(), event.text.c_str());
        return true;
    }
    const bool goesOn = HandleEventNow(event, receivedNs);
    // After each reaction the next trial's page may be prepared.
    if (goesOn) PrepareNextTrial();
    return goesOn;
}

bool EngineMorvath::ChronoFrameComing() const {
    // Only the stamp asked last is answered: an earlier one, replaced,
    // never is.
    return std::any_of(m_framesAwaited.begin(), m_framesAwaited.end(),
                       [&](const FrameStampAsked& asked) { return asked.serial == m_lastFrameSerial; });
}

bool EngineMorvath::AnswerWaitsForFrame(const MorvathEvent& event) const {
    if (event.kind != MorvathEventKind::PageCommand || m_ended || event.serial != m_pageNumber) return false;
    if (m_chronoMode != ChronoMode::Started || m_chronoFirstActNs || !ChronoFrameComing()) return false;
    // The subject's act, or the answer itself (a page's script may send its
    // form); a page's own command of no act (a sound from its load) is no
    // answer, and runs at once.
    return event.timeNs != 0 || MorvathCommand::Of(event.text).id == EXPE_CMD_POST_RESPONSES;
}

bool EngineMorvath::PassesHeld(const MorvathEvent& event) {
    // What ends the wait (the frame, or word that none comes), the keys and
    // the close box (either stops the run whatever waits).
    return event.kind == MorvathEventKind::FrameShown || event.kind == MorvathEventKind::FrameUnproven ||
           event.kind == MorvathEventKind::PageKey || event.kind == MorvathEventKind::CloseAsked;
}

bool EngineMorvath::ReleaseHeld(bool all) {
    if (m_releasing) return true;
    m_releasing = true;
    bool goesOn = true;
    while (goesOn && !m_held.empty()) {
        if (!all && AnswerWaitsForFrame(m_held.front().event)) break;
        const HeldEvent held = std::move(m_held.front());
        m_held.pop_front();
        goesOn = HandleOne(held.event, held.receivedNs);
    }
    m_releasing = false;
    return goesOn;
}

bool EngineMorvath::HandleEventNow(const MorvathEvent& event, std::int64_t receivedNs) {
    switch (event.kind) {
        case MorvathEventKind::Quit:
            m_ended = true;
            m_waitDeadlineNs.reset();
            return false;
        case MorvathEventKind::PageKey:
            if (event.key == PAGE_KEY_ESCAPE) {
                // At the key's own time where the window knows it.
                RequestStop(event.timeNs);
            } else if (event.key == PAGE_KEY_SPACE) {
                StopSound();
            }
            return true;
        case MorvathEventKind::PageCommand:
            // A page the run has left (a second click on a link that ends a
            // trial, a key on the phase page while the trial's page loads)
            // answers nothing: no trial is answered before its page is in
            // front.
            if (event.serial != m_pageNumber) {
                Log("\t%s : %s", Text("IDS_COMMAND_OF_PAGE_LEFT").c_str(), event.text.c_str());
                return true;
            }
            // An act waits for the page's frame (AnswerWaitsForFrame) and is
            // judged against it by their times. One still taken while a frame
            // is awaited (the window closed, or the page is yet to be shown)
            // came before the page was on screen, and a proof that comes
            // later starts nothing. A command with no act of the subject's
            // (a page's script played a sound at its load) is none: the
            // page's frame is still the clock's.
            if (event.timeNs != 0) {
                if (m_chronoMode == ChronoMode::Started && !m_chronoFirstActNs && ChronoAwaitsFrame()) {
                    m_chronoActBeforeFrame = true;
                    m_chronoStoppedBeforeFrame = m_stopping;
                }
                StopAwaitingFrames();
            }
            ExecutePageCommand(event.text, event.timeNs, receivedNs);
            return true;
        case MorvathEventKind::PageLoaded:
        case MorvathEventKind::PageLoadFailed:
            // A page the run has left (the page shown going to a page of its
            // own, an earlier load of the same file) neither resumes nor
            // stops the list that waits for the page asked for since.
            if (event.serial != m_pageNumber) return true;
            if (event.kind == MorvathEventKind::PageLoaded)
                OnPageLoaded(event.text);
            else
                OnPageLoadFailed(event.text);
            return true;
        case MorvathEventKind::NextTrialAuto:
            // It ends the trial (or break) whose list gave it: a click that
            // ended that one first leaves it nothing to end.
            if (event.serial != m_runStep) {
                Log("\t%s", Text("IDS_NEXT_TRIAL_AUTO_OF_TRIAL_LEFT").c_str());
                return true;
            }
            ExecutePageCommand(ExpeCommands::GetCommandName(EXPE_CMD_NEXT_TRIAL));
            return true;
        case MorvathEventKind::FrameShown:
            OnFrameShown(event.serial, event.timeNs);
            return true;
        case MorvathEventKind::FrameUnproven:
            // Its first frame where there was one; else, with no other stamp
            // awaited, the command's instant.
            if (event.timeNs != 0)
                OnFrameShown(event.serial, event.timeNs, false);
            else
                std::erase_if(m_framesAwaited,
                              [&](const FrameStampAsked& asked) { return asked.serial == event.serial; });
            return true;
        case MorvathEventKind::PagePrepared:
            OnPagePrepared(event.text);
            return true;
        case MorvathEventKind::CloseAsked:
            OnCloseAsked(event.timeNs);
            return true;
    }
    return true;
}

void EngineMorvath::OnWaitElapsed() {
    if (!m_waitDeadlineNs) return;
    m_waitDeadlineNs.reset();
    NoteListResumed();
    RunTrialCommands(m_trialRow);
}

void EngineMorvath::OnPageLoaded(const std::string& path) {
    // The page last asked for has loaded: from now on it is the one a Show
    // brings in front, in place of the runner's own page when it was asked
    // for after it.
    const bool latest = !m_lastNavigated.empty() && platform::EqualsNoCase(path, m_lastNavigated);
    if (latest && m_navigatedSinceRunnerPage) m_runnerPageShown = false;
    if (!m_expectedPage.empty() && platform::EqualsNoCase(path, m_expectedPage)) {
        m_expectedPage.clear();
        RunTrialCommands(m_trialRow);
        return;
    }
    // A page no list waits for (the instructions, a page a link named, the
    // final message) is left on screen for the subject as it loaded.
    if (latest && !m_ended) ShowPage();
}

void EngineMorvath::OnPageLoadFailed(const std::string& path) {
    if (IsVerification() || m_ended || !m_pageWindow) return;
    // Only the page last asked for: an older one's end shows nothing any
    // more.
    if (m_lastNavigated.empty() || !platform::EqualsNoCase(path, m_lastNavigated) || !m_navigatedSinceRunnerPage)
        return;
    // The page that left (another trial's, with live links) must not answer
    // for this one: the runner's empty page replaces it before the box,
    // which holds the loop while the subject may still click. The list
    // waits for no load of it any more.
    ReplacePageBody(std::string());
    m_trialPageRefused = true;
    if (!m_expectedPage.empty() && platform::EqualsNoCase(path, m_expectedPage)) m_expectedPage.clear();
    ReportError("!! %s : '%s' !!", Text("IDS_CANNOT_DISPLAY_FILE").c_str(), path.c_str());
}

void EngineMorvath::OnFrameShown(std::uint64_t serial, std::int64_t timeNs, bool proven) {
    if (serial == 0 || m_chronoMode != ChronoMode::Started) return;
    const auto asked = std::find_if(m_framesAwaited.begin(), m_framesAwaited.end(),
                                    [&](const FrameStampAsked& stamp) { return stamp.serial == serial; });
    if (asked == m_framesAwaited.end()) return;
    // A frame shown before the page's last change before its stamp was
    // asked for cannot show the page as the commands left it.
    if (timeNs < asked->changeNs) {
        m_framesAwaited.erase(asked);
        return;
    }
    StopAwaitingFrames();
    m_chronoFrameProven = proven;
    m_chronoFrameSeenNs = timeNs;
    // The page, as the commands left it, was on screen before the list last
    // paused (a WAIT, the answers, a box between the page and START_CHRONO):
    // the window answers with that earlier frame, and the clock runs from the
    // command. A frame after that, if before the command, came while the list
    // ran on to START_CHRONO with no time of the script's own between them:
    // the page window's thread flushed it before this thread got round to
    // the command, and it is the origin.
    const std::int64_t pausedUntilNs = std::max(m_listResumedNs, LastBoxClosedNs());
    m_chronoShownBefore = m_chronoOriginNs && timeNs < *m_chronoOriginNs && timeNs < pausedUntilNs;
    m_chronoFrameNs = m_chronoShownBefore ? *m_chronoOriginNs : timeNs;
}

// ---------------------------------------------------------------------------
// The next trial's page, prepared behind the page shown

std::string EngineMorvath::ResolvedFor(const std::string& text, int row) {
    std::string resolved = text;
    return GetScript().ResolveTrialField(resolved, row) ? resolved : text;
}

void EngineMorvath::PrepareNextTrial() {
    if (IsVerification() || m_ended || m_stopping || !m_pageWindow) return;
    // The trial's own page loads first.
    if (m_listWait == ListWait::Page) return;
    ScriptBase& script = GetScript();
    PreloadPlan::Phase phase;
    phase.training = m_training;
    phase.eventSectionActive = m_eventSectionActive;
    phase.phaseTrialIndex = m_phaseTrialIndex;
    phase.trainingCount = script.GetTrainingCount();
    phase.trialCount = script.GetTrialCount();
    for (int i = 0; i < script.GetBreakCount(); ++i) phase.breakTrials.push_back(script.GetBreakTrial(i));
    const std::optional<int> index = PreloadPlan::NextTrialIndex(phase);
    if (!index) return;
    const int row = script.GetTrialNumber(*index, m_training) - 1;
    ScriptSectionCommands* section = GetCommandSection();
    if (row < 0 || !section) return;
    // Decided once per trial: the page is read and judged once, whether it
    // is prepared, refused by the window or not to be prepared.
    const PrepareKey trial{m_training, *index, row};
    if (m_prepareDecided == trial) return;
    m_prepareDecided = trial;
    std::vector<MorvathCommand> lines;
    std::vector<PreloadPlan::Line> planned;
    for (int i = 0; i < section->GetCommandCount(); ++i) {
        lines.push_back(SectionCommand(i));
        planned.push_back({lines.back().id, lines.back().text});
    }
    const PreloadPlan plan = PreloadPlan::For(planned);
    m_prepared.reset();
    if (!plan.CanPrepare()) return;
    const ScriptKeyBase& key = lines[static_cast<size_t>(plan.templateLine)].key;
    if (key.GetParamCount() == 0) return;
    const std::string name = ResolvedFor(key.GetParam(0), row);
    if (PreloadPlan::DependsOnAnswer(name)) return;
    const std::optional<std::string> file = StimulusFile(GetConfig().GetDirStimuli(), name);
    // A page that cannot be shown is reported at its time; one that would
    // start behind is loaded at its time.
    if (!file) return;
    const PageFileRule folders(GetPageFolders());
    const std::optional<std::string> html = ReadPageFile(folders, *file, PlainPage::MAX_BYTES);
    // Behind the page shown, the browser loads what the page names at once:
    // an animation in a style sheet or a picture would run out of sight.
    if (!html || !PlainLoads::Judge(folders, *file, *html).plain) return;
    m_prepared = Prepared{m_training, *index, row, *file, plan, std::move(lines)};
    if (!m_pageWindow->Prepare(*file)) m_prepared.reset();
}

void EngineMorvath::OnPagePrepared(const std::string& path) {
    if (!m_prepared || m_prepared->ready || m_prepared->path != path || !m_pageWindow) return;
    Prepared& prepared = *m_prepared;
    const int first = prepared.plan.templateLine + 1;
    bool ok = true;
    if (first < prepared.plan.aheadEnd) {
        std::optional<std::string> body = m_pageWindow->GetPreparedBody();
        ok = body.has_value();
        for (int i = first; ok && i < prepared.plan.aheadEnd; ++i)
            ok = ApplyAhead(*body, prepared.lines[static_cast<size_t>(i)], prepared.row);
        // A text written ahead that would make the page act by itself, or
        // name a picture that moves, is written at its time instead, on the
        // page shown.
        ok = ok && PlainLoads::JudgeText(PageFileRule(GetPageFolders()), path, *body).plain &&
             m_pageWindow->ReplacePreparedBody(*body);
    }
    if (ok)
        prepared.ready = true;
    else
        m_prepared.reset();
}

bool EngineMorvath::ApplyAhead(std::string& body, const MorvathCommand& line, int row) {
    const ScriptKeyBase& key = line.key;
    switch (line.id) {
        case EXPE_CMD_REPLACE_STRING:
            if (key.GetParamCount() == 0) return false;
            for (int i = 0; i < key.GetParamCount(); ++i) {
                const std::string value = ResolvedFor(key.GetParamValue(i), row);
                if (PreloadPlan::DependsOnAnswer(value)) return false;
                pagetext::ReplaceAll(body, ForPage(key.GetParamName(i)), ForPage(value));
            }
            return true;
        case EXPE_CMD_SHOW_MARK:
            pagetext::NormaliseClosingAnchors(body);
            for (int i = 0; i < key.GetParamCount(); ++i) {
                const std::string param = key.GetParam(i);
                const std::string shown = ResolvedFor(param, row);
                if (shown.empty() || shown[0] == '#' || PreloadPlan::DependsOnAnswer(shown)) return false;
                if (pagetext::InsertAtMarks(body, ForPage(param), ForPage(shown)) != pagetext::MarkResult::Inserted)
                    return false;
            }
            return true;
        case EXPE_CMD_SHOW_NEXT_TRIAL_MARK: {
            const std::string link = MakeCommandLink(EXPE_CMD_NEXT_TRIAL);
            return body.find(link) != std::string::npos && pagetext::NameToHref(body, link);
        }
        default:
            return false;
    }
}

bool EngineMorvath::ShowPreparedPage(int line, const MorvathCommand& command, int* aheadEnd) {
    // A page prepared for a later trial waits for it (this is a later page
    // of the trial shown).
    if (!m_prepared || m_prepared->training != m_training || m_prepared->index != m_trialIndex) return false;
    const Prepared prepared = std::move(*m_prepared);
    m_prepared.reset();
    if (!prepared.ready || !m_eventSectionActive || prepared.row != m_trialRow || prepared.plan.templateLine != line)
        return false;
    // The page the command names now is the one prepared.
    const ScriptKeyBase& key = command.key;
    if (key.GetParamCount() == 0) return false;
    const std::optional<std::string> file = StimulusFile(GetConfig().GetDirStimuli(), Resolved(key.GetParam(0)));
    if (!file || *file != prepared.path || !m_pageWindow) return false;
    // A page removed or replaced since it was read is the trial's page no
    // more: it is refused at its time as any page that cannot be shown.
    if (JudgePageFile(*file) != PageFileKind::Regular) return false;
    NotePageChange();
    if (!m_pageWindow->ShowPrepared(++m_pageNumber)) return false;
    m_lastNavigated = prepared.path;
    m_runnerPageShown = false;
    m_navigatedSinceRunnerPage = true;
    *aheadEnd = prepared.plan.aheadEnd;
    return true;
}

// ---------------------------------------------------------------------------
// Run progression

void EngineMorvath::ResetPhaseState() {
    m_training = true;
    m_eventSectionActive = true;
    m_phaseTrialIndex = -1;
    m_trialOpen = false;
}

void EngineMorvath::ForgetListWait() {
    m_listWait = ListWait::None;
    m_trialPageRefused = false;
    m_waitDeadlineNs.reset();
    m_expectedPage.clear();
    std::fill(m_activeItems.begin(), m_activeItems.end(), 0);
}

int EngineMorvath::NextTrial() {
    ++m_runStep;
    ScriptBase& script = GetScript();
    int result = 1;
    if (script.GetTrainingCount() == 0) m_training = false;
    bool breakRuns = false;
    if (!m_eventSectionActive) {
        SelectEventSection();
        m_eventSectionActive = true;
    } else {
        for (int i = 0; i < script.GetBreakCount(); ++i) {
            if (script.GetBreakTrial(i) == m_phaseTrialIndex) {
                SelectExtraSection(script.GetBreakSection(i).c_str());
                m_eventSectionActive = false;
            }
        }
        breakRuns = !m_eventSectionActive;
    }
    if (breakRuns) {
        ForgetListWait();
        m_commandPosition = 0;
        NoteListResumed();
        result = RunTrialCommands(m_trialRow) ? 1 : -1;
    } else {
        if (m_training) {
            if (m_phaseTrialIndex == -1) {
                BeginTrainingPhase();
                m_phaseTrialIndex = 0;
                return 1;
            }
            if (m_phaseTrialIndex == script.GetTrainingCount()) {
                m_training = false;
                m_phaseTrialIndex = -1;
            }
        }
        if (!m_training) {
            if (m_phaseTrialIndex == -1) {
                BeginTestPhase();
                m_phaseTrialIndex = 0;
                return 1;
            }
            if (m_phaseTrialIndex == script.GetTrialCount()) {
                ShowFinishedMessage();
                if (!IsVerification()) m_finished = true;
                return 1;
            }
        }
        result = BeginTrial(m_phaseTrialIndex, m_training);
        ++m_phaseTrialIndex;
    }
    Post(m_phaseTrialIndex - 1, m_training ? script.GetTrainingCount() : script.GetTrialCount());
    return result;
}

int EngineMorvath::BeginTrial(int index, bool training) {
    // An unknown trial is reported there; its commands still run, with no row.
    const bool known = EngineBase::BeginTrial(index, training) == 0;
    m_trialIndex = index;
    m_commandPosition = 0;
    m_triggers.clear();
    StopChrono();
    // What the previous trial's list waited for ends with it: its WAIT must
    // not resume this list, nor its page load, nor a post of its form.
    ForgetListWait();
    m_trialOpen = true;
    NoteListResumed();
    const bool ok = RunTrialCommands(m_trialRow);
    return ok && known ? 1 : -1;
}

// ---------------------------------------------------------------------------
// Devices and the runner's own pages

bool EngineMorvath::StartViewer() {
    if (!EngineBase::StartViewer()) return false;
    m_pageWindow.reset();
    if (m_pageFactory) m_pageWindow = m_pageFactory(*this, m_events);
    // The cancel page is ready before any page of the run: Escape, the close
    // box or a page's process that ends then only bring it in front.
    if (m_pageWindow) m_pageWindow->PrepareRunnerPage(CancelPageBody(Text("IDS_EXPERIMENT_CANCELED")));
    return m_pageWindow != nullptr;
}

bool EngineMorvath::StartSoundSystem() {
    if (!EngineBase::StartSoundSystem()) return false;
    PlayNotification("session.wav");
    return true;
}

void EngineMorvath::PlayNotification(const char* name) {
    std::string path = ProgramFile(GetConfig().GetProgramDirectory(), name);
    if (PlayWave(path)) return;
    // A file that is there did not play because of the device or of its
    // content: the lab is told which, not that the file is missing.
    const char* key = "IDS_CANNOT_FIND_SOUND_NOTIFY";
    if (Readable(path))
        key = !m_sound || !m_sound->IsDeviceOpen() ? "IDS_CANNOT_OPEN_SOUND_DEVICE" : "IDS_CANNOT_PLAY_FILE";
    Log("!! %s %s !!", Text(key).c_str(), path.c_str());
}

bool EngineMorvath::ShowInstructions() {
    if (!EngineBase::ShowInstructions()) return false;
    if (!m_pageWindow) return false;
    std::string path = FindInstructionsFile();
    if (!Readable(path)) return false;
    NavigateTo(path);
    return true;
}

void EngineMorvath::StartPhase(int phase) {
    EngineBase::StartPhase(phase);
    std::string title = Text(phase == 1 ? "IDS_TRAINING_PHASE" : "IDS_TEST_PHASE");
    PlayNotification("notify.wav");
    if (!m_pageWindow) return;
    std::string link = pagetext::MakeLink(MakeCommandLink(EXPE_CMD_NEXT_TRIAL), Text("IDS_CLICK_HERE_TO_START"));
    ReplacePageBody(ForPage(pagetext::MakeTitle(title, ALIGN_CENTRE) + pagetext::MakeParagraph(link, ALIGN_CENTRE)));
}

std::string EngineMorvath::ShowFinishedMessage() {
    std::string text = EngineBase::ShowFinishedMessage();
    if (!m_pageWindow) return text;
    std::string file = FindFinalMessageFile();
    if (file.empty()) {
        std::string link = pagetext::MakeLink(MakeCommandLink(EXPE_CMD_FINISHED), Text("IDS_CLICK_HERE_TO_QUIT"));
        ReplacePageBody(ForPage(
            pagetext::MakeTitle(text, ALIGN_CENTRE) + pagetext::MakeParagraph(Text("IDS_THANK_YOU"), ALIGN_CENTRE) +
            pagetext::MakeParagraph("", ALIGN_CENTRE) + pagetext::MakeParagraph(link, ALIGN_CENTRE)));
    } else if (Readable(file)) {
        NavigateTo(file);
    } else {
        Log("!! %s '%s' !!", Text("IDS_CANNOT_SHOW_FINAL_MESSAGE").c_str(), file.c_str());
    }
    return text;
}

std::string EngineMorvath::ShowCanceledMessage() {
    std::string text = EngineBase::ShowCanceledMessage();
    if (m_pageWindow) ReplacePageBody(CancelPageBody(text));
    return text;
}

std::string EngineMorvath::CancelPageBody(const std::string& text) const {
    const std::string link = pagetext::MakeLink(MakeCommandLink(EXPE_CMD_FINISHED), Text("IDS_CLICK_HERE_TO_QUIT"));
    return ForPage(pagetext::MakeTitle(text, ALIGN_CENTRE) + pagetext::MakeParagraph(link, ALIGN_CENTRE));
}

void EngineMorvath::StopDevices() {
    EngineBase::StopDevices();
    StopSound();
    m_pageWindow.reset();
}

bool EngineMorvath::PlayWave(const std::string& path) {
    if (IsVerification()) return CheckWave(path);
    return m_sound && m_sound->Play(path);
}

void EngineMorvath::StopSound() {
    if (m_sound) m_sound->Stop();
}

bool EngineMorvath::CheckWave(const std::string& path) {
    // The player's own decision on the file as it plays it (whole), so that
    // the run never refuses what passes here; the length is that of the data
    // the player cuts.
    waveplay::Layout layout;
    const waveplay::Verdict verdict = waveplay::CheckFile(path.c_str(), &layout);
    if (verdict.Playable()) {
        const double ms = static_cast<double>(layout.dataSize / layout.format.blockAlign) * 1000.0 /
                          static_cast<double>(layout.format.rate);
        Log("\t%s '%s' [%.0f ms]", Text("IDS_AUDIO_STIMULUS").c_str(), path.c_str(), ms);
        return true;
    }
    if (verdict.refusal == waveplay::Refusal::Format)
        ReportError("!! %s (%s) : %s !!", Text("IDS_NON_STANDARD_FORMAT_WAVE").c_str(),
                    DataWave::FormatName(layout.format.Coding()).c_str(), path.c_str());
    else
        ReportError("!! %s (%s) : %s !!", Text("IDS_WAVE_NOT_PLAYABLE").c_str(), verdict.reason.c_str(), path.c_str());
    return false;
}

// ---------------------------------------------------------------------------
// Trial commands

bool EngineMorvath::RunTrialCommands(int) {
    ScriptSectionCommands* section = GetCommandSection();
    const int count = section ? section->GetCommandCount() : 0;
    const bool run = !IsVerification();
    bool ok = true;
    bool going = true;
    m_listWait = ListWait::None;
    for (int i = m_commandPosition; i < count && going; ++i) {
        if (m_ended) return false;
        const MorvathCommand command = SectionCommand(i);
        switch (command.id) {
            case EXPE_CMD_WAIT:
                ok = Wait(command) && ok;
                if (run) {
                    going = false;
                    m_listWait = ListWait::Timer;
                }
                break;
            case EXPE_CMD_SHOW_TEMPLATE: {
                m_expectedPage.clear();
                // Prepared behind the page shown, with the page commands
                // that follow it: it comes in front, and the list goes on
                // after them.
                int aheadEnd = 0;
                if (run && ShowPreparedPage(i, command, &aheadEnd)) {
                    i = aheadEnd - 1;
                    break;
                }
                ok = ShowTemplate(command, m_expectedPage, true) && ok;
                if (run) {
                    going = false;
                    m_listWait = ListWait::Page;
                }
                break;
            }
            case EXPE_CMD_SHOW_MARK:
            case EXPE_CMD_REPLACE_STRING:
            case EXPE_CMD_SHOW_NEXT_TRIAL_MARK:
            case EXPE_CMD_RESET_SCORE:
                if (ExecuteOnce(i)) ok = ExecuteCommand(command) && ok;
                break;
            case EXPE_CMD_NEXT_TRIAL_AUTO:
                ok = PostNextTrialAuto() && ok;
                break;
            case EXPE_CMD_GET_RESPONSES:
                if (ExecuteOnce(i)) ok = GetResponses(command) && ok;
                if (run) {
                    going = false;
                    m_listWait = ListWait::Answers;
                }
                break;
            default:
                ok = ExecuteCommand(command) && ok;
                break;
        }
        m_commandPosition = i + 1;
    }
    // The list stops to wait for an answer or a timer, or has ended: no page
    // stays out of sight. A page still loading comes with its own load.
    if (run && m_listWait != ListWait::Page) ShowPage();
    return ok;
}

bool EngineMorvath::ExecuteOnce(int index) {
    if (!IsVerification()) return true;
    if (index < 0) return false;
    if (static_cast<size_t>(index) >= m_commandDone.size()) m_commandDone.resize(static_cast<size_t>(index) + 1, 0);
    if (m_commandDone[static_cast<size_t>(index)]) return false;
    m_commandDone[static_cast<size_t>(index)] = 1;
    return true;
}

bool EngineMorvath::ExecuteCommand(const MorvathCommand& command) {
    if (m_ended) return false;
    switch (command.id) {
        case EXPE_CMD_PLAY_SOUND:
            return PlaySoundCommand(command);
        case EXPE_CMD_START_CHRONO:
            return StartChrono(command);
        case EXPE_CMD_SHOW_MARK:
            return ShowMark(command);
        case EXPE_CMD_REPLACE_STRING:
            return ReplaceString(command);
        case EXPE_CMD_SHOW_NEXT_TRIAL_MARK:
            return ShowNextTrialMark(command);
        case EXPE_CMD_RESET_SCORE:
            return ResetScoreCommand();
        default:
            ReportError("!! %s : %s !!", Text("IDS_UNKNOWN_COMMAND").c_str(), command.text.c_str());
            return false;
    }
}

void EngineMorvath::ExecutePageCommand(const std::string& text, std::int64_t actNs, std::int64_t receivedNs) {
    m_commandNs = actNs != 0 ? actNs : receivedNs != 0 ? receivedNs : platform::GetClock().NowNs();
    // No frame after the subject's first act since START_CHRONO starts the
    // clock, whatever the act; a command no act gave is none.
    if (actNs != 0 && m_chronoMode == ChronoMode::Started && !m_chronoFirstActNs) m_chronoFirstActNs = m_commandNs;
    const MorvathCommand given = MorvathCommand::Of(text);
    const int command = given.id;
    // After a stop only the cancel page's way out is left: a click queued
    // before it must not bring back a phase page or end a trial.
    if (m_ended && command != EXPE_CMD_FINISHED) return;
    // Nothing on the runner's empty page commands: a command still coming
    // is from the page shown before it.
    if (m_trialPageRefused && command != EXPE_CMD_FINISHED) return;
    const std::string head = given.key.GetHead();
    const int id = m_commandParser.GetId(head.c_str());
    const int limit = m_commandParser.GetRetriggerable(head.c_str());
    bool allowed = true;
    if (limit > 0) {
        if (id != 0) {
            allowed = CheckTrigger(id, limit);
        } else {
            ReportError("%s : %s", Text("IDS_CANNOT_LIMIT_COMMAND_TRIGGER_WITHOUT_ID").c_str(), head.c_str());
        }
    }
    if (!allowed) {
        ShowBox("IDS_DISABLED_COMMAND");
        return;
    }
    if (m_chronoMode == ChronoMode::WaitsForCommand && m_chronoCommandId == id && !m_chronoOriginNs)
        m_chronoOriginNs = m_commandNs;
    switch (command) {
        case EXPE_CMD_INSTRUCTIONS_READ:
            if (m_stopping) break;
            ResetPhaseState();
            NextTrial();
            break;
        case EXPE_CMD_SHOW_TEMPLATE: {
            std::string page;
            ShowTemplate(given, page);
            break;
        }
        case EXPE_CMD_NEXT_TRIAL: {
            const bool test = !m_training && m_eventSectionActive;
            if (m_phaseTrialIndex > 0 && m_trialOpen) {
                m_trialOpen = false;
                if (!EndTrial(!test) && IsResponseFileFailed()) {
                    // The subject's answers can no longer be kept.
                    Cancel();
                    return;
                }
            }
            StopSound();
            // At the run's stop the trial's line is written, and nothing of
            // the next trial (or of the end) comes before the cancel page.
            if (!m_stopping) NextTrial();
            break;
        }
        case EXPE_CMD_POST_RESPONSES:
            PostResponses(text);
            break;
        case EXPE_CMD_FINISHED:
            if (m_pageWindow) m_pageWindow->Close();
            break;
        default:
            ExecuteCommand(given);
            // A page command that wrote the page shown leaves it on screen as
            // it wrote it (also when part of it failed).
            if (command == EXPE_CMD_REPLACE_STRING || command == EXPE_CMD_SHOW_MARK ||
                command == EXPE_CMD_SHOW_NEXT_TRIAL_MARK)
                ShowPage();
            break;
    }
}

bool EngineMorvath::CheckTrigger(int id, int limit) {
    auto found = std::find_if(m_triggers.begin(), m_triggers.end(), [id](const CMD_TRIGGER& t) { return t.id == id; });
    if (found == m_triggers.end()) {
        m_triggers.push_back({id, 1, limit});
        return 1 <= limit;
    }
    ++found->count;
    if (found->count <= found->limit) return true;
    found->count = found->limit;
    return false;
}

bool EngineMorvath::HasParams(const MorvathCommand& command) {
    if (command.key.GetParamCount() > 0) return true;
    ReportError("!! %s (0) : %s <?> !!", Text("IDS_INCORRECT_NUM_PARAM").c_str(), command.text.c_str());
    return false;
}

bool EngineMorvath::Wait(const MorvathCommand& command) {
    if (!HasParams(command)) return false;
    const ScriptKeyBase& key = command.key;
    // A negative time is no time at all.
    int ms = std::max(0, platform::AtoI(Resolved(key.GetParam(0)).c_str()));
    if (IsVerification()) {
        Log("\t%s : %d", Text("IDS_WAIT").c_str(), ms);
    } else {
        m_waitMs = ms;
        m_waitDeadlineNs = platform::GetClock().NowNs() + static_cast<std::int64_t>(ms) * 1'000'000;
    }
    return true;
}

bool EngineMorvath::ShowTemplate(const MorvathCommand& command, std::string& page, bool trialPage) {
    if (!HasParams(command)) return false;
    std::string name = Resolved(command.key.GetParam(0));
    std::optional<std::string> file = StimulusFile(GetConfig().GetDirStimuli(), name);
    page = file.value_or(std::string());
    const std::string shown = file ? *file : name;
    const PageFileKind kind = file ? JudgePageFile(*file) : PageFileKind::Unreadable;
    // A page that is no regular file (a FIFO, a device) or that leads outside
    // the folders would never load: it is named before the subject starts.
    const char* refusal = kind == PageFileKind::NotRegular ? "IDS_PAGE_NOT_A_FILE"
                          : kind == PageFileKind::Outside  ? "IDS_PAGE_FILE_REFUSED"
                                                           : nullptr;
    if (IsVerification()) {
        if (kind == PageFileKind::Regular) {
            Log("\t%s : '%s'", Text("IDS_TEMPLATE_PAGE").c_str(), shown.c_str());
            return true;
        }
        Log("!! %s : '%s' !!", Text(refusal ? refusal : "IDS_CANNOT_READ_FILE").c_str(), shown.c_str());
        return false;
    }
    if (m_pageWindow && kind == PageFileKind::Regular) {
        NavigateTo(*file);
        return true;
    }
    // The page shown before (another trial's, with live links) must not
    // answer for this one: the runner's empty page replaces it before the
    // box, which holds the loop while the subject may still click.
    if (trialPage && m_pageWindow) {
        ReplacePageBody(std::string());
        m_trialPageRefused = true;
    }
    ReportError("!! %s : '%s' !!", Text(refusal ? refusal : "IDS_CANNOT_DISPLAY_FILE").c_str(), shown.c_str());
    return false;
}

void EngineMorvath::StopChrono() {
    m_chronoMode = ChronoMode::Off;
    m_chronoCommandId = 0;
    m_chronoOriginNs.reset();
    m_chronoFrameNs.reset();
    m_chronoFrameSeenNs.reset();
    m_chronoShownBefore = false;
    m_chronoFrameProven = true;
    m_chronoActBeforeFrame = false;
    m_chronoStoppedBeforeFrame = false;
    m_chronoFirstActNs.reset();
    m_chronoReported = false;
    StopAwaitingFrames();
}

bool EngineMorvath::StartChrono(const MorvathCommand& command) {
    StopChrono();
    if (IsVerification()) Log("\t%s : %s", Text("IDS_START_CHRONO").c_str(), command.text.c_str());
    const ScriptKeyBase& key = command.key;
    if (key.GetParamCount() == 0) {
        // The clock runs from now until the window says when the page, as
        // the commands before this one left it, reached the screen: the
        // subject's time starts when the page is seen, not when it was
        // asked for or loaded.
        m_chronoMode = ChronoMode::Started;
        m_chronoOriginNs = platform::GetClock().NowNs();
        // The runner's own page in front is no page of the trial's to prove.
        if (m_pageWindow && !IsVerification() && !m_runnerPageShown) AskFrameStamp();
        return true;
    }
    if (key.GetParamName(0) == "WITHCOMMAND") {
        std::string options = "{" + key.GetParamValue(0) + "}";
        if (!m_commandParser.HasId(options.c_str())) {
            ReportError("!! %s ; %s : %s !!", Text("IDS_SYNTAX_ERROR").c_str(), key.GetHead().c_str(),
                        Text("IDS_COMMAND_WITHOUT_ID").c_str());
            return false;
        }
        m_chronoMode = ChronoMode::WaitsForCommand;
        m_chronoCommandId = m_commandParser.GetId(options.c_str());
        return true;
    }
    ReportError("!! %s : %s <%s> !!", Text("IDS_SYNTAX_ERROR").c_str(), key.GetHead().c_str(), key.GetParam(0).c_str());
    return false;
}

bool EngineMorvath::PlaySoundCommand(const MorvathCommand& command) {
    if (!HasParams(command)) return false;
    std::string name = Resolved(command.key.GetParam(0));
    std::optional<std::string> file = StimulusFile(GetConfig().GetDirStimuli(), name);
    if (file && Readable(*file) && PlayWave(*file)) return true;
    ReportError("!! %s %s !!", Text("IDS_CANNOT_PLAY_FILE").c_str(), file ? file->c_str() : name.c_str());
    return false;
}

std::optional<std::string> EngineMorvath::ReadBody(const MorvathCommand& command) {
    if (!m_pageWindow) return std::string();
    std::optional<std::string> body = m_pageWindow->GetBody();
    // A read the stop, the window's closing or the run's end in the page
    // ended is theirs to tell.
    if (!body && !m_pageWindow->IsEnding() && !IsStopRequested(0))
        ReportError("!! %s : %s !!", Text("IDS_PAGE_BODY_NOT_READ").c_str(), command.text.c_str());
    return body;
}

bool EngineMorvath::ReplaceString(const MorvathCommand& command) {
    if (!HasParams(command)) return false;
    const ScriptKeyBase& key = command.key;
    // What was not read is not written: an empty body would blank the page.
    std::optional<std::string> read = ReadBody(command);
    if (!read) return false;
    std::string body = std::move(*read);
    for (int i = 0; i < key.GetParamCount(); ++i) {
        std::string name = key.GetParamName(i);
        std::string value = ExpandResponseVariable(Resolved(key.GetParamValue(i)).c_str());
        pagetext::ReplaceAll(body, ForPage(name), ForPage(value));
        if (IsVerification()) Log("\t%s '%s' => '%s'", Text("IDS_REPLACE_STRING").c_str(), name.c_str(), value.c_str());
    }
    if (m_pageWindow) {
        NotePageChange();
        m_pageWindow->ReplaceBody(body);
    }
    return true;
}

bool EngineMorvath::ShowMark(const MorvathCommand& command) {
    const ScriptKeyBase& key = command.key;
    std::optional<std::string> read = ReadBody(command);
    if (!read) return false;
    std::string body = std::move(*read);
    pagetext::NormaliseClosingAnchors(body);
    bool ok = true;
    ScriptBase& script = GetScript();
    for (int i = 0; i < key.GetParamCount(); ++i) {
        const std::string param = key.GetParam(i);
        std::string shown;
        std::string value;
        if (platform::ToUpperAscii(param).find("$RESP_STATUS") == std::string::npos) {
            shown = Resolved(param);
            value = ExpandResponseVariable(shown.c_str());
        } else {
            shown = param;
            value = ExpandResponseVariable(shown.c_str());
            if (value == "err")
                value = script.GetMarkErr();
            else if (value == "xxx")
                value = script.GetMarkXxx();
            else if (value == "ok")
                value = script.GetMarkOk();
            else if (value == "na")
                value = script.GetMarkNa();
        }
        if (!shown.empty() && !value.empty() && value[0] != '$' && value[0] != '#') {
            shown = value;
            if (IsVerification()) {
                Log("\t%s : %s => %s", Text("IDS_SHOW_HIDDEN_MARK").c_str(), param.c_str(), value.c_str());
            }
        } else {
            ReportError("!! %s : %s <%s> !!", Text("IDS_SYNTAX_ERROR").c_str(), key.GetHead().c_str(), param.c_str());
            ok = false;
        }
        if (!m_pageWindow) continue;
        switch (pagetext::InsertAtMarks(body, ForPage(param), ForPage(shown))) {
            case pagetext::MarkResult::Inserted:
                break;
            case pagetext::MarkResult::NoMark:
                ReportError("!! %s : %s !!", Text("IDS_CANNOT_FIND_MARK").c_str(),
                            ("MARKHIDDEN::" + param + ">").c_str());
                ok = false;
                break;
            case pagetext::MarkResult::NoClosingTag:
                ReportError("!! %s : %s !!", Text("IDS_CANNOT_FIND_MARK").c_str(), "</A>");
                ok = false;
                break;
        }
    }
    if (m_pageWindow) {
        NotePageChange();
        m_pageWindow->ReplaceBody(body);
    }
    return ok;
}

bool EngineMorvath::ShowNextTrialMark(const MorvathCommand& command) {
    if (!m_pageWindow) return true;
    std::optional<std::string> read = ReadBody(command);
    if (!read) return false;
    std::string body = std::move(*read);
    const std::string link = MakeCommandLink(EXPE_CMD_NEXT_TRIAL);
    if (body.find(link) == std::string::npos) {
        ReportError("!! %s : %s !!", Text("IDS_CANNOT_FIND_MARK").c_str(), link.c_str());
        return false;
    }
    if (!pagetext::NameToHref(body, link)) {
        ReportError("!! %s : %s...%s !!", Text("IDS_CANNOT_FIND_MARK").c_str(), "<A NAME=", link.c_str());
        return false;
    }
    NotePageChange();
    m_pageWindow->ReplaceBody(body);
    return true;
}

bool EngineMorvath::ResetScoreCommand() {
    ResetScores();
    return true;
}

bool EngineMorvath::PostNextTrialAuto() {
    if (!IsVerification()) m_events.PostNextTrialAuto(m_runStep);
    return true;
}

std::string EngineMorvath::ExpandResponseVariable(const char* field) {
    std::string result = EngineBase::ExpandResponseVariable(field);
    static const std::string kName = "$COMMAND_TRIGGER_COUNT";
    std::string upper = platform::ToUpperAscii(field ? field : "");
    size_t at = upper.find(kName);
    if (at == std::string::npos) return result;
    std::string options = "{" + upper.substr(at + kName.size()) + "}";
    if (!m_commandParser.HasId(options.c_str())) {
        Log("!! %s : %s ; <%s> %s !!", Text("IDS_SYNTAX_ERROR").c_str(), Text("IDS_RESPONSE_FORMAT").c_str(),
            field ? field : "", Text("IDS_COMMAND_WITHOUT_ID").c_str());
        return result;
    }
    const int id = m_commandParser.GetId(options.c_str());
    int count = 0;
    for (const CMD_TRIGGER& t : m_triggers) {
        if (t.id == id) {
            count = t.count;
            break;
        }
    }
    return platform::FormatC("%d", count);
}

// ---------------------------------------------------------------------------
// Responses

bool EngineMorvath::IsResponseItemActive(int item) {
    // Record 0 belongs to no RESPONSE_ITEM key.
    if (item <= 0 || item > GetResponseItemCount() || item >= static_cast<int>(m_activeItems.size())) return false;
    return m_activeItems[static_cast<size_t>(item)] == 1;
}

int EngineMorvath::EvaluateResponseItem(int item) {
    std::string answer = GetResponse(item);
    if (answer.empty()) return RESPONSE_NONE;
    std::string expected = GetCorrectResponse(m_trialRow, item);
    if (expected.empty()) return RESPONSE_NOT_EXPECTED;
    return CompareResponse(answer, expected);
}

bool EngineMorvath::GetResponses(const MorvathCommand& command) {
    bool ok = true;
    const ScriptKeyBase& key = command.key;
    if (IsVerification()) Log("\t%s : %s", Text("IDS_START_INPUT").c_str(), command.text.c_str());
    const int count = GetResponseItemCount();
    m_activeItems.assign(static_cast<size_t>(count) + 1, 0);
    // A new answer window: a post of the page answers it.
    m_answeredPage = 0;
    std::string block = key.GetParamValueByName("RESPONSE_BLOCK");
    if (block.empty()) block = platform::FormatC("1-%d", count - 1);
    DataListOrder order;
    order.Set(block.c_str(), count - 1);
    if (order.IsOutOfRange()) {
        Log("!! %s >%d  %s!!", Text("IDS_RESPONSE_ITEM").c_str(), count - 1, Text("IDS_IGNORED").c_str());
        ok = false;
    } else {
        for (int i = 0; i < order.GetCount(); ++i) {
            int n = order.GetAt(i);
            if (n >= 0 && n <= count) m_activeItems[static_cast<size_t>(n)] = 1;
        }
    }
    if (IsVerification()) {
        std::string line = Text("IDS_RESPONSE_BLOCK") + " :";
        for (int k = 0; k <= count; ++k) {
            if (IsResponseItemActive(k)) line += platform::FormatC(" %d", k);
        }
        Log("\t\t%s", line.c_str());
    }
    m_nonResponseAuthorised = -1;
    std::string authorised = key.GetParamValueByName("NON_RESPONSE_AUTHORISED");
    if (authorised.empty()) authorised = "yes";
    if (platform::EqualsNoCase(authorised, "yes")) {
        m_nonResponseAuthorised = 1;
    } else if (platform::EqualsNoCase(authorised, "no")) {
        m_nonResponseAuthorised = 0;
    } else {
        Log("!! %s : %s <%s>!!", Text("IDS_SYNTAX_ERROR").c_str(), "NON_RESPONSE_AUTHORISED", authorised.c_str());
        ok = false;
    }
    if (IsVerification() && m_nonResponseAuthorised >= 0) {
        Log("\t\t%s : %s", Text("IDS_NON_RESPONSE_AUTHORISED").c_str(),
            Text(m_nonResponseAuthorised == 1 ? "IDS_YES" : "IDS_NO").c_str());
    }
    return ok;
}

bool EngineMorvath::PostResponses(const std::string& text) {
    const int count = GetResponseItemCount();
    bool anyActive = false;
    for (int i = 1; i < count; ++i) anyActive = anyActive || IsResponseItemActive(i);
    // While the list waits for its WAIT or its page, a post (a second click on
    // a submit button) must neither skip the wait nor run a command twice.
    if (!anyActive && (m_listWait == ListWait::Timer || m_listWait == ListWait::Page)) return true;
    // The page's answer was taken and the list ran on (a NEXT_TRIAL_AUTO
    // on its way): a second post of that page, before the next (a Return on
    // the button just clicked, a double click), is no second answer. It
    // would time the trial from its own act and run the trial's commands
    // again.
    if (!anyActive && m_answeredPage != 0 && m_answeredPage == m_pageNumber) {
        Log("\t%s", Text("IDS_SECOND_POST_OF_ANSWERED_PAGE").c_str());
        return true;
    }

    if (m_chronoOriginNs) {
        // The frame that showed the page when it came before the subject's
        // first act; never a frame after it, never a later repaint. An act
        // before the page was on screen took no time; with no frame to come
        // (the runner's page, a page gone), the command's instant.
        ReactionOrigin::Facts facts;
        facts.armed = m_chronoMode == ChronoMode::WaitsForCommand;
        facts.startNs = *m_chronoOriginNs;
        facts.actNs = m_chronoFirstActNs.value_or(m_commandNs);
        if (m_chronoMode == ChronoMode::Started) {
            // An answer taken while the page's frame is still awaited (the
            // window closed first, or the page is yet to be shown) came
            // before the page was on screen, whoever gave it (a page's
            // script may send its form).
            if (ChronoAwaitsFrame()) {
                m_chronoActBeforeFrame = true;
                m_chronoStoppedBeforeFrame = m_stopping;
            }
            facts.frameNs = m_chronoFrameNs;
            facts.frameProven = m_chronoFrameProven;
            facts.shownBefore = m_chronoShownBefore;
            facts.notShownAtAct = m_chronoActBeforeFrame;
        }
        const ReactionOrigin::Decision decision = ReactionOrigin::Decide(facts);
        m_chronoOriginUsed = decision.kind;
        m_chronoActNs = facts.actNs;
        // Whole milliseconds, cut, as every reaction time. An act stamped
        // before the clock started (while the armed command was still on
        // its way) took no time, nor did one before the page was on screen.
        const std::int64_t ns = decision.originNs ? m_commandNs - *decision.originNs : 0;
        SetReactionTime(static_cast<std::uint32_t>(std::max<std::int64_t>(ns / 1'000'000, 0)));
    }
    // A frame stamp that comes after an answer was taken starts nothing.
    StopAwaitingFrames();
    bool ok = true;
    const bool image = text.find(".x=", 1) != std::string::npos;
    ScriptKeyBase key;
    key.SetValue(pagetext::PostToParams(text).c_str());
    ScriptBase& script = GetScript();
    for (int p = 0; p < key.GetParamCount(); ++p) {
        std::string name = key.GetParamName(p);
        std::string value = key.GetParamValue(p);
        if (image && name.size() >= 2 &&
            (name.compare(name.size() - 2, 2, ".x") == 0 || name.compare(name.size() - 2, 2, ".y") == 0)) {
            value = name.substr(0, name.size() - 2);
            name = "$ID_SUBMIT";
        }
        int item = 0;
        for (int j = 1; j < count; ++j) {
            if (script.GetResponseItemLabel(j) == name) {
                item = j;
                break;
            }
        }
        if (item == 0) {
            ReportError("!! %s: %s !!", Text("IDS_UNKNOWN_RESPONSE_ITEM").c_str(), name.c_str());
            ok = false;
            continue;
        }
        if (!IsResponseItemActive(item)) continue;
        SetResponse(value.c_str(), item);
        const int values = script.GetResponseItemValueCount(item);
        if (values > 0) {
            bool known = false;
            for (int v = 0; v < values && !known; ++v) known = script.GetResponseItemValue(item, v) == value;
            if (!known) {
                ReportError("!! %s : %s => %s!!", Text("IDS_UNKNOWN_RESPONSE_VALUE").c_str(), name.c_str(),
                            value.c_str());
                ok = false;
            }
        }
    }
    // Evaluated at every post, counted only at the one that closes the
    // answer window: a refused incomplete form is no trial of its own.
    const int status = EvaluateResponses(true);
    if (status == RESPONSE_NONE && m_nonResponseAuthorised == 0) {
        ShowBox("IDS_RESPONSE_LACKING");
        return ok;
    }
    // The answer window closes: the log says, once for the trial, where its
    // reaction time began.
    if (m_chronoOriginNs && !m_chronoReported) {
        m_chronoReported = true;
        const char* origin =
            m_chronoOriginUsed == ChronoOrigin::Frame           ? "IDS_CHRONO_FROM_FRAME"
            : m_chronoOriginUsed == ChronoOrigin::CommandShown  ? "IDS_CHRONO_FROM_COMMAND_SHOWN"
            : m_chronoOriginUsed == ChronoOrigin::Click         ? "IDS_CHRONO_FROM_CLICK"
            : m_chronoOriginUsed == ChronoOrigin::FrameUnproven ? "IDS_CHRONO_FROM_UNPROVEN_FRAME"
            : m_chronoOriginUsed == ChronoOrigin::BeforeFrame
                ? (m_chronoStoppedBeforeFrame ? "IDS_CHRONO_STOPPED_BEFORE_FRAME" : "IDS_CHRONO_BEFORE_FRAME")
                : "IDS_CHRONO_FROM_COMMAND";
        Log("%s (%d) : %s", Text("IDS_START_CHRONO").c_str(), m_trialIndex + 1, Text(origin).c_str());
        if (m_chronoMode == ChronoMode::Started) {
            // Both times the verdict compared, from START_CHRONO: the page's
            // frame (none when no frame came) and the subject's act.
            const auto since = [this](std::int64_t ns) {
                return platform::FormatC("%+.1f", static_cast<double>(ns - *m_chronoOriginNs) / 1e6);
            };
            Log("\t\t%s : %s ; %s : %s", Text("IDS_CHRONO_FRAME_TIME").c_str(),
                m_chronoFrameSeenNs ? since(*m_chronoFrameSeenNs).c_str() : Text("IDS_CHRONO_NO_FRAME").c_str(),
                Text("IDS_CHRONO_ACT_TIME").c_str(), since(m_chronoActNs).c_str());
            ++m_chronoTrials;
            if (m_chronoOriginUsed == ChronoOrigin::Command || m_chronoOriginUsed == ChronoOrigin::FrameUnproven)
                ++m_chronoTrialsFromCommand;
            else if (m_chronoOriginUsed == ChronoOrigin::BeforeFrame)
                ++m_chronoTrialsBeforeFrame;
        }
    }
    if (!m_training) {
        for (int i = 1; i < count; ++i) {
            if (!IsResponseItemActive(i)) continue;
            RESPONSE_ITEM& record = m_items[static_cast<size_t>(i)];
            if (record.status == RESPONSE_CORRECT || record.status == RESPONSE_WRONG) {
                ++record.evaluated;
                if (record.status == RESPONSE_CORRECT) ++record.correct;
            }
        }
    }
    std::fill(m_activeItems.begin(), m_activeItems.end(), 0);
    m_answeredPage = m_pageNumber;
    NoteListResumed();
    RunTrialCommands(m_trialRow);
    return ok;
}

// ---------------------------------------------------------------------------
// Verification

bool EngineMorvath::IsPageName(const std::string& path) {
    // The browser reads a file of this machine as HTML by its name alone.
    for (const char* extension : {".htm", ".html"}) {
        const std::string_view end(extension);
        if (path.size() > end.size() &&
            platform::EqualsNoCase(std::string_view(path).substr(path.size() - end.size()), end))
            return true;
    }
    return false;
}

int EngineMorvath::RefuseNonPage(const char* key) {
    const std::string text = Text(key);
    Log("!! %s !!", text.c_str());
    ShowCancelError(text.c_str());
    return 1;
}

int EngineMorvath::RunSimulation() {
    // Each simulated trial looks up the script and the language file many
    // times: within the pass a file is asked about once per interval.
    platform::IniFile::SteadyPhase steady;
    Post(PROGRESS_CHECKING_SCRIPT, PROGRESS_CHECKING_SCRIPT);
    SetVerification(true);
    SetLogVerbose(true);
    int result = 1;
    auto finish = [&](int r) {
        if (r != 0) DiscardCreatedResponseFile();
        return r;
    };
    if (!PrepareRun(true)) return finish(1);
    if (IsStopRequested(0)) return finish(1);
    Log("\n===== %s ======\n", Text("IDS_SIMULATION").c_str());
    Post(PROGRESS_SIMULATION, PROGRESS_SIMULATION);
    ScriptBase& script = GetScript();
    m_commandDone.assign(static_cast<size_t>(std::max(0, script.GetEventCommandCount())), 0);
    if (!EngineBase::ShowInstructions()) {
        ShowCancelError(Text("IDS_CANNOT_SHOW_INSTRUCTIONS").c_str());
        return finish(1);
    }
    // The browser shows any other file as plain text, where no link can
    // start the trials: the subject would sit before it until Escape.
    if (!IsPageName(FindInstructionsFile())) return finish(RefuseNonPage("IDS_INSTRUCTIONS_NOT_A_PAGE"));
    Log("%s : %s", Text("IDS_SHOW_INSTRUCTIONS").c_str(), Text("IDS_DONE").c_str());
    bool ok = true;
    for (bool training : {true, false}) {
        m_training = training;
        const int n = training ? BeginTrainingPhase() : BeginTestPhase();
        if (IsStopRequested(0)) return finish(1);
        int nextBreak = 0;
        for (int k = 0; k < n; ++k) {
            SelectEventSection();
            if (BeginTrial(k, training) < 0) ok = false;
            // Every test trial's line is built and checked, as the main
            // runner's verification does; the log shows the first.
            if (!training) {
                EvaluateResponses(false);
                if (!EndTrial(false)) ok = false;
            }
            if (IsStopRequested(0)) return finish(1);
            Post(k, n);
            if (!training && script.GetBreakTrial(nextBreak) == k + 1) {
                std::string section = script.GetBreakSection(nextBreak);
                Log("--- %s '%s' ---", Text("IDS_BREAK_WITH_COMMAND").c_str(), section.c_str());
                SelectExtraSection(section.c_str());
                ++nextBreak;
            }
        }
    }
    if (!script.GetFinalMessageFile().empty()) {
        const std::string finalPage = FindFinalMessageFile();
        if (finalPage.empty()) {
            ShowCancelError(Text("IDS_CANNOT_SHOW_FINAL_MESSAGE").c_str());
            return finish(1);
        }
        // As the instructions: a final message in plain text has no link
        // that ends the run.
        if (!IsPageName(finalPage)) return finish(RefuseNonPage("IDS_FINAL_MESSAGE_NOT_A_PAGE"));
        Log("%s : %s", Text("IDS_SHOW_FINAL_MESSAGE").c_str(), Text("IDS_DONE").c_str());
    }
    if (ok) {
        Log("\n%s", Text("IDS_SIMULATION_SUCCESS").c_str());
        result = 0;
    } else {
        std::string failure = Text("IDS_SIMULATION_FAILURE");
        Log("!! %s !!", failure.c_str());
        ShowCancelError(failure.c_str());
        OfferHelp(PackageConfig::HELP_SCRIPTBASE);
    }
    return finish(result);
}
