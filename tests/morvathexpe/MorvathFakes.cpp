/*
 * Test doubles and a run harness for EngineMorvath. FakePageWindow and FakeSoundPlayer write each
 * call and its effect into record structs shared with the test. The page window also posts load,
 * prepare and quit events into the engine's MorvathEventQueue, as a real window would. MorvathRun
 * writes the script and pages into a sandbox, then builds an engine wired to these fakes. After
 * every action it pumps pending events, so a test reads the record straight after a call. Script
 * must come before Start, Verify, Click or any other call that uses the engine.
 */
#include "MorvathFakes.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "LibResourceString.h"
#include "MorvathEventQueue.h"
#include "PageText.h"
#include "TestSupport.h"

namespace morvathtest {

// The body becomes the file's text, or "" when the path is not a regular file. Either way the body
// holds a value, so later Replace and Append calls succeed.
void FakePageWindow::Navigate(const std::string& path, std::uint64_t page) {
    m_record.calls.push_back("Navigate:" + path);
    ++m_record.navigations;
    m_record.bodyPage = page;
    std::error_code ec;
    // The error_code overload returns false on a bad path instead of throwing.
    m_record.body = std::filesystem::is_regular_file(path, ec) ? testsupport::ReadAll(path) : std::string();
    // A path listed in failingLoads posts LoadFailed even when reportLoads is off.
    if (m_record.failingLoads.count(path))
        m_events.PostLoadFailed(path, page);
    else if (m_record.reportLoads)
        m_events.PostLoaded(path, page);
    // onNavigate runs after the load event is queued, so it can inspect or add to what the engine
    // will see.
    if (m_record.onNavigate) m_record.onNavigate(path);
}

// Fails before the first Navigate, because no body exists yet. The screen is left alone until
// Show.
bool FakePageWindow::ReplaceBody(const std::string& html) {
    if (!m_record.body) return false;
    m_record.calls.push_back("Replace");
    m_record.body = html;
    if (m_record.onChange) m_record.onChange();
    return true;
}

// Copies body and page number onto the screen. Click later tags its commands with screenPage.
void FakePageWindow::Show() {
    ++m_record.shows;
    m_record.screen = m_record.body;
    m_record.screenPage = m_record.bodyPage;
}

// Sets body and screen in one step, with no Show and no onChange call.
bool FakePageWindow::ShowRunnerPage(const std::string& html, std::uint64_t page) {
    if (!m_record.body) return false;
    m_record.calls.push_back("RunnerPage");
    m_record.body = html;
    m_record.screen = html;
    m_record.bodyPage = m_record.screenPage = page;
    return true;
}

// Changes only the body: it neither updates the screen nor calls onChange.
bool FakePageWindow::AppendBody(const std::string& html) {
    if (!m_record.body) return false;
    m_record.calls.push_back("Append");
    *m_record.body += html;
    return true;
}

bool FakePageWindow::Prepare(const std::string& path) {
    // Counted before the refusal check, so asks refused while `prepares` is off are still visible.
    ++m_record.prepareAsks;
    if (!m_record.prepares) return false;
    m_record.calls.push_back("Prepare:" + path);
    std::error_code ec;
    m_record.preparedBody = std::filesystem::is_regular_file(path, ec) ? testsupport::ReadAll(path) : std::string();
    // With reportPrepared off, the engine is never told the page is ready.
    if (m_record.reportPrepared) m_events.PostPrepared(path);
    return true;
}

bool FakePageWindow::ReplacePreparedBody(const std::string& html) {
    if (!m_record.preparedBody) return false;
    m_record.calls.push_back("ReplacePrepared");
    m_record.preparedBody = html;
    return true;
}

bool FakePageWindow::ShowPrepared(std::uint64_t page) {
    if (!m_record.preparedBody) return false;
    m_record.calls.push_back("ShowPrepared");
    // A moved-from optional still holds a value, so the reset is what makes a second ShowPrepared
    // fail until the next Prepare.
    m_record.body = std::move(m_record.preparedBody);
    m_record.preparedBody.reset();
    m_record.screen = m_record.body;
    m_record.bodyPage = m_record.screenPage = page;
    if (m_record.onChange) m_record.onChange();
    return true;
}

void FakePageWindow::Close() {
    // A second Close records nothing and posts no second Quit.
    if (m_record.closed) return;
    m_record.closed = true;
    m_record.calls.push_back("Close");
    m_events.PostQuit();
}

// Records only the file name. It fails when the device is closed or the name is listed in
// `failing`, but the call is recorded either way.
bool FakeSoundPlayer::Play(const std::string& path) {
    std::string name = std::filesystem::path(path).filename().string();
    m_record.calls.push_back("Play:" + name);
    return m_record.deviceOpen && m_record.failing.count(name) == 0;
}

void RecordingRunnerWindow::PostProgress(int first, int second) {
    // The lock lets the engine post from its own thread while the test reads.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_progress.emplace_back(first, second);
}

void RecordingRunnerWindow::PostCommand(int command) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_commands.push_back(command);
}

