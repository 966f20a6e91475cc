/*
 * Checks the report printer: how report fonts resolve to installed faces, how drawing calls become
 * draw operations measured in inches on pages, how text is placed, clamped and wrapped, and how
 * Start and Quit send the finished pages to a preview, a paper printer, a PDF file or an image.
 * Most tests use PreviewFixture, a started landscape printer with no installed printer whose
 * preview only counts its calls, so pages can be inspected through Pages() before Quit.
 * ScriptedDialogs captures every message box in its requests list, which the tests check for
 * errors. Start must succeed before anything is drawn.
 */
#include "report/ReportPrinter.h"

#include "report/PdfPages.h"
#include "report/ReportOps.h"
#include "testsupport/ScriptedDialogs.h"

#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QRawFont>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tillwise {
namespace {

// Pointers are returned in drawing order and stay valid only while the page's ops vector is left
// unchanged.
std::vector<const TDrawOp*> TextOps(const TReportPage& page) {
    std::vector<const TDrawOp*> out;
    for (const TDrawOp& op : page.ops)
        if (op.kind == TDrawOp::Kind::Text)
            out.push_back(&op);
    return out;
}

using test_support::PdfPageCount;

// A report printer for a landscape preview whose preview only records that it was shown.
struct PreviewFixture : ::testing::Test {
    ScriptedDialogs dialogs;
    // The printer is given the address of dialogs, which is declared first so it is constructed
    // before the printer and destroyed after it.
    TReportPrinter printer{&dialogs};
    // Counts PreviewPresenter calls; Quit is expected to make exactly one.
    int previewsShown = 0;
    // The number of pages the preview saw when it ran, so the test can check that Quit handed over
    // every page.
    size_t pagesInPreview = 0;

