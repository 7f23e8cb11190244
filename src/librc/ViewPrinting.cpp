/*
 * Prints the frame's active view. Install parents one object to the frame, routes Print through
 * the frame's print handler and adds direct print and preview as window actions. Each command
 * takes the active view and does nothing without one. It then goes through Print, which opens a
 * painter on the printer and hands the printable area to Paint, and Paint fits the view into that
 * area. A missing printer or a failed print reaches the subject as a warning box through the
 * platform prompt.
 */
#include "ViewPrinting.h"

#include <QAction>
#include <algorithm>
#include <QGuiApplication>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QWidget>

#include "CMainFrame.h"
#include "LanguageText.h"
#include "Prompt.h"

namespace {

// Keys that LanguageText looks up, not the texts shown.
const char* const kNoPrinter = "IDS_NO_PRINTER";
const char* const kNoPrinterDialog = "IDS_NO_PRINTER_PDF";
const char* const kPrintFailed = "IDS_PRINT_FAILED";

}  // namespace

// Parented to the frame, so Qt deletes it with the frame.
ViewPrinting::ViewPrinting(CMainFrame& frame) : QObject(&frame), m_frame(frame) {}

ViewPrinting* ViewPrinting::Install(CMainFrame& frame) {
    auto* printing = new ViewPrinting(frame);
    // The frame calls this handler for Print; only the other two commands get actions below.
    frame.SetPrintHandler([printing] { printing->OnFilePrint(); });
    const struct {
        int id;
        const char* text;
        void (ViewPrinting::*handler)();
    } commands[] = {
        {ID_FILE_PRINT_DIRECT, "IDS_PRINT_DIRECT", &ViewPrinting::OnFilePrintDirect},
        {ID_FILE_PRINT_PREVIEW, "IDS_PRINT_PREVIEW", &ViewPrinting::OnFilePrintPreview},
    };
    for (const auto& c : commands) {
        auto* action = new QAction(LanguageText(c.text), &frame);
        // Object name from the command id, e.g. c57608 for direct print.
        action->setObjectName(QStringLiteral("c%1").arg(c.id));
        connect(action, &QAction::triggered, printing, c.handler);
        frame.addAction(action);
    }
    return printing;
}

bool ViewPrinting::HavePrinter() { return !QPrinterInfo::availablePrinterNames().isEmpty(); }

void ViewPrinting::Paint(QWidget* view, QPainter& painter, const QRectF& page) {
    if (!view || page.isEmpty()) return;
    // A view never shown has not been laid out yet.
    if (!view->isVisible() && view->size() != view->sizeHint()) {
        view->ensurePolished();
        view->resize(view->sizeHint());
    }
    const QSize size = view->size();
    if (size.isEmpty()) return;
    // The smaller ratio keeps the proportions: a 400 x 300 view on an 800 x 1000 area gives min(2,
    // 3.33) = 2, so it fills 800 x 600 from the top left.
    const qreal scale = std::min(page.width() / size.width(), page.height() / size.height());
    painter.save();
    painter.translate(page.topLeft());
    painter.scale(scale, scale);
    // The controls as they show, on the page's own white rather than the
    // window's colour.
    view->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    painter.restore();
}

bool ViewPrinting::Print(QWidget* view, QPrinter& printer) {
    QPainter painter;
    // A printer that cannot start gives false at once, and the caller reports it.
    if (!painter.begin(&printer)) return false;
    // The painter's origin is the printable area's corner.
    const QRect area = printer.pageLayout().paintRectPixels(printer.resolution());
    Paint(view, painter, QRectF(QPointF(0, 0), QSizeF(area.size())));
    return painter.end();
}

void ViewPrinting::Report(const QString& text) const {
    const std::string caption = QGuiApplication::applicationDisplayName().toStdString();
    platform::GetPrompt().Show(caption, text.toStdString(), platform::PromptButtons::Ok, platform::PromptIcon::Warning);
}

void ViewPrinting::OnFilePrint() {
    QWidget* view = m_frame.GetActiveView();
    if (!view) return;
    // Only a warning: the dialog still opens, since it can print into a PDF file.
    if (!HavePrinter()) Report(LanguageText(kNoPrinterDialog));
    QPrinter printer(QPrinter::ScreenResolution);
    QPrintDialog dialog(&printer, &m_frame);
    dialog.setObjectName(QStringLiteral("printdialog"));
    if (dialog.exec() != QDialog::Accepted) return;
    if (!Print(view, printer)) Report(LanguageText(kPrintFailed));
}

void ViewPrinting::OnFilePrintDirect() {
    QWidget* view = m_frame.GetActiveView();
    if (!view) return;
    // The default printer first, else the first installed one, else a null info that stops here.
    const QPrinterInfo target =
        QPrinterInfo::defaultPrinter().isNull()
            ? (HavePrinter() ? QPrinterInfo::printerInfo(QPrinterInfo::availablePrinterNames().first())
                             : QPrinterInfo())
            : QPrinterInfo::defaultPrinter();
    if (target.isNull()) {
        Report(LanguageText(kNoPrinter));
        return;
    }
    QPrinter printer(target, QPrinter::ScreenResolution);
    if (!Print(view, printer)) Report(LanguageText(kPrintFailed));
}

void ViewPrinting::OnFilePrintPreview() {
    QWidget* view = m_frame.GetActiveView();
    if (!view) return;
    QPrinter printer(QPrinter::ScreenResolution);
    QPrintPreviewDialog dialog(&printer, &m_frame);
    dialog.setObjectName(QStringLiteral("printpreview"));
    // The dialog asks for the page each time it redraws its preview, so the view is drawn afresh
    // each time.
    connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [view](QPrinter* target) { Print(view, *target); });
    dialog.exec();
}
