#pragma once
// What the web-page runner's engine needs of the window that shows its pages.
// The engine calls it from the experiment thread only; an implementation on
// another thread (the real browser window lives on the GUI thread) forwards
// the calls there and waits for their answer.
//
// The window reports back only through the engine's event queue
// (MorvathEventQueue): a completed navigation as PageLoaded with the local
// path it was given, a page asked for that cannot be shown (its load ended
// without it, or it left before it came in front) as PageLoadFailed with
// that path, each with the number of its page, every "COMMAND::" link or form as PageCommand with
// pagetext::CommandFromLink's text (the navigation itself cancelled) and the
// number of the page it came from, every key that goes down as PageKey, the
// load of a page prepared behind it as PagePrepared, the frame a
// StampNextFrame asked for as FrameShown (FrameUnproven when the page's
// pixels could not prove it), the subject's request to close it (its close
// box, Alt+F4) as CloseAsked, the window staying open, and its closing, by
// Close(), as Quit. It shows no page before the first Navigate.
//
// Each page the engine asks to show (Navigate, ShowRunnerPage, ShowPrepared)
// is given a number; the commands and loads of a page carry it, so that the
// engine takes no command or load of a page it has since left.
#include <cstdint>
#include <optional>
#include <string>

class MorvathEventQueue;

class PageWindow {
public:
    virtual ~PageWindow() = default;

    // Loads the page at a local path, numbered page. Every call loads, also a
    // call for the page already shown, and each completed load is reported
    // once; a load is waited for as long as it takes. A window may load it
    // out of sight, the page in front staying there until this one comes in
    // front (Show, StampNextFrame); from its PageLoaded on, the body calls
    // act on it.
    virtual void Navigate(const std::string& path, std::uint64_t page) = 0;
    // The page last loaded, as the calls before this one left it, comes in
    // front once the window has proven a frame that shows it (its pixels, not
    // a page's word), never half drawn; a page already in front shows its
    // writes. The engine calls it wherever its commands stop to wait (for an
    // answer, a timer, the end of the list), so that no page stays out of
    // sight. A window that shows each page as it loads does nothing.
    virtual void Show() {}

    // The inner HTML of the loaded page's body, as the browser serialises it
    // (UTF-8); none while no page with a body is loaded. A read waits for
    // its answer as long as the page takes (a page's script may keep it
    // busy), and gives none at once when the window closes or the run is
    // stopped; no time decides it.
    virtual std::optional<std::string> GetBody() = 0;
    // Replaces the body's inner HTML (UTF-8); false, with nothing changed,
    // while no page with a body is loaded.
    virtual bool ReplaceBody(const std::string& html) = 0;
    // Appends to the body's inner HTML; false as for ReplaceBody.
    virtual bool AppendBody(const std::string& html) = 0;
    // The runner's own text (the start of a phase, the end, the cancel page),
    // numbered page, whose links work whatever page was shown and whatever
    // its scripts do: the real window shows it in a page of its own that no
    // page script reaches, until the next Navigate has loaded.
    virtual bool ShowRunnerPage(const std::string& html, std::uint64_t page) = 0;
    // The runner's text that must come fastest when asked (the cancel page):
    // a window may keep it loaded and drawn out of sight, so that
    // ShowRunnerPage with the same text only brings it in front. Nothing is
    // shown, and no answer is waited for.
    virtual void PrepareRunnerPage(const std::string& html) { (void)html; }

    // ---- The next trial's page, prepared behind the page shown ----
    // Loads a local page behind the page shown, where it stays out of sight,
    // takes no key and commands nothing; PagePrepared with the path follows
    // its load (never PageLoaded). A later call replaces the page prepared.
    // False when this window cannot: the trial then navigates at its time.
    virtual bool Prepare(const std::string& path) {
        (void)path;
        return false;
    }
    // The prepared page's body, and its replacement, as GetBody and
    // ReplaceBody do for the page shown.
    virtual std::optional<std::string> GetPreparedBody() { return std::nullopt; }
    virtual bool ReplacePreparedBody(const std::string& html) {
        (void)html;
        return false;
    }
    // The prepared page, numbered page, comes in front of the page shown,
    // with the keyboard, and is the page shown from now on; false when none
    // has loaded.
    virtual bool ShowPrepared(std::uint64_t page) {
        (void)page;
        return false;
    }

    // Show(), and asks when the page, as the calls before this one left it,
    // reaches the screen: FrameShown with the serial and the instant (platform
    // clock) at which the display server got the first frame proven to show
    // it follows; never a later repaint. No time ends the wait. FrameUnproven
    // with the serial follows instead when the page's pixels cannot prove it
    // (the page hid the window's marker): with the instant of its first
    // frame, or none when the page went first (the trial's clock then runs
    // from the command). A later call replaces an earlier one; nothing
    // follows for a replaced call.
    virtual void StampNextFrame(std::uint64_t serial) { (void)serial; }

    // Closes the window; Quit follows on the queue. Closing a window that is
    // already closed does nothing.
    virtual void Close() = 0;
    // The window has closed, or the run ended in it and the key (or the
    // close box) that ends it waits in the queue: the body calls of
    // the experiment's pages now answer at once with their failure, which
    // is not the command's to tell.
    virtual bool IsEnding() const { return false; }
};
