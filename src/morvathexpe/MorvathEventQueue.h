#pragma once
// The one ordered queue through which the page window reaches the web-page
// runner's engine. The window (on the GUI thread) posts what the subject did
// and what the browser finished; the engine's loop (on the experiment thread)
// takes the events oldest first, so a command always travels with its own
// text and a click is never taken out of turn. Posting never blocks and is
// safe from any thread.
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

#include "Events.h"

enum class MorvathEventKind {
    PageCommand,     // a "COMMAND::" link or form; text: the command (pagetext::CommandFromLink),
                     // timeNs: when the subject's act that gave it reached the window, 0: unknown;
                     // serial: the number of the page it came from
    PageLoaded,      // a navigation completed; text: the local path of the page; serial: its number
    PageLoadFailed,  // a page asked for cannot be shown; text: its local path; serial: its number
    PageKey,         // a key went down in the page window; key: its virtual-key code; timeNs: when the
                     // subject pressed it, 0: unknown
    NextTrialAuto,   // NEXT_TRIAL_AUTO of a command list, handled as a NEXT_TRIAL click; serial: the
                     // engine's step of the run whose list gave it
    PagePrepared,    // a page Prepare asked for has loaded behind the page shown; text: its local path
    FrameShown,      // the frame a StampNextFrame asked for is on screen; serial, timeNs: its stamp
    FrameUnproven,   // the frame a StampNextFrame asked for could not be proven by its pixels; serial,
                     // timeNs: the first frame that painted the page, 0: none (the page went)
    CloseAsked,      // the subject asked the page window to close (its close box, Alt+F4); the window
                     // stays until the engine closes it; timeNs: when asked
    Quit,            // the page window closed: the loop ends
};

struct MorvathEvent {
    MorvathEventKind kind = MorvathEventKind::Quit;
    std::string text;
    int key = 0;
    std::uint64_t serial = 0;
    std::int64_t timeNs = 0;  // on the platform clock
    // When it was posted, on the same clock (Post sets it): the time of an
    // event that carries no act of its own.
    std::int64_t postedNs = 0;
};

// Virtual-key codes the loop acts on.
constexpr int PAGE_KEY_ESCAPE = 27;
constexpr int PAGE_KEY_SPACE = 32;

class MorvathEventQueue {
public:
    void Post(MorvathEvent event);
    void PostCommand(const std::string& command, std::uint64_t page, std::int64_t actNs = 0) {
        Post({MorvathEventKind::PageCommand, command, 0, page, actNs});
    }
    void PostLoaded(const std::string& path, std::uint64_t page) {
        Post({MorvathEventKind::PageLoaded, path, 0, page});
    }
    void PostLoadFailed(const std::string& path, std::uint64_t page) {
        Post({MorvathEventKind::PageLoadFailed, path, 0, page});
    }
    void PostKey(int key, std::int64_t pressedNs = 0) {
        Post({MorvathEventKind::PageKey, std::string(), key, 0, pressedNs});
    }
    void PostCloseAsked(std::int64_t askedNs) { Post({MorvathEventKind::CloseAsked, std::string(), 0, 0, askedNs}); }
    void PostNextTrialAuto(std::uint64_t step) { Post({MorvathEventKind::NextTrialAuto, std::string(), 0, step}); }
    void PostQuit() { Post({MorvathEventKind::Quit, std::string(), 0}); }
    void PostPrepared(const std::string& path) { Post({MorvathEventKind::PagePrepared, path, 0}); }
    void PostFrameShown(std::uint64_t serial, std::int64_t timeNs) {
        Post({MorvathEventKind::FrameShown, std::string(), 0, serial, timeNs});
    }
    void PostFrameUnproven(std::uint64_t serial, std::int64_t timeNs = 0) {
        Post({MorvathEventKind::FrameUnproven, std::string(), 0, serial, timeNs});
    }

    // The oldest event, none when the queue is empty.
    std::optional<MorvathEvent> TryTake();
    size_t Size() const;

    enum class WaitResult { Event, Stop, Deadline };
    // Blocks until an event is queued (Event), the stop event is set (Stop; a
    // null stop is never set), or the deadline of the platform clock, in
    // nanoseconds, has come (Deadline; none: no deadline). A queued event wins
    // over a passed deadline; a set stop wins over both.
    WaitResult Wait(platform::Event* stop, std::optional<std::int64_t> deadlineNs);

private:
    mutable std::mutex m_mutex;
    std::deque<MorvathEvent> m_events;
    // Set while the queue holds an event, so the loop waits on it and on the
    // stop event at once.
    platform::ManualResetEvent m_ready;
};