// Returns a copy made under the lock, so the caller iterates without holding it.
std::vector<std::pair<int, int>> RecordingRunnerWindow::Progress() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_progress;
}

std::vector<int> RecordingRunnerWindow::Commands() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_commands;
}

// Starts a watchdog thread that waits up to `bound` for the destructor. If the bound passes first,
// it reports a failure, then opens the FIFO for writing every 10 ms until m_done is set.
FifoGuard::FifoGuard(std::string fifo, std::chrono::seconds bound) : m_fifo(std::move(fifo)) {
    m_watch = std::thread([this, bound] {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_changed.wait_for(lock, bound, [this] { return m_done; })) return;
        ADD_FAILURE() << "the experiment thread waits in an open of the FIFO page " << m_fifo;
        while (!m_done) {
            // A writer lets a waiting reader's open return; closed at once,
            // the reader's next read ends.
            const int fd = ::open(m_fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) ::close(fd);
            m_changed.wait_for(lock, std::chrono::milliseconds(10), [this] { return m_done; });
        }
    });
}

// m_done is set under the lock so the waiting predicate sees it. The notify then wakes the thread,
// and join waits for it to end.
FifoGuard::~FifoGuard() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_done = true;
    }
    m_changed.notify_all();
    m_watch.join();
}

// ---------------------------------------------------------------------------

MorvathRun::MorvathRun() = default;
MorvathRun::~MorvathRun() = default;

// Every '\n' gets a '\r' put before it, even one already preceded by '\r'.
void MorvathRun::Script(const std::string& text, std::unique_ptr<SoundPlayer> player) {
    std::string crlf;
    for (char c : text) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    scriptPath = sandbox.WriteScript("pages.ksc", crlf);
    // Default instructions with a single INSTRUCTIONS_READ link. A test that needs other
    // instructions overwrites this file after Script.
    testsupport::WriteAll(sandbox.scripts + "/intro.htm",
                          "<p>Read me. <a href=\"COMMAND::INSTRUCTIONS_READ\">Go</a></p>");
    MorvathDevices devices;
    // Each page window the engine asks for writes into the same `page` record that the test reads.
    devices.pageWindow = [this](EngineMorvath&, MorvathEventQueue& events) {
        return std::make_unique<FakePageWindow>(events, page);
    };
    devices.sound = player ? std::move(player) : std::make_unique<FakeSoundPlayer>(sound);
    engine = std::make_unique<EngineMorvath>(std::move(devices));
    sandbox.Configure(*engine, scriptPath);
}

void MorvathRun::Page(const std::string& name, const std::string& body) {
    testsupport::WriteAll(sandbox.stimuli + "/" + name, body);
}

void MorvathRun::StimulusFile(const std::string& name, const std::string& bytes) {
    testsupport::WriteAll(sandbox.stimuli + "/" + name, bytes);
}

// The main window must be set before the run. The event section is selected only on success, but
// events are pumped either way.
int MorvathRun::Start() {
    engine->SetMainWindow(&window);
    int result = engine->RunExperiment();
    if (result == 0) engine->SelectEventSection();
    Pump();
    return result;
}

// A separate engine simulates the run over the same sandbox and script, while the real run's
// engine is left untouched.
int MorvathRun::Verify() {
    EngineMorvath verifier;
    sandbox.Configure(verifier, scriptPath);
    verifier.SetMainWindow(&window);
    int result = verifier.RunSimulation();
    // The run that follows finds the file the verification created.
    return result;
}

// An address that yields no command posts nothing but still pumps. A command is tagged with the
// page last shown on screen.
void MorvathRun::Click(const std::string& address, const std::string& post, std::int64_t actNs) {
    std::optional<std::string> command = pagetext::CommandFromLink(address, post);
    if (command) engine->GetEvents().PostCommand(*command, page.screenPage, actNs);
    Pump();
}

// Lets a test tag a command with any page number, such as one no longer shown.
void MorvathRun::ClickOn(std::uint64_t shown, const std::string& address, const std::string& post) {
    std::optional<std::string> command = pagetext::CommandFromLink(address, post);
    if (command) engine->GetEvents().PostCommand(*command, shown);
    Pump();
}

void MorvathRun::ElapseWait() {
    engine->OnWaitElapsed();
    Pump();
}

void MorvathRun::Pump() {
    // A pending stop is checked before queued events are handled.
    engine->CheckStop();
    engine->HandlePendingEvents();
}

std::string MorvathRun::ResponseFile() { return testsupport::ReadAll(sandbox.ResponsePath(*engine)); }

// Each box is formatted as "caption|text". The list is cleared, so the next call sees only newer
// boxes.
std::vector<std::string> MorvathRun::TakeBoxes() {
    std::vector<std::string> boxes;
    for (const auto& box : sandbox.prompt.Boxes()) boxes.push_back(box.caption + "|" + box.text);
    sandbox.prompt.Clear();
    return boxes;
}

std::string MorvathRun::Text(const char* key) { return LibResourceString::GetInstance()->GetString(key); }

}  // namespace morvathtest
