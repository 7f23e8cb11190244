#pragma once
// The subject's acts on the page shown (a mouse button released, a key
// pressed), stamped on the runner's clock when they reached the window, that
// no command has taken yet. A reaction ends at the act, not when its command
// has come back through the browser: a command that the page saw come from an
// act takes the kept act nearest to when the page says it was made, among the
// acts of the kind the page saw (a click, or a key): a key pressed a few ms
// after a click, whose own age the page measures no better, is not the
// click's. Acts of that kind before the one taken gave no command (a click
// where nothing is) and go; the other kind's are kept for their commands.
#include <cstddef>
#include <cstdint>
#include <deque>

class SubjectActs {
public:
    // Enough for every act of a subject between two commands.
    static constexpr std::size_t MAX_KEPT = 64;

    enum class Kind {
        Pointer,  // a mouse button released
        Key,      // a key pressed
        Either,   // the page could not tell
    };

    void Seen(std::int64_t ns, Kind kind);
    // When an act was made, from the display server's stamp of it where
    // that stamp is of this machine's monotonic clock in milliseconds, cut
    // to 32 bits (an X server's is): earlier than its delivery by its way
    // through the server's queue and the toolkit's. The delivery time where
    // the stamp cannot be of that clock (a server of another machine, an
    // event a test made up, a stamp from the future). The main runner dates
    // its keys the same way (platform::XServerTime).
    static std::int64_t ActTime(std::uint64_t serverMs, std::int64_t deliveredNs);
    // estimateNs: the command's arrival less the act's age that the page
    // measured; kind: the act the page saw give it. With no act of that kind
    // kept, any kind's. The act taken, 0 when none is kept.
    std::int64_t Take(std::int64_t estimateNs, Kind kind = Kind::Either);
    // The page shown changed: its acts give no command of the next page.
    void Clear() { m_acts.clear(); }
    std::size_t Size() const { return m_acts.size(); }

    // The kind a page names an act by ("pointer", "key"); any other name is
    // Either.
    static Kind KindNamed(const char* name);

private:
    struct Act {
        std::int64_t ns;
        Kind kind;
    };
    std::deque<Act> m_acts;
};
