#include "HtmlPageProxy.h"

#include <QCoreApplication>
#include <QPointer>
#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

#include "Clock.h"
#include "HtmlBrowser.h"
#include "Events.h"
#include "HtmlFrameWnd.h"
#include "LibResourceString.h"
#include "LogExperiment.h"
#include "MorvathEventQueue.h"
#include "PageText.h"
#include "TextCodec.h"

namespace {

std::string Text(const char* key) {
    const LibResourceString* strings = LibResourceString::GetInstance();
    return strings ? strings->GetString(key) : std::string(key);
}

// A line of the log that tells what happened, not an error.
void LogNotice(const char* key, const std::string& detail) {
    if (LogExperiment* log = LogExperiment::GetInstance()) log->Write("\t%s : %s", Text(key).c_str(), detail.c_str());
}

void LogError(const char* key, const std::string& detail) {
    LogExperiment* log = LogExperiment::GetInstance();
    if (!log) return;
    const LibResourceString* strings = LibResourceString::GetInstance();
    const std::string text = strings ? strings->GetString(key) : std::string(key);
    if (detail.empty())
        log->Write("!! %s !!", text.c_str());
    else
        log->Write("!! %s : %s !!", text.c_str(), detail.c_str());
}

// A page's text as one short log line: no line break or other control
// character of the page's reaches the log.
std::string LogSafe(const std::string& text) {
    constexpr size_t MAX_LENGTH = 200;
    std::string safe = text.substr(0, MAX_LENGTH);
    for (char& c : safe)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    if (text.size() > MAX_LENGTH) safe += "...";
    return safe;
}

// Once per run: whether the run's reaction times end where the subject
// acted (the X server's stamps) or where the window got the act.
void NoteActDating(const HtmlBrowser::ActDating& counts) {
    if (counts.byServer + counts.atArrival == 0) return;
    LogExperiment* log = LogExperiment::GetInstance();
    if (!log) return;
    if (counts.atArrival == 0)
        log->Write("%s : %zu", Text("IDS_ACT_TIMES_FROM_SERVER").c_str(), counts.byServer);
    else
        log->Write("%s : %zu / %zu", Text("IDS_ACT_TIMES_AT_ARRIVAL").c_str(), counts.atArrival,
                   counts.byServer + counts.atArrival);
}

const char* ProofAwaitedKey(FrameProver::Awaited awaited) {
    switch (awaited) {
        case FrameProver::Awaited::MarkerComing:
            return "IDS_PROOF_AWAITS_MARKER";
        case FrameProver::Awaited::MarkerGoing:
            return "IDS_PROOF_AWAITS_MARKER_GONE";
        case FrameProver::Awaited::PageMove:
            return "IDS_PROOF_AWAITS_PAGE_MOVE";
        case FrameProver::Awaited::RaisedFlush:
            return "IDS_PROOF_AWAITS_RAISED_FRAME";
        case FrameProver::Awaited::FrontMarker:
            return "IDS_PROOF_AWAITS_FRONT_MARKER";
    }
    return "";
}

// Runs a call on the GUI thread, after the calls queued before it.
bool OnGuiThread(std::function<void()> call) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return false;
    return QMetaObject::invokeMethod(app, std::move(call), Qt::QueuedConnection);
}

}  // namespace

struct HtmlPageProxy::Shared {
    std::mutex mutex;
    MorvathEventQueue* events = nullptr;  // none once the engine has gone
    bool created = false;
    bool abandoned = false;  // the engine stopped waiting for the window
    std::atomic<bool> closed{false};
    std::atomic<bool> ending{false};
    // The engine closes the window (GUI thread only): whatever the window
    // system calls that close, it is no request of the subject's.
    bool closing = false;
    // The body calls the engine waits for, which End ends.
    std::vector<platform::ManualResetEvent*> waiting;
    // Set once the window was made, and once it closed: a wait of the
    // engine's thread ends on them, and on the run's stop event.
    platform::ManualResetEvent createdEvent;
    platform::ManualResetEvent closedEvent;
    platform::Event* stop = nullptr;
    QPointer<HtmlFrameWnd> frame;  // GUI thread only

