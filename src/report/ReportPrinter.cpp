/*
 * Records a report as pages of TDrawOp in inches while the report code writes text, lines, boxes
 * and pictures, then hands the pages to a preview, a PDF file or a printer. A report runs Start,
 * then drawing calls and NewPage, then Quit; recording or NewPage before Start throws. Text
 * positions are clamped into the margins set by Start, and text is measured on a large fixed-size
 * font, so widths and wrapping do not depend on the output device. When an image canvas is set,
 * each recorded operation is also painted straight onto that image and the report stays one page.
 */
#include "report/ReportPrinter.h"

#include "report/PrintPreviewForm.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressDialog>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace tillwise {

namespace {

// Text is measured on the font at a large fixed pixel size and scaled to the point size, so
// widths grow exactly with the size and a page measures the same whatever it is painted on.
constexpr int kMeasurePixels = 2048;

// This builds on MakeQFont, so measured widths use the same family, style and hinting as painted
// text.
QFontMetricsF MeasureMetrics(const TReportFont& font) {
    QFont measured = MakeQFont(font);
    measured.setPixelSize(kMeasurePixels);
    return QFontMetricsF(measured);
}

// Inches per measured pixel for a font of the given point size.
double MeasureScale(const TReportFont& font) {
    // A 10-point font gives 10/72/2048 inches per measured pixel, so an advance of 1024 measured
    // pixels is about 0.069 inch. Sizes of zero or less count as 1 point, as in MakeQFont.
    return (font.size > 0 ? font.size : 1.0) / 72.0 / kMeasurePixels;
}

double DotsPerInch(int dotsPerMeter) {
    // An image with no stored resolution (0) counts as 96 dpi; 3780 dots per metre gives about
    // 96.01.
    return dotsPerMeter > 0 ? dotsPerMeter * 0.0254 : 96.0;
}

// Letter paper; the reports' layouts assume a landscape sheet of 11 by 8.5 inches.
constexpr double kPaperShortInches = 8.5;
constexpr double kPaperLongInches = 11.0;
// Unprintable border of a typical printer, used as the default printable area.
constexpr double kDefaultMarginInches = 0.25;

QString RightTrimmed(const QString& s) {
    int end = s.size();
    // Only spaces are trimmed, so the blanks that end a token do not count toward a line's width.
    while (end > 0 && s[end - 1] == QLatin1Char(' '))
        --end;
    return s.left(end);
}

bool DefaultPrinterAvailable() {
    // Any listed printer counts as available.
    return !QPrinterInfo::availablePrinters().isEmpty();
}

} // namespace

TReportPrinter::TReportPrinter(IDialogs* dialogs, QWidget* owner)
    : dialogs_(dialogs), owner_(owner) {}

TReportPrinter::~TReportPrinter() {
    // A canvas painter that is still active is ended here when Quit was never reached.
    if (canvasPainter_ && canvasPainter_->isActive())
        canvasPainter_->end();
    CloseProgress();
}

void TReportPrinter::SetImageCanvas(QImage* image) {
    imageCanvas_ = image;
}

double TReportPrinter::PixelsPerInchX() const {
    // Without a canvas, the page resolution constant is used for both axes.
    return imageCanvas_ ? DotsPerInch(imageCanvas_->dotsPerMeterX()) : kPagePixelsPerInch;
}

double TReportPrinter::PixelsPerInchY() const {
    return imageCanvas_ ? DotsPerInch(imageCanvas_->dotsPerMeterY()) : kPagePixelsPerInch;
}

double TReportPrinter::PageWidthInches() const {
    // With a canvas, the page size is the image's size in inches: 960 pixels at 96 dpi is 10
    // inches.
    if (imageCanvas_)
        return imageCanvas_->width() / PixelsPerInchX();
    // Landscape is 11 inches wide and 8.5 high; portrait is the reverse.
    return PageOrientation == TPageOrientation::Landscape ? kPaperLongInches : kPaperShortInches;
}

double TReportPrinter::PageHeightInches() const {
    if (imageCanvas_)
        return imageCanvas_->height() / PixelsPerInchY();
    return PageOrientation == TPageOrientation::Landscape ? kPaperShortInches : kPaperLongInches;
}

