#include "PageMarker.h"

#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWidget>

#include "PageView.h"

namespace {

// The marker: two cells of MARKER_CELL device pixels square, side by side
// at the page's top left corner; a grab reads each cell's middle, away from
// where a rounding of the page's zoom could blend them.
constexpr int MARKER_CELL = 3;

QString MarkerColour(std::uint32_t rgb) { return QStringLiteral("'#%1'").arg(rgb, 6, 16, QLatin1Char('0')); }

// The script that installs the marker's machinery in a document, once.
const QString& Machinery() {
    static const QString text = [] {
        QFile file(QStringLiteral(":/zandrel/html/PageMarker.js"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }();
    return text;
}

QString Serial(std::uint64_t marker) { return QString::number(static_cast<qulonglong>(marker)); }

}  // namespace

QString PageMarker::MarkScript(std::uint64_t marker, FrameProof::Where where) {
    const auto [first, second] = FrameProof::MarkerColours(marker);
    return QStringLiteral("(function () {\n") + Machinery() +
           QStringLiteral("\nreturn window.zandrelPageMarker.mark(") + Serial(marker) + QLatin1Char(',') +
           MarkerColour(first) + QLatin1Char(',') + MarkerColour(second) + QLatin1Char(',') +
           QString::number(MARKER_CELL) + QLatin1Char(',') +
           (where == FrameProof::Where::Covered ? QStringLiteral("true") : QStringLiteral("false")) +
           QStringLiteral(");\n})()");
}

void PageMarker::Mark(QWebEnginePage* page, std::uint64_t marker, FrameProof::Where where,
                      std::function<void(bool placed)> placed) {
    if (!page) return;
    page->runJavaScript(MarkScript(marker, where), QWebEngineScript::ApplicationWorld,
                        [placed](const QVariant& result) {
                            // No answer at all: the page went first.
                            if (result.typeId() == QMetaType::Bool) placed(result.toBool());
                        });
}

void PageMarker::Unmark(QWebEnginePage* page, std::uint64_t marker, bool still) {
    if (page)
        page->runJavaScript(QStringLiteral("window.zandrelPageMarker && window.zandrelPageMarker.unmark(%1, %2);")
                                .arg(Serial(marker), still ? QStringLiteral("true") : QStringLiteral("false")),
                            QWebEngineScript::ApplicationWorld);
}

bool PageMarker::Shows(QWidget* view, std::uint64_t marker) {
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

bool PageMarker::Shows(PageView* view, std::uint64_t marker) { return Shows(static_cast<QWidget*>(view), marker); }

bool PageMarker::ShowsOwnPaint(QWidget* view, std::uint32_t background) {
    // The whole view: the page's own paint may be anywhere but under its
    // corner, which it hides.
    m_grabbing = true;
    const QImage image = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    m_grabbing = false;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
        if (FrameProof::ShowsOwnPaint(line, static_cast<std::size_t>(image.width()), background)) return true;
    }
    return false;
}

bool PageMarker::ShowsOwnPaint(PageView* view, std::uint32_t background) {
    return ShowsOwnPaint(static_cast<QWidget*>(view), background);
}