    void Post(MorvathEvent event) {
        std::lock_guard<std::mutex> lock(mutex);
        if (events) events->Post(std::move(event));
    }
    // The subject's Escape (told with its time), the page's process gone,
    // or the subject's close box: the run ends once the engine takes the
    // event, which keeps what the subject did before it (an answer clicked
    // just before, whichever report reaches it first). A body call waiting
    // for the page meanwhile (its script holds its renderer, or it went and
    // will never answer) ends now, and every later one at once, so that the
    // engine gets back to its queue. False when no engine takes it any more.
    bool End(MorvathEvent told) {
        std::lock_guard<std::mutex> lock(mutex);
        if (!events) return false;
        ending = true;
        for (platform::ManualResetEvent* call : waiting) call->Set();
        events->Post(std::move(told));
        return true;
    }
    void EndByEscape(std::int64_t pressedNs) {
        End({MorvathEventKind::PageKey, std::string(), PAGE_KEY_ESCAPE, 0, pressedNs});
    }
    void OnClosed() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            closed = true;
            if (events) events->PostQuit();
        }
        closedEvent.Set();
    }
    HtmlBrowser* Browser() const { return frame ? frame->GetBrowser() : nullptr; }
    void CloseFrame() {
        if (!frame) return;
        closing = true;
        frame->close();
    }
};

namespace {

// One answer from the GUI thread.
template <class T>
struct Answer {
    bool done = false;
    T value{};
    platform::ManualResetEvent given;
};

// Waits for the answer as long as it takes: a page whose script keeps its
// renderer busy delays it, and no time may take its place (a read given up
// would have its command write an empty page). The window's closing and the
// run's stop end the wait at once, with none; so does the run's end in the
// page for a call on the experiment's page (`ending`).
template <class T>
std::optional<T> Await(HtmlPageProxy::Shared& shared, const std::shared_ptr<Answer<T>>& answer, bool ending) {
    if (ending) {
        std::lock_guard<std::mutex> lock(shared.mutex);
        if (shared.ending) return std::nullopt;
        shared.waiting.push_back(&answer->given);
    }
    platform::WaitForAny({&answer->given, &shared.closedEvent, shared.stop});
    std::lock_guard<std::mutex> lock(shared.mutex);
    if (ending) std::erase(shared.waiting, &answer->given);
    if (answer->done) return answer->value;
    return std::nullopt;
}

template <class T>
void Give(const std::shared_ptr<HtmlPageProxy::Shared>& shared, const std::shared_ptr<Answer<T>>& answer, T value) {
    {
        std::lock_guard<std::mutex> lock(shared->mutex);
        answer->value = std::move(value);
        answer->done = true;
    }
    answer->given.Set();
}

}  // namespace