    void SetUp() override {
        printer.PageOrientation = TPageOrientation::Landscape;
        printer.ActualPreview = true;
        // With no printer installed a preview still starts, so the fixture does not depend on the
        // test machine having printers.
        printer.PrinterAvailable = [] { return false; };
        printer.PreviewPresenter = [this](TReportPrinter& p) {
            ++previewsShown;
            pagesInPreview = p.Pages().size();
        };
        // An assertion in SetUp ends the test on failure, so test bodies can draw without checking
        // Start themselves.
        ASSERT_TRUE(printer.Start());
    }
};

TEST(ReportFonts, FaceNamesResolveToInstalledMetricCompatibleFaces) {
    struct Case {
        const char* asked;
        const char* expected;
    };
    // Each case pairs a requested face with the family Qt should substitute, so the test depends
    // on those substitute faces being installed on the machine that runs it.
    for (const Case& c :
         {Case{"Arial", "Liberation Sans"}, Case{"Times New Roman", "Liberation Serif"},
          Case{"Arial Unicode MS", "DejaVu Sans"}}) {
        TReportFont font;
        font.name = c.asked;
        // What Qt actually picks, not merely what was asked for.
        EXPECT_EQ(QFontInfo(MakeQFont(font)).family(), QString::fromLatin1(c.expected)) << c.asked;
    }
}

TEST(ReportFonts, MarkerFaceHasTheCircledDigitsOneToEight) {
    TReportFont font;
    font.name = "Arial Unicode MS";
    const QRawFont raw = QRawFont::fromFont(MakeQFont(font));
    ASSERT_TRUE(raw.isValid());
    // The range 0x2460 to 0x2467 inclusive is eight code points; a failure prints the code point
    // as an int so the missing character can be identified.
    for (char16_t c = 0x2460; c <= 0x2467; ++c)
        EXPECT_TRUE(raw.supportsCharacter(QChar(c))) << int(c);
}

TEST_F(PreviewFixture, TextIsPlacedByItsLeftEdgeRightEdgeOrCentre) {
    printer.SetFontInfo({"Times New Roman", 20, true, false, false, Qt::darkBlue});
    const QString text = QStringLiteral("Summary of Input Data");
    const double width = printer.GetTextWidthInches(text);
    // A zero width from a failed measurement would put all four anchors at x itself, so a real
    // width is required first.
    ASSERT_GT(width, 1.0);
    printer.WriteLine(2.0, 1.0, text);
    printer.WriteLineRightToX(8.0, 1.5, text);
    printer.WriteLineCenterToX(5.0, 2.0, text);
    printer.WriteLineCenter(2.5, text); // between the margins of an 11-inch sheet

    const auto ops = TextOps(printer.Pages().back());
    ASSERT_EQ(ops.size(), 4u);
    // WriteLine anchors the left edge, WriteLineRightToX the right edge, and the two centring
    // calls the middle. With a width of 2.4 the expected left edges are 2.0, 5.6, 3.8 and 4.3.
    const double expectedLeft[] = {2.0, 8.0 - width, 5.0 - width / 2, 5.5 - width / 2};
    const double expectedTop[] = {1.0, 1.5, 2.0, 2.5};
    for (size_t i = 0; i < ops.size(); ++i) {
        EXPECT_NEAR(ops[i]->x1, expectedLeft[i], 1e-9) << i;
        EXPECT_NEAR(ops[i]->y1, expectedTop[i], 1e-9) << i;
        EXPECT_EQ(ops[i]->text, text);
        EXPECT_EQ(ops[i]->font.name, QStringLiteral("Times New Roman"));
        EXPECT_EQ(ops[i]->font.size, 20);
        EXPECT_TRUE(ops[i]->font.bold);
        EXPECT_EQ(ops[i]->font.color, QColor(Qt::darkBlue));
        // Each text op carries the same width that GetTextWidthInches reports for that string and
        // font.
        EXPECT_NEAR(ops[i]->width, width, 1e-12);
    }
}

TEST_F(PreviewFixture, TextPositionsAreClampedToThePrintableArea) {
    // As the expectations show, this leaves a printable area from 0.5 to 10.5 inches across and
    // from 0.5 to 8.0 inches down.
    printer.SetMargins(0.5, 8.0, 0.5, 10.5);
    printer.WriteLine(0.1, 0.2, "far up left");
    // Right-aligned at 0.3 inches, the left edge would be negative; it is moved to 0.5, and the y
    // of 9.0 is clamped to 8.0.
    printer.WriteLineRightToX(0.3, 9.0, "ends left of the margin");
    // The left edge is clamped to the right bound of 10.5 itself and is not pulled back by the
    // text width.
    printer.WriteLine(12.0, 4.0, "beyond the right edge");
    const auto ops = TextOps(printer.Pages().back());
    ASSERT_EQ(ops.size(), 3u);
    EXPECT_DOUBLE_EQ(ops[0]->x1, 0.5);
    EXPECT_DOUBLE_EQ(ops[0]->y1, 0.5);
    EXPECT_DOUBLE_EQ(ops[1]->x1, 0.5);
    EXPECT_DOUBLE_EQ(ops[1]->y1, 8.0);
    EXPECT_DOUBLE_EQ(ops[2]->x1, 10.5);
}

TEST_F(PreviewFixture, LineHeightAndWidthGrowWithTheFontSize) {
    printer.SetFontSize(10);
    const double height10 = printer.GetLineHeightInches();
    const double width10 = printer.GetTextWidthInches("Gross Margin");
    printer.SetFontSize(20);
    // Arial's line is about 1.15 em high.
    EXPECT_NEAR(height10, 10 * 1.15 / 72, 0.01);
    // Doubling the size must double the height and the width to within 1e-6, so measurements scale
    // in proportion with no rounding to device pixels.
    EXPECT_NEAR(printer.GetLineHeightInches(), 2 * height10, 1e-6);
    EXPECT_NEAR(printer.GetTextWidthInches("Gross Margin"), 2 * width10, 1e-6);
}

TEST_F(PreviewFixture, WrapTextBreaksAfterBlanksAndKeepsLineBreaks) {
    printer.SetFontInfo({"Arial", 7});
    auto width = [&](const char* s) { return printer.GetTextWidthInches(s); };
    struct Case {
        const char* name;
        QString text;
        double lineWidth;
        QStringList expected;
    };
    // Widths are padded slightly so that a piece exactly as wide as the line still counts as
    // fitting despite floating point error.
    const double margin = 1e-6;
    // For example, ten M's on a line four M's wide give 4, 4 and 2, and a zero width still puts
    // one character on each line, so wrapping always moves forward.
    const Case cases[] = {
        {"fits on one line", "Spring wheat", 1.0, {"Spring wheat"}},
        {"breaks after the last blank that fits",
         "Canola on the north quarter",
         width("Canola on the") + margin,
         {"Canola on the", "north quarter"}},
        {"a tab counts as two blanks", "Field\t7", 2.0, {"Field  7"}},
        {"line breaks are kept", "Home quarter\nRented land", 2.0, {"Home quarter", "Rented land"}},
        {"an empty line is kept", "one\r\n\r\ntwo", 2.0, {"one", "", "two"}},
        {"a word wider than the line is broken",
         "MMMMMMMMMM",
         width("MMMM") + margin,
         {"MMMM", "MMMM", "MM"}},
        {"empty text is one empty line", "", 1.0, {""}},
        {"a line narrower than one character holds one character",
         "MMM\nab",
         0.0,
         {"M", "M", "M", "a", "b"}},
    };
    for (const Case& c : cases) {
        // A fresh list for each case keeps lines from one case out of the next.
        QStringList lines;
        // The width is the difference between the last two arguments; starting at 1.0 rather than
        // 0 checks that the right edge alone is not taken as the width.
        printer.WrapText(c.text, lines, 1.0, 1.0 + c.lineWidth);
        EXPECT_EQ(lines, c.expected) << c.name;
    }
}

TEST_F(PreviewFixture, WrappedLinesNeverExceedTheWidth) {
    printer.SetFontInfo({"Arial", 7});
    const QString text = QStringLiteral(
        "Durum after canola, seeded early into moist stubble;\tnitrogen split between fall "
        "banding and spring broadcast. Supercalifragilisticexpialidocious yields expected.");
    QStringList lines;
    printer.WrapText(text, lines, 0.0, 1.0);
    // More than three lines shows that the text was really wrapped, including the long word, which
    // must be split across lines.
    ASSERT_GT(lines.size(), 3);
    QString joined;
    for (const QString& line : lines) {
        EXPECT_LE(printer.GetTextWidthInches(line), 1.0 + 1e-9) << line.toStdString();
        joined += line;
    }
    // Only blanks at the breaks are dropped: no word is lost.
    QString expected = text;
    expected.replace('\t', "  ");
    // Blanks are removed from both sides before comparing because breaks drop them; the tab is
    // first turned into two blanks to match WrapText's own rule.
    EXPECT_EQ(joined.remove(' '), expected.remove(' '));
}

TEST_F(PreviewFixture, PenWidthsArePrinterPixelsOnAPage) {
    printer.SetPenColor(Qt::red);
    printer.SetPenStyle(Qt::DotLine);
    printer.SetPenWidth(8);
    printer.MoveTo(1, 1);
    printer.LineTo(2, 3);
    printer.LineTo(4, 3);
    printer.DrawBox(0.45, 1.27, 10.58, 7.89, 2);
    printer.SetBrushColor(Qt::lightGray);
    printer.FillRect(1, 1, 2, 2);
    printer.DrawBoxShade(0.45, 7.0, 10.58, 7.89, 2, QColor(Qt::gray));

    const auto& ops = printer.Pages().back().ops;
    // MoveTo records nothing, so the five ops are the two LineTo segments, the box, the fill and
    // the shaded box.
    ASSERT_EQ(ops.size(), 5u);
    EXPECT_EQ(ops[0].kind, TDrawOp::Kind::Line);
    EXPECT_EQ(QPointF(ops[0].x1, ops[0].y1), QPointF(1, 1));
    EXPECT_EQ(QPointF(ops[1].x1, ops[1].y1), QPointF(2, 3)); // LineTo moves the pen
    EXPECT_EQ(QPointF(ops[1].x2, ops[1].y2), QPointF(4, 3));
    EXPECT_EQ(ops[0].penColor, QColor(Qt::red));
    EXPECT_EQ(ops[0].penStyle, Qt::DotLine);
    EXPECT_EQ(ops[0].penPixels, 8);
    // On a page, pen pixels are converted at 600 per inch, so 8 pixels is about 0.0133 inches.
    EXPECT_DOUBLE_EQ(ops[0].penInches, 8 / 600.0);
    EXPECT_EQ(ops[2].kind, TDrawOp::Kind::Box);
    EXPECT_EQ(ops[2].penPixels, 2);
    EXPECT_EQ(ops[3].kind, TDrawOp::Kind::Fill);
    EXPECT_EQ(ops[3].fillColor, QColor(Qt::lightGray));
    EXPECT_EQ(ops[4].kind, TDrawOp::Kind::BoxShade);
    EXPECT_EQ(ops[4].fillColor, QColor(Qt::gray));
}

TEST_F(PreviewFixture, NewPageStartsAnEmptyPageAndQuitShowsAllPagesInThePreview) {
    printer.WriteLine(1, 1, "page one");
    printer.NewPage();
    printer.WriteLine(1, 1, "page two");
    printer.SetProgressMax(2);
    printer.IncBar(1);
    EXPECT_EQ(printer.ProgressPosition(), 1);
    ASSERT_EQ(printer.Pages().size(), 2u);
    EXPECT_EQ(TextOps(printer.Pages()[1]).front()->text, QStringLiteral("page two"));
    // A landscape page is 11 by 8.5 inches.
    EXPECT_DOUBLE_EQ(printer.Pages()[0].widthInches, 11.0);
    EXPECT_DOUBLE_EQ(printer.Pages()[0].heightInches, 8.5);

    // Quit hands all pages to the preview once, and a successful run raises no message box.
    EXPECT_TRUE(printer.Quit());
    EXPECT_EQ(previewsShown, 1);
    EXPECT_EQ(pagesInPreview, 2u);
    EXPECT_TRUE(dialogs.requests.empty());
}

TEST(ReportPrinterStart, OnlyPaperNeedsAnInstalledPrinter) {
    struct Case {
        const char* name;
        bool preview;
        TOutputTarget target;
        bool printerInstalled;
        bool started;
    };
    // Only output to paper with no printer installed fails; a preview or a PDF needs no printer.
    const Case cases[] = {
        {"paper without printer", false, TOutputTarget::Printer, false, false},
        {"paper with printer", false, TOutputTarget::Printer, true, true},
        {"preview without printer", true, TOutputTarget::Printer, false, true},
        {"PDF without printer", false, TOutputTarget::PdfFile, false, true},
    };
    for (const Case& c : cases) {
        ScriptedDialogs dialogs;
        TReportPrinter printer(&dialogs);
        printer.ActualPreview = c.preview;
        printer.OutputTarget = c.target;
        // c is captured by reference, and the printer that holds the lambda is destroyed at the
        // end of the same iteration.
        printer.PrinterAvailable = [&] { return c.printerInstalled; };
        EXPECT_EQ(printer.Start(), c.started) << c.name;
        if (c.started) {
            EXPECT_TRUE(dialogs.requests.empty()) << c.name;
        } else {
            ASSERT_EQ(dialogs.requests.size(), 1u) << c.name;
            EXPECT_EQ(dialogs.requests[0].text, "There are no printers installed.");
            // Drawing on a printer that failed to start throws std::logic_error.
            EXPECT_THROW(printer.WriteLine(1, 1, "x"), std::logic_error) << c.name;
        }
    }
}

TEST(ReportPrinterQuit, WritesEveryPageIntoThePdf) {
    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    TReportPrinter printer(&dialogs);
    printer.PageOrientation = TPageOrientation::Landscape;
    printer.OutputTarget = TOutputTarget::PdfFile;
    // The file is created inside the temporary directory, which is removed when dir goes out of
    // scope.
    printer.PdfFileName = dir.filePath("report.pdf");
    ASSERT_TRUE(printer.Start());
    for (int page = 1; page <= 3; ++page) {
        if (page > 1)
            printer.NewPage();
        printer.WriteLineCenter(0.65, QStringLiteral("Page %1").arg(page));
    }
    EXPECT_TRUE(printer.Quit());
    EXPECT_EQ(PdfPageCount(printer.PdfFileName), 3);
    EXPECT_TRUE(dialogs.requests.empty());
}

TEST(ReportPrinterQuit, AFailedOutputIsReportedAndTheReportAbandoned) {
    QTemporaryDir dir;
    struct Case {
        const char* name;
        std::function<void(TReportPrinter&)> configure;
    };
    // The three cases cover the three outputs: a PDF path that cannot be created, a paper printer
    // that reports failure, and a preview that throws.
    const Case cases[] = {
        {"PDF into a missing folder",
         [&](TReportPrinter& p) {
             p.OutputTarget = TOutputTarget::PdfFile;
             p.PdfFileName = dir.filePath("missing/folder/report.pdf");
         }},
        {"printer fails",
         [](TReportPrinter& p) {
             p.PrinterAvailable = [] { return true; };
             // Returning false from PaperPrinter is what tells Quit that printing failed.
             p.PaperPrinter = [](TReportPrinter&, bool) { return false; };
         }},
        {"preview fails",
         [](TReportPrinter& p) {
             p.ActualPreview = true;
             // The exception must not escape Quit: the test expects a false result and one error
             // message instead.
             p.PreviewPresenter = [](TReportPrinter&) { throw std::runtime_error("no window"); };
         }},
    };
    for (const Case& c : cases) {
        ScriptedDialogs dialogs;
        TReportPrinter printer(&dialogs);
        c.configure(printer);
        ASSERT_TRUE(printer.Start()) << c.name;
        printer.WriteLine(1, 1, "lost");
        EXPECT_FALSE(printer.Quit()) << c.name;
        ASSERT_EQ(dialogs.requests.size(), 1u) << c.name;
        EXPECT_EQ(dialogs.requests[0].text, "Error showing/printing final report.") << c.name;
        // After a failure the pages are discarded and the printer is no longer started.
        EXPECT_TRUE(printer.Pages().empty()) << c.name;
        EXPECT_FALSE(printer.Started()) << c.name;
    }
}

// A PDF is written beside its target and replaces it only when complete: a write that fails
// leaves the file that was there, and no half-written file beside it.
TEST(ReportPrinterQuit, APdfThatCannotBeWrittenLeavesTheOldFileAsItWas) {
    QTemporaryDir dir;
    const QString path = dir.filePath("report.pdf");
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("the report printed last week");
    }
    const TReportPage page;                // an empty landscape sheet
    EXPECT_FALSE(WritePagesPdf({}, path)); // nothing to paint: the writing fails half way
    // A path under an existing regular file cannot be created, so this write fails before it
    // starts.
    EXPECT_FALSE(WritePagesPdf({page}, dir.filePath("report.pdf/inside.pdf")));
    QFile kept(path);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("the report printed last week"));
    // Neither failed write may leave a temporary file beside the target.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"report.pdf"});
    // A complete write replaces it.
    EXPECT_TRUE(WritePagesPdf({page}, path));
    EXPECT_EQ(PdfPageCount(path), 1);
}

