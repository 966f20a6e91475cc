/*
 * Drives the print preview dialog over a three-page landscape report built in the fixture. It
 * covers the opening state, the zoom keys, page moves, Escape, printing and saving as PDF. The
 * fixture starts a TReportPrinter on scripted dialogs and swaps its printer check and paper
 * printing for lambdas. It writes one centred line per page, then builds and shows the form on
 * that printer. Each test reads the form's widgets directly and counts dialog requests and print
 * calls to see what a button did.
 */
#include "report/PrintPreviewForm.h"

#include "report/PdfPages.h"
#include "report/ReportPrinter.h"
#include "testsupport/ScriptedDialogs.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace tillwise {
namespace {

// A three-page landscape report, shown in a preview that is never run modally.
struct PreviewFormFixture : ::testing::Test {
    ScriptedDialogs dialogs;
    // dialogs is declared first because the printer is given its address at construction.
    TReportPrinter printer{&dialogs};
    std::vector<bool> printRequests; // one per print, whether a page range was asked for
    std::unique_ptr<TPrintPreviewForm> form;

    void SetUp() override {
        printer.PageOrientation = TPageOrientation::Landscape;
        printer.ActualPreview = true;
        printer.DocumentTitle = QStringLiteral("Scenario Analysis");
        // With no printer reported, the first print attempt must stop at a message. PaperPrinter
        // only records its ask flag and reports success, so nothing reaches a real printer.
        printer.PrinterAvailable = [] { return false; };
        printer.PaperPrinter = [this](TReportPrinter&, bool ask) {
            printRequests.push_back(ask);
            return true;
        };
        // Start must come before any page writing; an ASSERT failure in SetUp skips the test body.
        ASSERT_TRUE(printer.Start());
        for (int page = 1; page <= 3; ++page) {
            // NewPage is called only between pages, so three pages take two calls.
            if (page > 1)
                printer.NewPage();
            printer.WriteLineCenter(1.0, QStringLiteral("Page %1").arg(page));
        }
        form = std::make_unique<TPrintPreviewForm>(printer);
        form->show();
        // The form is waited on until its window is exposed, before any test clicks or sends keys
        // to it.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }

    int PageImageWidth() const { return form->ImagePage->pixmap().width(); }
};

TEST_F(PreviewFormFixture, OpensOnTheFirstPageAtFullSize) {
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Print Preview"));
    EXPECT_EQ(form->PageCount(), 3);
    EXPECT_EQ(form->CurrentPage(), 1);
    EXPECT_EQ(form->ComboBoxZoom->currentText(), QStringLiteral("100 %"));
    EXPECT_EQ(form->ComboBoxZoom->itemText(0), QStringLiteral("60 %"));
    // At 100 % the landscape page image is 11 inches wide at the form's logical DPI, for example
    // 11 × 96 = 1056 pixels.
    EXPECT_EQ(PageImageWidth(), qRound(11.0 * form->logicalDpiX()));
    EXPECT_FALSE(form->ButtonPrior->isEnabled());
    EXPECT_TRUE(form->ButtonNext->isEnabled());
}

TEST_F(PreviewFormFixture, PlusAndMinusStepTheZoomBetweenSixtyAndHundredPercent) {
    const int fullWidth = PageImageWidth();
    QTest::keyClick(form.get(), Qt::Key_Plus);
    EXPECT_EQ(form->ZoomPercent(), 100); // already the largest
    // Minus steps down by 10 and stops at 60, just as Plus stops at 100. After the last step the
    // width is 0.6 of full, for example 633.6 of 1056, within one pixel for rounding.
    for (int expected : {90, 80, 70, 60, 60}) {
        QTest::keyClick(form.get(), Qt::Key_Minus);
        EXPECT_EQ(form->ZoomPercent(), expected);
    }
    EXPECT_NEAR(PageImageWidth(), 0.6 * fullWidth, 1.0);
    QTest::keyClick(form.get(), Qt::Key_Plus);
    EXPECT_EQ(form->ComboBoxZoom->currentText(), QStringLiteral("70 %"));
}

TEST_F(PreviewFormFixture, ButtonsAndPageBoxMoveBetweenPages) {
    const QImage first = form->ImagePage->pixmap().toImage();
    QTest::mouseClick(form->ButtonNext, Qt::LeftButton);
    EXPECT_EQ(form->CurrentPage(), 2);
    EXPECT_EQ(form->SpinPage->value(), 2);
    EXPECT_NE(form->ImagePage->pixmap().toImage(), first); // "Page 2" is shown
    QTest::mouseClick(form->ButtonLast, Qt::LeftButton);
    EXPECT_EQ(form->CurrentPage(), 3);
    EXPECT_FALSE(form->ButtonNext->isEnabled());
    QTest::mouseClick(form->ButtonPrior, Qt::LeftButton);
    EXPECT_EQ(form->CurrentPage(), 2);
    QTest::mouseClick(form->ButtonFirst, Qt::LeftButton);
    EXPECT_EQ(form->CurrentPage(), 1);
    EXPECT_EQ(form->ImagePage->pixmap().toImage(), first);
    form->SpinPage->setValue(3);
    EXPECT_EQ(form->CurrentPage(), 3);
    // A page number past the end leaves the preview on the last page.
    form->SpinPage->setValue(9); // beyond the last page
    EXPECT_EQ(form->CurrentPage(), 3);
}

TEST_F(PreviewFormFixture, EscapeClosesThePreview) {
    QTest::keyClick(form.get(), Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->result(), QDialog::Rejected);
}

TEST_F(PreviewFormFixture, PrintNeedsAPrinterAndAsksForThePageRange) {
    QTest::mouseClick(form->ButtonPrint, Qt::LeftButton);
    ASSERT_EQ(dialogs.requests.size(), 1u);
    EXPECT_EQ(dialogs.requests[0].text, "There are no printers installed.");
    EXPECT_TRUE(printRequests.empty());

    printer.PrinterAvailable = [] { return true; };
    QTest::mouseClick(form->ButtonPrint, Qt::LeftButton);
    // Only the second click reaches PaperPrinter, once, asking for a page range, and adds no
    // dialog.
    EXPECT_EQ(printRequests, std::vector<bool>{true});
    EXPECT_EQ(dialogs.requests.size(), 1u);
    EXPECT_TRUE(form->isVisible()); // printing leaves the preview open
}

TEST_F(PreviewFormFixture, SaveAsPdfWritesAllPagesWithoutAPrinter) {
    QTemporaryDir dir;
    // The name is given without an extension; the save dialog offered the document title plus
    // ".pdf".
    dialogs.fileNames.push_back(dir.filePath("analysis").toStdString()); // ".pdf" is added
    QTest::mouseClick(form->ButtonSavePdf, Qt::LeftButton);
    ASSERT_EQ(dialogs.requests.size(), 1u);
    EXPECT_EQ(dialogs.requests[0].what, "save");
    EXPECT_EQ(dialogs.requests[0].text, "Scenario Analysis.pdf");
    EXPECT_EQ(test_support::PdfPageCount(dir.filePath("analysis.pdf")), 3);
}

TEST_F(PreviewFormFixture, SaveAsPdfReportsAFileThatCannotBeWritten) {
    QTemporaryDir dir;
    // A cancelled save records only the save request itself.
    dialogs.fileNames.push_back(std::nullopt); // cancelled: nothing happens
    QTest::mouseClick(form->ButtonSavePdf, Qt::LeftButton);
    EXPECT_EQ(dialogs.requests.size(), 1u);

    dialogs.fileNames.push_back(dir.filePath("no/such/folder/a.pdf").toStdString());
    QTest::mouseClick(form->ButtonSavePdf, Qt::LeftButton);
    // The second click adds a save request and then an error message, making three requests in
    // all.
    ASSERT_EQ(dialogs.requests.size(), 3u);
    EXPECT_EQ(dialogs.requests[2].what, "message");
    EXPECT_EQ(dialogs.requests[2].kind, MessageKind::Error);
}

} // namespace
} // namespace tillwise
