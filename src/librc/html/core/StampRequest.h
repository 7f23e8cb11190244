#pragma once
// The owner's wait for the stamp of the page's next proven frame, and which
// views the window's flushes carried. One request waits at a time: a later
// one replaces an earlier, which is then never answered; the one waiting is
// answered once, with the instant the display server had the frame and
// whether the page's pixels proved it, or with none when the page went
// first. A flush carries a view's frame only if
// a widget that draws that view's page was painted since the flush before (a
// paint for a grab is no paint of the window).
#include <cstdint>
#include <functional>
#include <optional>

class StampRequest {
public:
    using Done = std::function<void(std::optional<std::int64_t> ns, bool proven)>;
    // The experiment's two views.
    static constexpr int VIEWS = 2;

    void Wait(Done done) { m_done = std::move(done); }
    // The request waiting, if any, is never answered.
    void Forget() { m_done = nullptr; }
    bool Waiting() const { return static_cast<bool>(m_done); }
    // Answers the request waiting, if any. It is answered no more before its
    // answer runs: a request the answer makes waits for an answer of its own.
    void Answer(std::optional<std::int64_t> ns, bool proven = true);

    void Painted(int view);
    // The window flushed: whether the view was painted since the flush
    // before. Every view's paints count again from here.
    bool Flushed(int view);

private:
    Done m_done;
    bool m_painted[VIEWS] = {false, false};
};