TEST(ReportPrinterPicture, DrawsAtOnceOntoThePictureInItsOwnPixels) {
    QImage image(192, 96, QImage::Format_RGB32); // 2 by 1 inches at 96 dpi
    // 3780 dots per metre is about 96.01 dots per inch, so 192 pixels come to about 1.9997 inches,
    // within the 0.001 tolerance.
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
    image.fill(Qt::white);
    TReportPrinter printer(nullptr); // a picture needs neither printer nor dialogs
    printer.PrinterAvailable = [] { return false; };
    // The canvas must be set before Start so that the printer measures in the image's own
    // resolution.
    printer.SetImageCanvas(&image);
    ASSERT_TRUE(printer.Start());
    EXPECT_NEAR(printer.PixelsToInchesHorizontal(192), 2.0, 0.001);
    EXPECT_NEAR(printer.PixelsToInchesVertical(96), 1.0, 0.001);
    EXPECT_NEAR(printer.PageWidthInches(), 2.0, 0.001);

    printer.SetBrushColor(Qt::red);
    // The corners (1.0, 0.0) and (2.0, 0.5) in inches cover pixels 96 to 192 across and 0 to 48
    // down.
    printer.FillRect(1.0, 0.0, 2.0, 0.5); // the upper right quarter
    printer.SetPenWidth(1);
    // The box sits in the lower left corner, clear of the three pixels sampled below.
    printer.DrawBox(0, 0.75, 0.5, 1.0, 1);
    // One pen pixel is one image pixel, 1 / 96.01 inches at this resolution.
    EXPECT_DOUBLE_EQ(printer.Pages().back().ops.back().penInches, 1 / (3780 * 0.0254));
    printer.NewPage(); // a picture has one page
    EXPECT_EQ(printer.Pages().size(), 1u);
    EXPECT_TRUE(printer.Quit());

    // Pixel (150, 20) lies inside the filled quarter; (50, 20) is to its left and (150, 70) below
    // it.
    EXPECT_EQ(image.pixelColor(150, 20), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(50, 20), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(150, 70), QColor(Qt::white));
}