std::unique_ptr<HtmlPageProxy> HtmlPageProxy::Create(MorvathEventQueue& events,
                                                     const std::vector<std::string>& commandFolders,
                                                     platform::Event* stop, int createWaitMs) {
    auto shared = std::make_shared<Shared>();
    shared->events = &events;
    shared->stop = stop;
    const bool queued = OnGuiThread([shared, commandFolders] {
        {
            std::lock_guard<std::mutex> lock(shared->mutex);
            if (shared->abandoned) return;
        }
        auto* frame = new HtmlFrameWnd();
        HtmlBrowser* browser = frame->GetBrowser();
        browser->SetCommandFolders(commandFolders);
        if (const LibResourceString* strings = LibResourceString::GetInstance())
            browser->SetMenuLabel(
                QString::fromStdString(platform::DecodeForDisplay(strings->GetString("IDS_FONT_SIZE_MENU"))));
        browser->SetCommandHandler([shared](const HtmlCommand& command) {
            if (std::optional<std::string> text = pagetext::CommandFromLink(command.address, command.body))
                shared->Post({MorvathEventKind::PageCommand, *text, 0, command.showing, command.actNs});
        });
        browser->SetLoadHandler([shared](const std::string& path, std::uint64_t showing) {
            shared->Post({MorvathEventKind::PageLoaded, path, 0, showing});
        });
        browser->SetLoadFailedHandler([shared](const std::string& path, std::uint64_t showing) {
            shared->Post({MorvathEventKind::PageLoadFailed, path, 0, showing});
        });
        // Commands from a page that may not command are not the run's: the
        // log tells it once for that page, with their number, and the run
        // goes on.
        browser->SetRefusalHandler([](const std::string& page, int count) {
            LogError("IDS_PAGE_COMMAND_REFUSED", LogSafe(page) + " (" + std::to_string(count) + ")");
        });
        // A box a page's script asked for is never shown (the subject could
        // be held by it), nor the question before leaving a page: the log
        // notes it once per document, as what the window did, not as a
        // fault.
        browser->SetDialogHandler([](const std::string& page, const char* dialog) {
            if (std::string(dialog) == "beforeunload")
                LogNotice("IDS_PAGE_LEAVE_ANSWERED", LogSafe(page));
            else
                LogNotice("IDS_PAGE_DIALOG_ANSWERED", LogSafe(page) + " (" + dialog + ")");
        });
        // A proof that lasts is told once a page, with what it waits for:
        // the log says why a run waits; the proof goes on.
        browser->SetLongProofHandler([](const std::string& page, FrameProver::Awaited awaited) {
            LogNotice("IDS_PAGE_PROOF_WAITS", LogSafe(page) + " (" + Text(ProofAwaitedKey(awaited)) + ")");
        });
        browser->SetPreparedHandler([shared](const std::string& path) {
            shared->Post({MorvathEventKind::PagePrepared, path, 0});
        });
        // Once per run: where the times of the subject's acts came from.
        QObject::connect(frame, &HtmlFrameWnd::closed, frame, [browser] { NoteActDating(browser->GetActDating()); });
        // A page of the run that is no file of its folders (a link in a
        // folder to a file elsewhere) is not shown: the log says which.
        browser->SetFileRefusalHandler(
            [](const std::string& path) { LogError("IDS_PAGE_FILE_REFUSED", LogSafe(path)); });
        QObject::connect(browser, &HtmlBrowser::keyPressed, frame, [shared](int key, qint64 pressedNs) {
            const int code = VirtualKey(key);
            if (code == PAGE_KEY_ESCAPE)
                shared->EndByEscape(pressedNs);
            else if (code)
                shared->Post({MorvathEventKind::PageKey, std::string(), code, 0, pressedNs});
        });
        // The run cannot go on with the page it had: as after Escape, the
        // cancel page comes, on the runner's page.
        QObject::connect(browser, &HtmlBrowser::pageProcessCrashed, frame, [shared] {
            LogError("IDS_PAGE_PROCESS_ENDED", std::string());
            shared->EndByEscape(platform::GetClock().NowNs());
        });
        // The close box during the run brings the cancel page, as Escape
        // does, and the window stays; the engine closes it once the run is
        // over. With no engine to tell, it closes.
        frame->SetCloseRequestHandler([shared] {
            return !shared->closing &&
                   shared->End({MorvathEventKind::CloseAsked, std::string(), 0, 0, platform::GetClock().NowNs()});
        });
        QObject::connect(frame, &HtmlFrameWnd::closed, frame, [shared] { shared->OnClosed(); });
        {
            // The first window starts the web engine, which on a loaded
            // machine can outlast the engine's wait: a window the run no
            // longer waits for is not shown, over everything, to no one.
            std::lock_guard<std::mutex> lock(shared->mutex);
            if (shared->abandoned) {
                delete frame;
                return;
            }
            shared->created = true;
        }
        frame->ShowPage();
        shared->frame = frame;
        shared->createdEvent.Set();
    });
    if (queued) {
        // Bounded, as the window may never come (no GUI thread serving), and
        // ended by the run's stop too.
        platform::WaitForAny({&shared->createdEvent, stop}, static_cast<std::uint32_t>(createWaitMs));
        std::lock_guard<std::mutex> lock(shared->mutex);
        if (shared->created) return std::unique_ptr<HtmlPageProxy>(new HtmlPageProxy(shared));
        shared->abandoned = true;
        shared->events = nullptr;
    }
    if (!stop || !stop->IsSet()) LogError("IDS_PAGE_NOT_ANSWERING", "HtmlFrameWnd");
    return nullptr;
}

