// The editor's form printed as it shows: the preview holds one page with the
// form on it, Print writes a PDF page that is not blank, and without a
// printer a box says so and nothing breaks.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>

#include "EditorTestSupport.h"
#include "LibResourceString.h"
#include "ViewPrinting.h"

namespace {

using editortest::EditorTest;

// Pixels darker than mid-grey on a page-shaped white image the view is
// painted on.
int InkOf(QWidget* view) {
    QImage page(595, 842, QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        QPainter painter(&page);
        ViewPrinting::Paint(view, painter, QRectF(0, 0, page.width(), page.height()));
    }
    int ink = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) ink += qGray(page.pixel(x, y)) < 128 ? 1 : 0;
    return ink;
}

std::uintmax_t PdfOf(QWidget* view, const std::string& path) {
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(path));
    EXPECT_TRUE(ViewPrinting::Print(view, printer));
    return std::filesystem::exists(path) ? std::filesystem::file_size(path) : 0;
}

class EditorPrintTest : public EditorTest {};

TEST_F(EditorPrintTest, ThePreviewShowsOnePageWithTheForm) {
    ASSERT_TRUE(Start());
    Frame()->show();
    Type(1003, QStringLiteral("Team Printer"));
    QWidget* view = Frame()->GetActiveView();
    // The form leaves ink on the page; an empty widget of its size leaves none.
    QWidget blank;
    blank.resize(view->size());
    EXPECT_EQ(InkOf(&blank), 0);
    EXPECT_GT(InkOf(view), 200);

    int pages = -1;
    uitest::ModalAnswer answer([&](QWidget* dialog) {
        auto* preview = dialog->findChild<QPrintPreviewWidget*>();
        if (preview) {
            preview->updatePreview();
            pages = preview->pageCount();
        }
        static_cast<QDialog*>(dialog)->reject();
    });
    uitest::Command(Frame(), ViewPrinting::ID_FILE_PRINT_PREVIEW)->trigger();
    ASSERT_TRUE(answer.Answered());
    EXPECT_EQ(answer.AnsweredName(), QStringLiteral("printpreview"));
    EXPECT_EQ(pages, 1);
}

TEST_F(EditorPrintTest, PrintWritesAPageThatIsNotBlankAndSaysWhenNoPrinterIsInstalled) {
    ASSERT_TRUE(Start());
    Frame()->show();
    Type(1003, QStringLiteral("Team Printer"));
    const std::string pdf = m_dir.file("form.pdf");
    QAction* print = uitest::Command(Frame(), CMainFrame::ID_FILE_PRINT);
    ASSERT_NE(print, nullptr);
    ASSERT_TRUE(print->isEnabled());
    uitest::ModalAnswer answer([&](QWidget* dialog) {
        auto* printDialog = qobject_cast<QPrintDialog*>(dialog);
        ASSERT_NE(printDialog, nullptr);
        // As the dialog's "print to file" choice leaves the printer.
        printDialog->printer()->setOutputFormat(QPrinter::PdfFormat);
        printDialog->printer()->setOutputFileName(QString::fromStdString(pdf));
        printDialog->QDialog::done(QDialog::Accepted);
    });
    print->trigger();
    ASSERT_TRUE(answer.Answered());
    ASSERT_TRUE(std::filesystem::exists(pdf));
    EXPECT_EQ(testsupport::ReadAll(pdf).substr(0, 5), "%PDF-");
    // The form's page carries its fonts and drawing: far more than a blank
    // page printed the same way.
    QWidget blank;
    blank.resize(Frame()->GetActiveView()->size());
    EXPECT_GT(std::filesystem::file_size(pdf), PdfOf(&blank, m_dir.file("blank.pdf")) + 2000);

    const std::vector<std::string> boxes = m_prompt.Texts();
    if (ViewPrinting::HavePrinter()) {
        EXPECT_TRUE(boxes.empty());
        GTEST_SKIP() << "a printer is installed: the box without one is not shown here";
    }
    // The boxes' texts are the language file's (this one has none: each
    // shows its key).
    const auto text = [](const char* key) { return LibResourceString::GetInstance()->GetString(key); };
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], text("IDS_NO_PRINTER_PDF"));
    // Direct print has nowhere to go: the box, nothing else.
    m_prompt.Clear();
    uitest::Command(Frame(), ViewPrinting::ID_FILE_PRINT_DIRECT)->trigger();
    ASSERT_EQ(m_prompt.Texts().size(), 1u);
    EXPECT_EQ(m_prompt.Texts()[0], text("IDS_NO_PRINTER"));
}

}  // namespace
