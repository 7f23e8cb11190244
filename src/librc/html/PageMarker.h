#pragma once
// The marker that proves a frame of a page by the view's own pixels: put in
// the page by the runner's script, in its own world, with a serial whose
// colours (FrameProof::MarkerColours) no earlier marker had, and read back
// by a grab of the view. Which serial a proof waits for, and what follows,
// is FrameProof's to decide.
//
// The marker comes only once the page shows what it brought (its load, its
// fonts, its style sheets, the pictures drawn in its viewport), and is drawn
// as its own colours whatever the page's styles, scripts, policies or
// elements do to its corner. Where the page wins all the same (a filter of
// its root while it is seen), the marker goes at once and the page's
// runner-world function zandrelMarkerDefeated(serial, why), where there is
// one, is told, so that nobody waits for a marker that cannot be seen.
#include <QString>
#include <cstdint>
#include <functional>

#include "FrameProof.h"

class QWebEnginePage;
class QWidget;
class PageView;

class PageMarker {
public:
    // A new serial.
    std::uint64_t Next() { return ++m_serial; }

    // The script that asks for the serial's marker (to run in the runner's
    // world, alone or after a body write in the same task: the marker then
    // waits in the page for what the write brought): an expression, false
    // where the page has no document the marker can go in. A covered page
    // (out of sight) may have its root's effects held off while the marker
    // is there; a page in front is left exactly as it looks.
    static QString MarkScript(std::uint64_t marker, FrameProof::Where where = FrameProof::Where::Front);
    // placed(false): the page has no document the marker can go in; not
    // called when the page goes first. A page that defeats the marker says
    // so later, through zandrelMarkerDefeated.
    static void Mark(QWebEnginePage* page, std::uint64_t marker, FrameProof::Where where,
                     std::function<void(bool placed)> placed);
    // A page in front.
    static void Mark(QWebEnginePage* page, std::uint64_t marker, std::function<void(bool placed)> placed) {
        Mark(page, marker, FrameProof::Where::Front, std::move(placed));
    }
    // The marker goes (or never comes), if it is still the serial's; a
    // covered page's root is as it was, in the same task, and the page is
    // as it comes in front (PageHold.js). still: a covered page stays out of
    // sight for now, its animations held at their start until it is in
    // front.
    static void Unmark(QWebEnginePage* page, std::uint64_t marker, bool still = false);

    // The view's pixels at its marker's place show the marker.
    bool Shows(QWidget* view, std::uint64_t marker);
    bool Shows(PageView* view, std::uint64_t marker);
    // The view's pixels hold the page's own paint: not only its empty
    // background, of that colour (FrameProof::ShowsOwnPaint).
    bool ShowsOwnPaint(QWidget* view, std::uint32_t background);
    bool ShowsOwnPaint(PageView* view, std::uint32_t background);
    // A grab is under way: the paint it makes is none of the window's.
    bool Grabbing() const { return m_grabbing; }

private:
    std::uint64_t m_serial = 0;
    bool m_grabbing = false;
};