bool TReportPrinter::Start() {
    // Calling Start again while running keeps the pages already recorded.
    if (started_)
        return true;
    // Only real printer output needs a printer at Start; preview, PDF and canvas runs do not.
    const bool paper = !imageCanvas_ && !ActualPreview && OutputTarget == TOutputTarget::Printer;
    if (paper) {
        if (!PrinterInstalled()) {
            Message("There are no printers installed.");
            return false;
        }
    }
    pages_.clear();
    // Each run starts with one empty page, sized from the current orientation or the canvas.
    pages_.push_back(TReportPage{PageWidthInches(), PageHeightInches(), {}});
    if (imageCanvas_) {
        // A canvas has no border: the margins span the whole image, from 0 to its height and from
        // 0 to its width.
        SetMargins(0, PageHeightInches(), 0, PageWidthInches());
        canvasPainter_ = std::make_unique<QPainter>(imageCanvas_);
        canvasPainter_->setRenderHint(QPainter::TextAntialiasing);
    } else {
        // On paper the margins leave a quarter inch on every side: a landscape sheet gives top
        // 0.25, bottom 8.25, left 0.25 and right 10.75.
        SetMargins(kDefaultMarginInches, PageHeightInches() - kDefaultMarginInches,
                   kDefaultMarginInches, PageWidthInches() - kDefaultMarginInches);
    }
    // The detail band starts as the whole area between the margins, and writing starts at its top.
    detailTop_ = marginTop_;
    detailBottom_ = marginBottom_;
    yPosition_ = marginTop_;
    progressPosition_ = 0;
    // A progress dialog is made only in a widget application and never for canvas runs. It shows a
    // Cancel button only with ShowCancel, and its maximum is at least 1.
    if (UseProgress && !imageCanvas_ && qobject_cast<QApplication*>(QCoreApplication::instance())) {
        progress_ = std::make_unique<QProgressDialog>(
            QString::fromLatin1(kPreparingText), ShowCancel ? QObject::tr("Cancel") : QString(), 0,
            std::max(1, progressMax_), owner_);
        progress_->setWindowTitle(DocumentTitle);
        // A minimum duration of 0 shows the dialog at once instead of after Qt's delay.
        progress_->setMinimumDuration(0);
        progress_->setValue(0);
    }
    started_ = true;
    return true;
}

void TReportPrinter::SetMargins(double top, double bottom, double left, double right) {
    marginTop_ = top;
    // Bottom and right never drop below top and left, which keeps the ranges that std::clamp gets
    // in ClampX and ClampY valid.
    marginBottom_ = std::max(top, bottom);
    marginLeft_ = left;
    marginRight_ = std::max(left, right);
}

// This sets the band that NewPage returns to, and it moves the writing position to the band's top
// at once.
void TReportPrinter::SetDetailTopBottom(double top, double bottom) {
    detailTop_ = top;
    detailBottom_ = bottom;
    yPosition_ = top;
}

void TReportPrinter::SetProgressMax(int max) {
    // The maximum is at least 1, and an open dialog takes the new maximum at once.
    progressMax_ = std::max(1, max);
    if (progress_)
        progress_->setMaximum(progressMax_);
}

void TReportPrinter::IncBar(int steps) {
    // The position is capped at the maximum, so extra steps leave the bar full.
    progressPosition_ = std::min(progressMax_, progressPosition_ + steps);
    if (progress_)
        progress_->setValue(progressPosition_);
}

void TReportPrinter::CloseProgress() {
    if (progress_) {
        progress_->close();
        // The dialog is destroyed after closing, so a later Start makes a fresh one.
        progress_.reset();
    }
}

void TReportPrinter::SetFontInfo(const TReportFont& font) {
    font_ = font;
}

void TReportPrinter::SetFontStyle(bool bold, bool italic, bool underline) {
    // Only the style changes; the name, size and colour stay.
    font_.bold = bold;
    font_.italic = italic;
    font_.underline = underline;
}

double TReportPrinter::GetLineHeightInches() const {
    return MeasureMetrics(font_).height() * MeasureScale(font_);
}