TEST(ReportPages, RenderedPageShowsItsText) {
    TReportPage page;
    TDrawOp text;
    text.kind = TDrawOp::Kind::Text;
    text.x1 = 1.0;
    text.y1 = 1.0;
    text.text = QStringLiteral("MMMMMMMM");
    text.font = {"Arial", 36};
    text.width = 2.0;
    text.height = 0.6;
    text.background = Qt::transparent;
    page.ops.push_back(text);
    const QImage image = RenderPageImage(page, 50);
    // At 50 pixels per inch the 11 by 8.5 inch landscape sheet is 550 by 425 pixels.
    ASSERT_EQ(image.size(), QSize(550, 425));
    // Counts pixels darker than mid-grey in the half-open rectangle from (x0, y0) to (x1, y1).
    auto darkPixels = [&](int x0, int y0, int x1, int y1) {
        int dark = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                dark += qGray(image.pixel(x, y)) < 128;
        return dark;
    };
    // The text's corner at (1, 1) inch is pixel (50, 50), and the window covers 2 by 0.6 inches
    // from there.
    EXPECT_GT(darkPixels(50, 50, 150, 80), 200); // the text, right of and below its corner
    // Stopping 5 pixels short of the text's corner leaves room for anti-aliased edges.
    EXPECT_EQ(darkPixels(0, 0, 550, 45), 0);     // nothing above it
    EXPECT_EQ(darkPixels(0, 0, 45, 425), 0);     // nothing left of it
}

} // namespace
} // namespace tillwise
