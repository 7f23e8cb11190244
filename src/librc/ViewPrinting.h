#pragma once
// Printing of a program's view as it shows on the screen: the form drawn
// onto one page, scaled to fit the page's printable area with its proportions
// kept. The frame's three print commands go through Qt's print support:
// Print (57607) with the print dialog, direct print (57608) to the default
// printer without a dialog, print preview (57609). Without an installed
// printer a box says so: direct print stops there, Print goes on to the
// dialog, which can still print into a PDF file; the preview needs no printer.
//
// How a program uses it, once its view is set:
//     ViewPrinting::Install(frame);
#include <QObject>
#include <QString>

class CMainFrame;
class QPainter;
class QPrinter;
class QRectF;
class QWidget;

class ViewPrinting : public QObject {
    Q_OBJECT
public:
    enum Command : int {
        ID_FILE_PRINT = 57607,
        ID_FILE_PRINT_DIRECT = 57608,
        ID_FILE_PRINT_PREVIEW = 57609,
    };

    // Wires the three commands of the frame to its active view; Print keeps
    // its toolbar button, the other two are commands of the window (no menu
    // holds them). The object lives as long as the frame.
    static ViewPrinting* Install(CMainFrame& frame);

    // Draws the view into the rectangle (device units of the painter),
    // scaled to fit and placed at its top left.
    static void Paint(QWidget* view, QPainter& painter, const QRectF& page);
    // Prints the view on one page; false when the printer could not start.
    static bool Print(QWidget* view, QPrinter& printer);
    // True when the system has at least one printer.
    static bool HavePrinter();

    void OnFilePrint();
    void OnFilePrintDirect();
    void OnFilePrintPreview();

private:
    explicit ViewPrinting(CMainFrame& frame);
    void Report(const QString& text) const;

    CMainFrame& m_frame;
};