double TReportPrinter::GetTextWidthInches(const QString& text) const {
    return MeasureMetrics(font_).horizontalAdvance(text) * MeasureScale(font_);
}

double TReportPrinter::ClampX(double x) const {
    return std::clamp(x, marginLeft_, marginRight_);
}
double TReportPrinter::ClampY(double y) const {
    return std::clamp(y, marginTop_, marginBottom_);
}

// The text operation takes the current font, angle and background, and it stores the text's width
// and line height measured at recording time.
TDrawOp TReportPrinter::TextOp(double x, double y, const QString& text) const {
    TDrawOp op;
    op.kind = TDrawOp::Kind::Text;
    // The position is clamped into the margins, so text asked for outside them starts at the
    // nearest edge.
    op.x1 = ClampX(x);
    op.y1 = ClampY(y);
    op.text = text;
    op.font = font_;
    op.angle = angle_;
    op.width = GetTextWidthInches(text);
    op.height = GetLineHeightInches();
    op.background = brush_;
    return op;
}

void TReportPrinter::WriteLine(double x, double y, const QString& text) {
    Record(TextOp(x, y, text));
}

void TReportPrinter::WriteLineRightToX(double x, double y, const QString& text) {
    // The text ends at x because its measured width is subtracted before clamping. Text that would
    // start left of the left margin is pushed onto the margin and then runs past x.
    Record(TextOp(x - GetTextWidthInches(text), y, text));
}

void TReportPrinter::WriteLineCenterToX(double x, double y, const QString& text) {
    // The text is centred on x: a text 2 inches wide at x 5 starts at 4.
    Record(TextOp(x - GetTextWidthInches(text) / 2, y, text));
}

void TReportPrinter::WriteLineCenter(double y, const QString& text) {
    // The centre is the midpoint between the left and right margins.
    WriteLineCenterToX((marginLeft_ + marginRight_) / 2, y, text);
}

void TReportPrinter::WrapText(const QString& text, QStringList& lines, double left,
                              double right) const {
    lines.clear();
    const double width = right - left;
    const QFontMetricsF metrics = MeasureMetrics(font_);
    const double scale = MeasureScale(font_);
    auto fits = [&](const QString& s) {
        // The right-trimmed width is compared with the space available. A tiny tolerance lets a
        // text exactly that wide still fit despite rounding.
        return metrics.horizontalAdvance(RightTrimmed(s)) * scale <= width + 1e-9;
    };
    // Whether line + token fits. A text only grows wider as characters are added, so a prefix of
    // the token that does not fit settles it: a very long word is then not measured whole again
    // for every line it is broken into.
    auto tokenFits = [&](const QString& line, const QString& token) {
        // Prefixes of 64, 128, 256 and so on characters are tried first; the whole token is
        // measured only when all of them fit.
        for (qsizetype prefix = 64; prefix < token.size(); prefix *= 2)
            if (!fits(line + token.left(prefix)))
                return false;
        return fits(line + token);
    };
    QString all = text;
    // Tabs become two spaces and every line break, CRLF or CR, becomes LF, so paragraphs split on
    // one character.
    all.replace(QLatin1Char('\t'), QLatin1String("  "));
    all.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    all.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList paragraphs = all.split(QLatin1Char('\n'));
    // Each paragraph gives at least one line; an empty paragraph gives an empty line.
    for (const QString& paragraph : paragraphs) {
        QString line;
        bool endsInBrokenWord = false; // the last piece of a broken word is already a line
        int pos = 0;
        const int n = paragraph.size();
        while (pos < n) {
            // The next token: a word and the blanks after it; a line may break after it.
            int end = pos;
            while (end < n && paragraph[end] != QLatin1Char(' '))
                ++end;
            while (end < n && paragraph[end] == QLatin1Char(' '))
                ++end;
            const QString token = paragraph.mid(pos, end - pos);
            if (tokenFits(line, token)) {
                line += token;
                pos = end;
                endsInBrokenWord = false;
            } else if (!RightTrimmed(line).isEmpty()) {
                lines << RightTrimmed(line);
                line.clear();
            } else {
                // A word wider than the whole line: break it where it no longer fits.
                int take = 1;
                // take starts at 1, so at least one character is placed even when a single
                // character is wider than the line, and the loop always advances.
                while (take < token.size() && fits(line + token.left(take + 1)))
                    ++take;
                lines << RightTrimmed(line + token.left(take));
                line.clear();
                pos += take;
                endsInBrokenWord = true;
            }
        }
        // After the last piece of a broken word no extra line is added; otherwise the collected
        // line closes the paragraph.
        if (!endsInBrokenWord)
            lines << RightTrimmed(line);
    }
}