HtmlPageProxy::HtmlPageProxy(std::shared_ptr<Shared> shared) : m_shared(std::move(shared)) {}

HtmlPageProxy::~HtmlPageProxy() {
    {
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        m_shared->events = nullptr;
    }
    if (m_shared->closed) return;
    std::shared_ptr<Shared> shared = m_shared;
    OnGuiThread([shared] { shared->CloseFrame(); });
}

bool HtmlPageProxy::IsClosed() const { return m_shared->closed; }

bool HtmlPageProxy::IsEnding() const { return m_shared->closed || m_shared->ending; }

void HtmlPageProxy::Navigate(const std::string& path, std::uint64_t page) {
    if (m_shared->closed) return;
    std::shared_ptr<Shared> shared = m_shared;
    OnGuiThread([shared, path, page] {
        if (HtmlBrowser* browser = shared->Browser()) browser->Navigate(path, page);
    });
}

std::optional<std::string> HtmlPageProxy::GetBody() { return ReadBody(false); }

std::optional<std::string> HtmlPageProxy::ReadBody(bool prepared) {
    if (IsEnding()) return std::nullopt;
    std::shared_ptr<Shared> shared = m_shared;
    auto answer = std::make_shared<Answer<std::optional<std::string>>>();
    if (!OnGuiThread([shared, answer, prepared] {
            HtmlBrowser* browser = shared->Browser();
            if (!browser) return Give(shared, answer, std::optional<std::string>());
            auto done = [shared, answer](bool ok, const std::string& html) {
                Give(shared, answer, ok ? std::optional<std::string>(html) : std::nullopt);
            };
            if (prepared)
                browser->GetPreparedBodyHtml(done);
            else
                browser->GetBodyHtml(done);
        }))
        return std::nullopt;
    std::optional<std::optional<std::string>> body = Await(*m_shared, answer, true);
    return body ? *body : std::nullopt;
}

bool HtmlPageProxy::ReplaceBody(const std::string& html) { return WriteBody(html, Write::Replace); }

bool HtmlPageProxy::AppendBody(const std::string& html) { return WriteBody(html, Write::Append); }

bool HtmlPageProxy::ShowRunnerPage(const std::string& html, std::uint64_t page) {
    return WriteBody(html, Write::RunnerPage, page);
}

bool HtmlPageProxy::WriteBody(const std::string& html, Write how, std::uint64_t page) {
    // The runner's page is how the run's end is shown.
    const bool experiments = how != Write::RunnerPage;
    if (m_shared->closed || (experiments && m_shared->ending)) return false;
    std::shared_ptr<Shared> shared = m_shared;
    auto answer = std::make_shared<Answer<bool>>();
    if (!OnGuiThread([shared, answer, html, how, page] {
            HtmlBrowser* browser = shared->Browser();
            if (!browser) return Give(shared, answer, false);
            auto done = [shared, answer](bool ok) { Give(shared, answer, ok); };
            if (how == Write::RunnerPage)
                browser->ShowRunnerPage(html, page, done);
            else if (how == Write::Prepared)
                browser->ReplacePreparedBodyHtml(html, done);
            else
                browser->SetBodyHtml(html, how == Write::Replace, done);
        }))
        return false;
    return Await(*m_shared, answer, experiments).value_or(false);
}

