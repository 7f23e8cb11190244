#pragma once
// When the page shown, as the runner's commands left it, reached the screen:
// the instant of the first window flush that carries a frame drawn after the
// change. The page tells the window when its next animation frame has begun
// (that frame and every later one draws the page as it is); the widget that
// draws the page is painted when the browser hands it a frame; the window
// flushes its painted widgets to the display server.
//
// Only a paint that comes after the page's word can carry a frame of the
// page as it is: a paint before it (the frame the browser was still
// drawing when the page changed, a template before its text was written)
// carries an older one, even when it is flushed after the word came. Where
// no such paint comes (the page's frame reached the window before its
// word, and nothing changed since), there is no stamp: the runner keeps the
// instant of its command, which is never later than the true one.
#include <cstdint>
#include <optional>

class FrameStamper {
public:
    // A stamp is asked for under a serial of the caller's; a later request
    // replaces an earlier one.
    void Ask(std::uint64_t serial);
    // Nothing is asked any more (the page went, or the stamp was given).
    void Cancel() { m_asked.reset(); }
    bool Waiting() const { return m_asked.has_value(); }
    std::uint64_t Serial() const { return m_asked ? m_asked->serial : 0; }

    // The page's word that its next animation frame has begun, for a
    // serial: one of another (an earlier request) is not this request's.
    void Noticed(std::uint64_t serial);
    // The widget that draws the page was painted.
    void Painted();
    // The window's next flush will carry a frame of the page as it is: the
    // caller then learns when the display server has it.
    bool FlushStamps() const;
    // The window flushed at ns (once the display server has it): the stamp,
    // when this flush is the one; the request is then done.
    std::optional<std::int64_t> Flushed(std::int64_t ns);

private:
    struct Asked {
        std::uint64_t serial = 0;
        bool noticed = false;
        bool paintedSinceNotice = false;
    };
    std::optional<Asked> m_asked;
};
