#pragma once
// The marker that proves a frame of a page by the view's own pixels: put in
// the page by the runner's script, in its own world, with a serial whose
// colours (FrameProof::MarkerColours) no earlier marker had, and read back
// by a grab of the view. Which serial a proof waits for, and what follows,
// is FrameProof's to decide.
#include <QString>
#include <cstdint>
#include <functional>

class QWebEnginePage;
class PageView;

class PageMarker {
public:
    // A new serial.
    std::uint64_t Next() { return ++m_serial; }

    // The script that puts the serial's marker in the page (to run in the
    // runner's world, alone or after a body write in the same task).
    static QString MarkScript(std::uint64_t marker);
    // placed(false): the page has no document the marker can go in; not
    // called when the page goes first.
    static void Mark(QWebEnginePage* page, std::uint64_t marker, std::function<void(bool placed)> placed);
    // The marker goes, if it is still the serial's.
    static void Unmark(QWebEnginePage* page, std::uint64_t marker);

    // The view's pixels at its marker's place show the marker.
    bool Shows(PageView* view, std::uint64_t marker);
    // A grab is under way: the paint it makes is none of the window's.
    bool Grabbing() const { return m_grabbing; }

private:
    std::uint64_t m_serial = 0;
    bool m_grabbing = false;
};