TDrawOp TReportPrinter::PenOp(TDrawOp::Kind kind) const {
    TDrawOp op;
    op.kind = kind;
    op.penColor = penColor_;
    op.penStyle = penStyle_;
    op.penPixels = penPixels_;
    // The pen width is converted to inches at the recording surface's resolution, so painting at
    // another dpi keeps the same physical width.
    op.penInches = penPixels_ / PixelsPerInchX();
    return op;
}

void TReportPrinter::MoveTo(double x, double y) {
    currentX_ = x;
    currentY_ = y;
}

// The line is drawn from the current point, set by MoveTo or an earlier LineTo or Polyline, and
// its end becomes the new current point, so consecutive LineTo calls chain.
void TReportPrinter::LineTo(double x, double y) {
    TDrawOp op = PenOp(TDrawOp::Kind::Line);
    op.x1 = currentX_;
    op.y1 = currentY_;
    op.x2 = x;
    op.y2 = y;
    Record(std::move(op));
    MoveTo(x, y);
}

void TReportPrinter::Polyline(const std::vector<QPointF>& points) {
    // An empty point list records nothing and leaves the current point unchanged.
    if (points.empty())
        return;
    TDrawOp op = PenOp(TDrawOp::Kind::Polyline);
    op.points = points;
    // The end points are also kept in x1..y2, like a Line.
    op.x1 = points.front().x();
    op.y1 = points.front().y();
    op.x2 = points.back().x();
    op.y2 = points.back().y();
    Record(std::move(op));
    MoveTo(points.back().x(), points.back().y());
}

TDrawOp TReportPrinter::BoxOp(TDrawOp::Kind kind, double xTop, double yTop, double xBottom,
                              double yBottom, int lineWidth) const {
    TDrawOp op = PenOp(kind);
    op.x1 = xTop;
    op.y1 = yTop;
    op.x2 = xBottom;
    op.y2 = yBottom;
    // The box's line width replaces the current pen width; colour and style still come from the
    // pen.
    op.penPixels = lineWidth;
    op.penInches = lineWidth / PixelsPerInchX();
    return op;
}

void TReportPrinter::DrawBox(double xTop, double yTop, double xBottom, double yBottom,
                             int lineWidth) {
    Record(BoxOp(TDrawOp::Kind::Box, xTop, yTop, xBottom, yBottom, lineWidth));
}

void TReportPrinter::DrawBoxShade(double xTop, double yTop, double xBottom, double yBottom,
                                  int lineWidth, const QColor& shading) {
    TDrawOp op = BoxOp(TDrawOp::Kind::BoxShade, xTop, yTop, xBottom, yBottom, lineWidth);
    op.fillColor = shading;
    Record(std::move(op));
}

void TReportPrinter::FillRect(double x1, double y1, double x2, double y2) {
    TDrawOp op;
    op.kind = TDrawOp::Kind::Fill;
    op.x1 = x1;
    op.y1 = y1;
    op.x2 = x2;
    op.y2 = y2;
    // The fill colour is the current brush, the same one used for text backgrounds.
    op.fillColor = brush_;
    Record(std::move(op));
}

void TReportPrinter::PrintGraphic(double x, double y, double w, double h, const QImage& picture) {
    TDrawOp op;
    op.kind = TDrawOp::Kind::Picture;
    op.x1 = x;
    op.y1 = y;
    // The rectangle is stored as two corners, and PaintOp stretches the picture into it.
    op.x2 = x + w;
    op.y2 = y + h;
    op.picture = picture;
    Record(std::move(op));
}

