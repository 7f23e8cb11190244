#pragma once
// The page window of a run as the engine sees it. The engine calls it from the
// experiment thread; the window (HtmlFrameWnd) lives on the GUI thread. Each
// call is queued to the GUI thread in the order made; body reads and writes
// wait for their answer as long as it takes (a page's script keeping its
// renderer busy only delays it: no time decides what the subject sees), and
// end at once, with their failure, when the window closes or the run's stop
// event is set. The GUI thread never waits for the experiment
// thread: what the window reports goes into the engine's event queue (the
// commands as pagetext::CommandFromLink gives them, the loads with their
// local path, the keys as virtual-key codes with when they were pressed,
// CloseAsked for the subject's close box, which leaves the window open, Quit
// when it closes). Once the window has closed, every call answers at once
// with its failure.
//
// A page loads under the page shown and comes in front once a frame of it,
// as the engine's calls left it, is proven by the view's pixels (Show,
// ShowPrepared, StampNextFrame); the next trial's page is prepared there
// the same way (Prepare). Nothing here waits for a page's load or proof: a
// page that cannot be shown comes back as PageLoadFailed, and a page whose
// pixels cannot prove its frame as FrameUnproven.
//
// At the end of the run the log says, once, where the times of the
// subject's acts came from: the X server's stamps of them, or their arrival.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "PageWindow.h"

namespace platform {
class Event;
}

class HtmlPageProxy final : public PageWindow {
public:
    // How long the window's making may take: the first one starts the web
    // engine and its processes, tens of seconds on a loaded machine.
    static constexpr int CREATE_WAIT_MS = 60000;

    // Creates the window on the GUI thread, its commands taken from pages of
    // the given folders; null (and a log line) when the GUI thread did not
    // make it within createWaitMs, the stop event came first, or there is no
    // application. A window made after that is not shown. stop: the run's
    // stop event (none: no stop), which ends every wait of the proxy.
    static std::unique_ptr<HtmlPageProxy> Create(MorvathEventQueue& events,
                                                 const std::vector<std::string>& commandFolders,
                                                 platform::Event* stop = nullptr, int createWaitMs = CREATE_WAIT_MS);
    // The window is closed (without Quit: the engine has gone).
    ~HtmlPageProxy() override;

    void Navigate(const std::string& path, std::uint64_t page) override;
    void Show() override;
    bool Prepare(const std::string& path) override;
    std::optional<std::string> GetPreparedBody() override;
    bool ReplacePreparedBody(const std::string& html) override;
    bool ShowPrepared(std::uint64_t page) override;
    std::optional<std::string> GetBody() override;
    bool ReplaceBody(const std::string& html) override;
    bool AppendBody(const std::string& html) override;
    bool ShowRunnerPage(const std::string& html, std::uint64_t page) override;
    void PrepareRunnerPage(const std::string& html) override;
    void StampNextFrame(std::uint64_t serial) override;
    void Close() override;

    // The window has closed (by Close, by the subject, or with the program).
    bool IsClosed() const;
    // Closed, or the run ended in the page (Escape, the page's process gone,
    // the close box): the experiment's body calls answer at once with their
    // failure.
    bool IsEnding() const override;

    // The virtual-key code the engine knows for a Qt key; 0 for a key it has
    // no code for.
    static int VirtualKey(int qtKey);

    struct Shared;

private:
    explicit HtmlPageProxy(std::shared_ptr<Shared> shared);
    // The body of the page shown, or of the page prepared under it.
    std::optional<std::string> ReadBody(bool prepared);
    enum class Write { Replace, Append, RunnerPage, Prepared };
    bool WriteBody(const std::string& html, Write how, std::uint64_t page = 0);

    std::shared_ptr<Shared> m_shared;
};
