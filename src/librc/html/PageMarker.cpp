#include "PageMarker.h"

#include <QImage>
#include <QPixmap>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include "FrameProof.h"
#include "PageView.h"

namespace {

// The marker: two cells of MARKER_CELL device pixels square, side by side
// at the page's top left corner; a grab reads each cell's middle, away from
// where a rounding of the page's zoom could blend them.
constexpr int MARKER_CELL = 3;
const char* const MARKER_ID = "zandrel-frame-marker";

QString MarkerColour(std::uint32_t rgb) { return QStringLiteral("#%1").arg(rgb, 6, 16, QLatin1Char('0')); }

QString UnmarkScript(std::uint64_t marker) {
    return QStringLiteral(
               "(function (id, serial) { var m = document.getElementById(id);"
               " if (m && m.getAttribute('data-serial') === serial) m.remove(); })('%1', '%2')")
        .arg(QLatin1String(MARKER_ID))
        .arg(static_cast<qulonglong>(marker));
}

}  // namespace

// Puts the serial's marker in the page, outside its body (so that no body
// write removes it and no body read sees it), over everything, in the
// runner's own world; the marker of an earlier serial goes.
QString PageMarker::MarkScript(std::uint64_t marker) {
    const auto [first, second] = FrameProof::MarkerColours(marker);
    return QStringLiteral(
               "(function (id, serial, a, b, cell) {"
               " var d = document.documentElement; if (!d) return false;"
               " var old = document.getElementById(id); if (old) old.remove();"
               " var m = document.createElement(id); m.id = id; m.setAttribute('data-serial', serial);"
               " var px = cell / (window.devicePixelRatio || 1);"
               " m.setAttribute('style', 'all:initial;position:fixed;left:0;top:0;margin:0;padding:0;border:0;"
               "display:block;opacity:1;pointer-events:none;z-index:2147483647;transform:none;'"
               " + 'width:' + (2 * px) + 'px;height:' + px + 'px;'"
               " + 'background:linear-gradient(to right,' + a + ' 50%,' + b + ' 50%)');"
               " d.appendChild(m); return true; })('%1', '%2', '%3', '%4', %5)")
        .arg(QLatin1String(MARKER_ID))
        .arg(static_cast<qulonglong>(marker))
        .arg(MarkerColour(first), MarkerColour(second))
        .arg(MARKER_CELL);
}

void PageMarker::Mark(QWebEnginePage* page, std::uint64_t marker, std::function<void(bool placed)> placed) {
    if (!page) return;
    page->runJavaScript(MarkScript(marker), QWebEngineScript::ApplicationWorld, [placed](const QVariant& result) {
        // No answer at all: the page went first.
        if (result.typeId() == QMetaType::Bool) placed(result.toBool());
    });
}

void PageMarker::Unmark(QWebEnginePage* page, std::uint64_t marker) {
    if (page) page->runJavaScript(UnmarkScript(marker), QWebEngineScript::ApplicationWorld);
}

bool PageMarker::Shows(PageView* view, std::uint64_t marker) {
    // The grab paints the view into an image of its own: no paint of the
    // window.
    m_grabbing = true;
    const QImage image = view->grab(QRect(0, 0, 2 * MARKER_CELL, MARKER_CELL)).toImage();
    m_grabbing = false;
    if (image.width() < 2 * MARKER_CELL || image.height() < MARKER_CELL) return false;
    const int middle = MARKER_CELL / 2;
    return FrameProof::ShowsMarker(image.pixel(middle, middle) & 0xFFFFFFu,
                                   image.pixel(MARKER_CELL + middle, middle) & 0xFFFFFFu, marker);
}