void TReportPrinter::NewPage() {
    if (!started_)
        throw std::logic_error("report printer: NewPage before Start");
    // With a canvas, NewPage does nothing, so later drawing continues on the same image.
    if (imageCanvas_)
        return; // a picture has one page
    pages_.push_back(TReportPage{PageWidthInches(), PageHeightInches(), {}});
    // The writing position returns to the detail band's top, not to the top margin.
    yPosition_ = detailTop_;
}

void TReportPrinter::Record(TDrawOp op) {
    if (!started_ || pages_.empty())
        throw std::logic_error("report printer: drawing before Start");
    // Canvas runs paint each operation at once at the image's resolution, and the operation is
    // also kept on the page.
    if (canvasPainter_)
        PaintOp(*canvasPainter_, op, PixelsPerInchX(), PixelsPerInchY());
    pages_.back().ops.push_back(std::move(op));
}

void TReportPrinter::Message(const std::string& text) {
    // The error text is kept even without a dialogs interface, so the last error is known either
    // way.
    lastError_ = text;
    if (dialogs_)
        dialogs_->Message(MessageKind::Error, "Error", text);
}

bool TReportPrinter::PrinterInstalled() const {
    return PrinterAvailable ? PrinterAvailable() : DefaultPrinterAvailable();
}

bool TReportPrinter::PrintOnPaper(bool askForRange) {
    // A PaperPrinter hook replaces all of the printing below.
    if (PaperPrinter)
        return PaperPrinter(*this, askForRange);
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(DocumentTitle);
    // Full-page mode makes the printer's coordinates start at the sheet's corner, as the recorded
    // inches do.
    printer.setFullPage(true);
    printer.setPageOrientation(PageOrientation == TPageOrientation::Landscape
                                   ? QPageLayout::Landscape
                                   : QPageLayout::Portrait);
    if (askForRange) {
        QPrintDialog dialog(&printer, owner_);
        // The range offered runs from 1 to the number of recorded pages.
        dialog.setMinMax(1, int(pages_.size()));
        dialog.setOption(QAbstractPrintDialog::PrintPageRange);
        if (dialog.exec() != QDialog::Accepted)
            return true; // the user chose not to print
    }
    // A page number of 0 from the printer means no range was chosen, so printing runs from page 1
    // to the last page.
    const int from = printer.fromPage() > 0 ? printer.fromPage() : 1;
    const int to = printer.toPage() > 0 ? printer.toPage() : int(pages_.size());
    return PaintPages(printer, pages_, from, to);
}

bool TReportPrinter::Quit() {
    if (!started_)
        return false;
    // Canvas runs were painted as they were recorded, so Quit only ends the painter and keeps the
    // pages.
    if (imageCanvas_) {
        if (canvasPainter_)
            canvasPainter_->end();
        canvasPainter_.reset();
        started_ = false;
        return true;
    }
    // Each step names its own failure; a failed report is abandoned: no pages, no progress.
    int step = 0;
    try {
        step = 1; // completing the last page
        IncBar(0);
        step = 2; // preparing the final report
        if (pages_.empty())
            throw std::runtime_error("preparing");
        CloseProgress();
        step = 3; // showing or printing
        if (ActualPreview) {
            if (PreviewPresenter)
                PreviewPresenter(*this);
            else
                RunPrintPreview(*this);
        } else if (OutputTarget == TOutputTarget::PdfFile) {
            // PdfFileName receives every recorded page.
            if (!WritePagesPdf(pages_, PdfFileName))
                throw std::runtime_error("pdf");
        } else if (!PrintOnPaper(ShowDialog)) {
            throw std::runtime_error("printing");
        }
        step = 4; // cleaning up
        // On success the recorded pages are kept; only the progress position is reset.
        progressPosition_ = 0;
    } catch (const std::exception&) {
        static const char* const messages[] = {
            "Error in completing last page.", "Error preparing final report.",
            "Error showing/printing final report.", "Error cleaning up report pages."};
        CloseProgress();
        pages_.clear();
        started_ = false;
        // The clamp keeps step - 1 inside the four messages.
        Message(messages[std::clamp(step, 1, 4) - 1]);
        return false;
    }
    started_ = false;
    return true;
}

} // namespace tillwise
