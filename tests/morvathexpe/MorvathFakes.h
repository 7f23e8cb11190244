#pragma once
// Recording fakes of the web-page runner's devices, and a fixture that runs a
// whole experiment through EngineMorvath against them: a page window whose
// "browser" takes each page file as its body and reports every load at once,
// a one-voice player that only records, and a main window that records what
// the threads post. Library morvath_testkit.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "EngineMorvath.h"
#include "MorvathDevices.h"
#include "PageWindow.h"
#include "RunnerWindow.h"
#include "SoundPlayer.h"
#include "TestEngine.h"

namespace morvathtest {

// What the page window did; it outlives the window, which the engine owns.
struct PageRecord {
    // "Navigate:<path>", "Replace", "Append", "RunnerPage", "Close".
    std::vector<std::string> calls;
    // The body of the loaded page; none before the first load.
    std::optional<std::string> body;
    // What the subject sees: as the real window, a page loads out of sight
    // and comes in front at the engine's Show (or StampNextFrame); the
    // runner's own page and a prepared page come in front at once.
    std::optional<std::string> screen;
    // The engine's numbers of the page whose body the calls act on and of
    // the page in front: a click is a command of the page in front.
    std::uint64_t bodyPage = 0;
    std::uint64_t screenPage = 0;
    int shows = 0;
    // Report each load at once (else the test posts PageLoaded itself).
    bool reportLoads = true;
    // A body read is answered (else it gives none, as a read of a window
    // stopped or closed while it waited).
    bool bodyAnswers = true;
    // Pages whose load ends without them: PageLoadFailed is reported.
    std::set<std::string> failingLoads;
    bool closed = false;
    int navigations = 0;
    // The window prepares pages behind the one shown ("Prepare:<path>",
    // "ShowPrepared"; PagePrepared reported at once with reportLoads).
    bool prepares = false;
    // Report a prepared page's load (else it never loads).
    bool reportPrepared = true;
    // Every Prepare asked for, refused ones too.
    int prepareAsks = 0;
    std::optional<std::string> preparedBody;
    // The serials of the frame stamps asked for, oldest first (the test
    // answers them with FrameShown).
    std::vector<std::uint64_t> frameStamps;
    // Called after each navigation with its path (to script a subject).
    std::function<void(const std::string& path)> onNavigate;
    // Called after each change of the page in front (Replace, ShowPrepared):
    // a test gives the engine's thread time there before its next command.
    std::function<void()> onChange;
    // Called after each frame stamp asked for, as onChange.
    std::function<void()> onStamp;
    // Called while a body read waits for its answer.
    std::function<void()> onRead;
    // The runner's texts the engine asked to be kept ready.
    std::vector<std::string> readyRunnerTexts;
};

class FakePageWindow : public PageWindow {
public:
    FakePageWindow(MorvathEventQueue& events, PageRecord& record) : m_events(events), m_record(record) {}
    // The page file's bytes become the body (an unreadable one gives an empty
    // body, as a browser's error page has none of the marks).
    void Navigate(const std::string& path, std::uint64_t page) override;
    std::optional<std::string> GetBody() override {
        if (m_record.onRead) m_record.onRead();
        return m_record.bodyAnswers ? m_record.body : std::nullopt;
    }
    bool IsEnding() const override { return m_record.closed; }
    bool ReplaceBody(const std::string& html) override;
    bool AppendBody(const std::string& html) override;
    void Show() override;
    bool ShowRunnerPage(const std::string& html, std::uint64_t page) override;
    void PrepareRunnerPage(const std::string& html) override { m_record.readyRunnerTexts.push_back(html); }
    void StampNextFrame(std::uint64_t serial) override {
        Show();
        m_record.frameStamps.push_back(serial);
        if (m_record.onStamp) m_record.onStamp();
    }
    bool Prepare(const std::string& path) override;
    std::optional<std::string> GetPreparedBody() override { return m_record.preparedBody; }
    bool ReplacePreparedBody(const std::string& html) override;
    bool ShowPrepared(std::uint64_t page) override;
    void Close() override;

private:
    MorvathEventQueue& m_events;
    PageRecord& m_record;
};

struct SoundRecord {
    // "Play:<file name>", "Stop".
    std::vector<std::string> calls;
    // File names whose play fails.
    std::set<std::string> failing;
    // false: every play fails as without a sound device.
    bool deviceOpen = true;
};

class FakeSoundPlayer : public SoundPlayer {
public:
    explicit FakeSoundPlayer(SoundRecord& record) : m_record(record) {}
    bool Play(const std::string& path) override;
    void Stop() override { m_record.calls.push_back("Stop"); }
    bool IsDeviceOpen() const override { return m_record.deviceOpen; }

private:
    SoundRecord& m_record;
};

class RecordingRunnerWindow : public RunnerWindow {
public:
    void PostProgress(int first, int second) override;
    void PostCommand(int command) override;
    std::vector<std::pair<int, int>> Progress();
    std::vector<int> Commands();

private:
    std::mutex m_mutex;
    std::vector<std::pair<int, int>> m_progress;
    std::vector<int> m_commands;
};

// While it lives, a step that reads a FIFO page must not hang: an open that
// waits for a writer would hold the experiment thread for ever, which a test
// would only show as its time limit. Past the bound (far beyond any open that
// does not wait, however busy the machine) the test fails naming the FIFO,
// and the guard opens it for writing until it is destroyed, so that the
// waiting open returns and the test ends.
class FifoGuard {
public:
    explicit FifoGuard(std::string fifo, std::chrono::seconds bound = std::chrono::seconds(60));
    ~FifoGuard();
    FifoGuard(const FifoGuard&) = delete;
    FifoGuard& operator=(const FifoGuard&) = delete;

private:
    std::string m_fifo;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_done = false;
    std::thread m_watch;
};

// A web-page experiment in a sandbox: the script, its pages, the engine and
// its fakes. The instruction page is "intro.htm" in the script's folder.
class MorvathRun {
public:
    MorvathRun();
    ~MorvathRun();

    // Writes the script (CR LF added to each "\n"), the instruction page and
    // points a fresh engine at it, built with the fake page window and the
    // given player (none: the recording fake).
    void Script(const std::string& text, std::unique_ptr<SoundPlayer> player = nullptr);
    void Page(const std::string& name, const std::string& body);
    // Bytes as given (wave files).
    void StimulusFile(const std::string& name, const std::string& bytes);
    // Starts the run up to its instruction page.
    int Start();
    // The verification pass on its own engine.
    int Verify();

    // A click on a link or a form post of the page in front, as the page
    // window reports it; then every queued event is handled.
    // actNs: when the window saw the subject's act that gave it (0: unknown).
    void Click(const std::string& address, const std::string& post = "", std::int64_t actNs = 0);
    // The same command of the page numbered page (one the run may have left).
    void ClickOn(std::uint64_t page, const std::string& address, const std::string& post = "");
    // The pending WAIT ends; then every queued event is handled.
    void ElapseWait();
    void Pump();

    std::string ResponseFile();
    std::string Log() { return sandbox.LogText(); }
    // The boxes shown since the last call, as "caption|text".
    std::vector<std::string> TakeBoxes();
    std::string Text(const char* key);

    // The records outlive the engine, whose end still stops its sound.
    enginetest::EngineSandbox sandbox;
    PageRecord page;
    SoundRecord sound;
    RecordingRunnerWindow window;
    std::string scriptPath;
    std::unique_ptr<EngineMorvath> engine;
};

}  // namespace morvathtest
