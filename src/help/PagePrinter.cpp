/*
 * Lays a help document out again on a paged device and paints it one sheet at a time, with a
 * header and a footer on each sheet. PrintDocumentPages clones the document together with its
 * pictures and sizes its pages to the body left between the 50-pixel sides and the 48-pixel bands.
 * For each requested page it then shifts the painter so that page's slice of the layout lands in
 * the body, and it draws the decoration text in the bands. PrintUserGuide prints the user guide
 * onto a 300 dpi letter-size PDF and turns a painting failure into a "Can't write" error.
 */
#include "help/PagePrinter.h"

#include "data/NumberFormat.h"
#include "help/HelpPages.h"

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace tillwise {

namespace {

// Pixels of the page design are screen pixels: 96 to the inch.
double Px(const QPaintDevice& device, double pixels) {
    // At 300 dpi, 50 pixels become 156.25 device units.
    return pixels * device.logicalDpiY() / 96.0;
}

// A copy of a document for another device, with the pictures the original shows: a copy loads
// no resource of its own.
std::unique_ptr<QTextDocument> CopyWithPictures(const QTextDocument& document) {
    std::unique_ptr<QTextDocument> copy(document.clone());
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (!format.isImageFormat())
                continue;
            // Each picture fragment copies whatever the original document returns for its name. A
            // picture that appears twice is simply added again under the same name.
            const QUrl name(format.toImageFormat().name());
            copy->addResource(QTextDocument::ImageResource, name,
                              document.resource(QTextDocument::ImageResource, name));
        }
    return copy;
}

QFont DecorationFont() {
    QFont font;
    font.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans")});
    font.setPointSizeF(8);
    return font;
}

} // namespace

QString HeaderAddress(const QString& address) {
    return AddressWithoutExtension(address).mid(int(std::char_traits<char>::length(kResPrefix)));
}

std::vector<PrintedPage> PrintDocumentPages(const QTextDocument& document,
                                            QPagedPaintDevice& device,
                                            const PageDecoration& decoration, int from, int to) {
    std::vector<PrintedPage> printed;
    const QRectF page(0, 0, device.width(), device.height());
    const double side = Px(device, 50);
    const double band = Px(device, 48); // the header and the footer area
    // On the 300 dpi letter PDF, the page is 2550 by 3300, side is 156.25 and band is 150, so the
    // body is 2237.5 by 3000.
    const QRectF body(side, band, page.width() - 2 * side, page.height() - 2 * band);

    // Laid out again for the device, so fonts and pictures keep their printed size.
    std::unique_ptr<QTextDocument> copy = CopyWithPictures(document);
    // The layout is bound to the device so that text is measured at the printer's resolution.
    // Setting the page size then splits the layout into pages of body height, and that split is
    // what pageCount counts.
    copy->documentLayout()->setPaintDevice(&device);
    copy->setPageSize(body.size());
    const int pages = copy->pageCount();

    const QString date = QString::fromStdString(FormatDate(
        "MMM D, YYYY", decoration.date.year(), decoration.date.month(), decoration.date.day()));
    QPainter painter(&device);
    if (!painter.isActive()) // a file that cannot be written, a printer that went away
        throw std::runtime_error("The pages cannot be printed there.");
    painter.setFont(DecorationFont());
    const QFontMetricsF metrics(painter.font(), &device);
    // The range is clamped to 1..pages. If from is greater than to after clamping, nothing is
    // drawn and the vector comes back empty.
    for (int number = std::max(from, 1); number <= std::min(to, pages); ++number) {
        // newPage is called only between sheets, because the first sheet is the page the painter
        // began on.
        if (!printed.empty())
            device.newPage();
        painter.save();
        // The layout is one tall strip of stacked pages. For page 3 with a body height of 3000,
        // the strip moves up by 6000, and the clip, given after the translation and so in document
        // coordinates, keeps y 6000 to 9000.
        painter.translate(body.left(), body.top() - (number - 1) * body.height());
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = QRectF(0, (number - 1) * body.height(), body.width(), body.height());
        painter.setClipRect(context.clip);
        copy->documentLayout()->draw(&painter, context);
        // The translation and clip are dropped before the header and footer are drawn in page
        // coordinates.
        painter.restore();

        PrintedPage sheet{number, decoration.documentTitle, HeaderAddress(decoration.address),
                          decoration.title + QLatin1Char(' ') + date,
                          QStringLiteral("Page %1").arg(number)};
        const double right = page.width() - side;
        // The header baseline sits 5 pixels above the body. Adding the ascent puts the top of the
        // footer text 5 pixels below the body.
        const double headerBaseline = band - Px(device, 5);
        const double footerBaseline = page.height() - band + Px(device, 5) + metrics.ascent();
        painter.drawText(QPointF(side, headerBaseline), sheet.headerLeft);
        // Right-hand texts end at the right margin, because each is placed at the margin minus its
        // measured width.
        painter.drawText(
            QPointF(right - metrics.horizontalAdvance(sheet.headerRight), headerBaseline),
            sheet.headerRight);
        painter.drawText(QPointF(side, footerBaseline), sheet.footerLeft);
        painter.drawText(
            QPointF(right - metrics.horizontalAdvance(sheet.footerRight), footerBaseline),
            sheet.footerRight);
        printed.push_back(sheet);
    }
    return printed;
}

int PrintUserGuide(const QString& pdfPath, const QDate& date) {
    THelpDocument guide;
    guide.setHtml(ReadHtmlResource(QStringLiteral("UserGuide")));
    QPdfWriter pdf(pdfPath);
    pdf.setTitle(QStringLiteral("Tillwise$ User Guide"));
    pdf.setCreator(QStringLiteral("Tillwise$"));
    pdf.setResolution(300);
    // With zero margins, the device's width and height are the whole sheet, so the only margins
    // are the ones PrintDocumentPages works out.
    pdf.setPageLayout(
        QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    const PageDecoration decoration{
        QStringLiteral("Tillwise$ User Guide"), QStringLiteral("res:///HelpUserGuide.htm"),
        QStringLiteral("Tillwise$ (Version 5.20 - March 12, 2020) "), date};
    try {
        // A 9999 upper bound prints every page, since the range is clamped to the page count. A
        // missing guide page throws from ReadHtmlResource above this try and keeps its own
        // message.
        return int(PrintDocumentPages(guide, pdf, decoration, 1, 9999).size());
    } catch (const std::runtime_error&) {
        throw std::runtime_error(("Can't write " + pdfPath).toStdString());
    }
}

} // namespace tillwise