void HtmlPageProxy::PrepareRunnerPage(const std::string& html) {
    if (m_shared->closed) return;
    std::shared_ptr<Shared> shared = m_shared;
    OnGuiThread([shared, html] {
        if (HtmlBrowser* browser = shared->Browser()) browser->PrepareRunnerPage(html);
    });
}

void HtmlPageProxy::StampNextFrame(std::uint64_t serial) {
    if (m_shared->closed) return;
    std::shared_ptr<Shared> shared = m_shared;
    // After the calls queued before it: the page as they left it.
    OnGuiThread([shared, serial] {
        HtmlBrowser* browser = shared->Browser();
        if (!browser) return shared->Post({MorvathEventKind::FrameUnproven, std::string(), 0, serial, 0});
        browser->StampNextFrame([shared, serial](std::optional<std::int64_t> ns, bool proven) {
            if (ns && proven)
                shared->Post({MorvathEventKind::FrameShown, std::string(), 0, serial, *ns});
            else
                shared->Post({MorvathEventKind::FrameUnproven, std::string(), 0, serial, ns.value_or(0)});
        });
    });
}

void HtmlPageProxy::Show() {
    if (m_shared->closed) return;
    std::shared_ptr<Shared> shared = m_shared;
    OnGuiThread([shared] {
        if (HtmlBrowser* browser = shared->Browser()) browser->Show();
    });
}

bool HtmlPageProxy::Prepare(const std::string& path) {
    if (m_shared->closed) return false;
    std::shared_ptr<Shared> shared = m_shared;
    // The window prepares it as soon as the view under the page shown is
    // free; PagePrepared follows its load.
    return OnGuiThread([shared, path] {
        if (HtmlBrowser* browser = shared->Browser()) browser->Prepare(path);
    });
}

std::optional<std::string> HtmlPageProxy::GetPreparedBody() { return ReadBody(true); }

bool HtmlPageProxy::ReplacePreparedBody(const std::string& html) { return WriteBody(html, Write::Prepared); }

bool HtmlPageProxy::ShowPrepared(std::uint64_t page) {
    if (m_shared->closed) return false;
    std::shared_ptr<Shared> shared = m_shared;
    auto answer = std::make_shared<Answer<bool>>();
    if (!OnGuiThread([shared, answer, page] {
            HtmlBrowser* browser = shared->Browser();
            Give(shared, answer, browser && browser->ShowPrepared(page));
        }))
        return false;
    return Await(*m_shared, answer, false).value_or(false);
}

void HtmlPageProxy::Close() {
    if (m_shared->closed) return;
    std::shared_ptr<Shared> shared = m_shared;
    OnGuiThread([shared] { shared->CloseFrame(); });
}

int HtmlPageProxy::VirtualKey(int qtKey) {
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return 'A' + (qtKey - Qt::Key_A);
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return '0' + (qtKey - Qt::Key_0);
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return 112 + (qtKey - Qt::Key_F1);
    switch (qtKey) {
        case Qt::Key_Backspace:
            return 8;
        case Qt::Key_Tab:
            return 9;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return 13;
        case Qt::Key_Shift:
            return 16;
        case Qt::Key_Control:
            return 17;
        case Qt::Key_Alt:
            return 18;
        case Qt::Key_Pause:
            return 19;
        case Qt::Key_Escape:
            return PAGE_KEY_ESCAPE;
        case Qt::Key_Space:
            return PAGE_KEY_SPACE;
        case Qt::Key_PageUp:
            return 33;
        case Qt::Key_PageDown:
            return 34;
        case Qt::Key_End:
            return 35;
        case Qt::Key_Home:
            return 36;
        case Qt::Key_Left:
            return 37;
        case Qt::Key_Up:
            return 38;
        case Qt::Key_Right:
            return 39;
        case Qt::Key_Down:
            return 40;
        case Qt::Key_Insert:
            return 45;
        case Qt::Key_Delete:
            return 46;
        default:
            return 0;
    }
}
