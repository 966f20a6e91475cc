#pragma once
// A recorded report page: a list of drawing operations in inches from the sheet's top-left
// corner. The same list is painted onto a picture, into the print preview, onto a printer or into
// a PDF, so every target shows the same page.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointF>
#include <QString>

#include <vector>

class QPainter;
class QPagedPaintDevice;

namespace tillwise {

// A font as a report asks for it: the face name it gives ("Arial"), size in points, style and
// colour. The face actually used is the one ResolveFontFamily maps the name to.
struct TReportFont {
    QString name = QStringLiteral("Arial");
    double size = 10.0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    QColor color = Qt::black;

    bool operator==(const TReportFont&) const = default;
};

// The installed face that stands in for a face name used by the reports: "Arial" and
// "Times New Roman" map to the metric-compatible Liberation faces, "Arial Unicode MS" (used for
// the circled-digit markers U+2460..U+2467, which Liberation lacks) to DejaVu Sans.
QString ResolveFontFamily(const QString& name);
// The Qt font for a report font, with hinting off so that widths scale linearly with the
// resolution and a page measures the same on screen, on paper and in a PDF.
QFont MakeQFont(const TReportFont& font);

struct TDrawOp {
    enum class Kind {
        Text,     // text whose top-left corner (before rotation) is at (x1, y1)
        Line,     // from (x1, y1) to (x2, y2)
        Polyline, // through points, in one stroke
        Box,      // outline of the rectangle (x1, y1)-(x2, y2)
        BoxShade, // the rectangle filled with fillColor, then outlined
        Fill,     // the rectangle filled with fillColor, no outline
        Picture,  // picture stretched into the rectangle (x1, y1)-(x2, y2)
    };
    Kind kind = Kind::Text;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0; // inches
    // Text
    QString text;
    TReportFont font;
    double angle = 0;  // degrees, counter-clockwise
    double width = 0;  // text width in inches, as measured when recorded
    double height = 0; // line height in inches
    QColor background; // text background; fully transparent for none
    // Lines and outlines
    QColor penColor = Qt::black;
    Qt::PenStyle penStyle = Qt::SolidLine;
    int penPixels = 1;          // width in the recording surface's pixels
    double penInches = 1 / 96.; // the same width in inches
    // Fills
    QColor fillColor;
    // Polylines
    std::vector<QPointF> points; // inches
    // Pictures
    QImage picture;
};

struct TReportPage {
    double widthInches = 11.0;
    double heightInches = 8.5;
    std::vector<TDrawOp> ops;
};

// Paints one operation. The painter's coordinates are device pixels of a device with the given
// resolution whose origin is the sheet's top-left corner.
void PaintOp(QPainter& painter, const TDrawOp& op, double dpiX, double dpiY);
// Paints a whole page onto a device (the page is not cleared first).
void PaintPage(QPainter& painter, const TReportPage& page, double dpiX, double dpiY);
// The page as a picture at the given resolution, white behind.
QImage RenderPageImage(const TReportPage& page, double dpi);
// Paints the pages from..to (1-based, inclusive; toPage -1 for the last) onto a printer or PDF
// writer, one sheet each; false when the device cannot be painted on.
bool PaintPages(QPagedPaintDevice& device, const std::vector<TReportPage>& pages, int fromPage = 1,
                int toPage = -1);
// Writes the pages from..to (1-based, inclusive) into a PDF file; false when the file cannot be
// written.
bool WritePagesPdf(const std::vector<TReportPage>& pages, const QString& path, int fromPage = 1,
                   int toPage = -1);

} // namespace tillwise
