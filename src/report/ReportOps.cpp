/*
 * Paints recorded report pages, which are lists of TDrawOp in inches, onto any QPainter by
 * multiplying every coordinate by the target's dots per inch. PaintOp handles one operation and
 * PaintPage runs a page's list in order. RenderPageImage paints a page onto a white QImage for the
 * preview, and PaintPages drives a printer or PDF writer, one sheet per page. WritePagesPdf wraps
 * PaintPages with a 600 dpi QPdfWriter over a QSaveFile. ResolveFontFamily and MakeQFont turn a
 * report font into the Qt font used both for painting and for measuring text.
 */
#include "report/ReportOps.h"

#include <QFontMetricsF>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#include <algorithm>
#include <cmath>

namespace tillwise {

QString ResolveFontFamily(const QString& name) {
    // Names are compared trimmed and lower-cased, so " ARIAL" maps too. A name with no match comes
    // back exactly as given, untrimmed.
    const QString key = name.trimmed().toLower();
    if (key == QLatin1String("arial") || key == QLatin1String("ms sans serif") ||
        key == QLatin1String("helvetica"))
        return QStringLiteral("Liberation Sans");
    if (key == QLatin1String("times new roman") || key == QLatin1String("times"))
        return QStringLiteral("Liberation Serif");
    if (key == QLatin1String("courier new") || key == QLatin1String("courier"))
        return QStringLiteral("Liberation Mono");
    if (key == QLatin1String("arial unicode ms"))
        return QStringLiteral("DejaVu Sans");
    return name;
}

QFont MakeQFont(const TReportFont& font) {
    QFont f(ResolveFontFamily(font.name));
    // A size of zero or less becomes 1 point, because Qt needs a positive point size.
    f.setPointSizeF(font.size > 0 ? font.size : 1.0);
    f.setBold(font.bold);
    f.setItalic(font.italic);
    f.setUnderline(font.underline);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(false);
    return f;
}

namespace {

QPen MakePen(const TDrawOp& op, double dpi) {
    // Never thinner than one device pixel, so page rules stay visible in a small preview.
    const double width = std::max(1.0, op.penInches * dpi);
    QPen pen(op.penColor, width, op.penStyle, Qt::FlatCap, Qt::MiterJoin);
    if (op.penStyle == Qt::DotLine) {
        // Dots as long as a screen pixel on every device, so a dotted grid stays light and
        // dotted on paper too (Qt measures the pattern in pen widths).
        const double unit = std::max(1.0, dpi / 96.0 / width);
        pen.setDashPattern({unit, unit});
    }
    return pen;
}

QRectF DeviceRect(const TDrawOp& op, double dpiX, double dpiY) {
    // normalized() makes corners given in any order produce the same rectangle with a positive
    // size.
    return QRectF(QPointF(op.x1 * dpiX, op.y1 * dpiY), QPointF(op.x2 * dpiX, op.y2 * dpiY))
        .normalized();
}

void PaintText(QPainter& painter, const TDrawOp& op, double dpiX, double dpiY) {
    QFont font = MakeQFont(op.font);
    // Qt sizes the font with the device's own resolution; correct for a caller that paints at
    // another one (a page painted at 600 dpi onto a device that reports 96).
    const int deviceDpi = painter.device() ? painter.device()->logicalDpiY() : 96;
    // Painting at 600 dpi onto a device that reports 96 turns a 10-point font into 62.5 points.
    // The 0.5 tolerance skips this when the two differ only by rounding, as with the images from
    // RenderPageImage.
    if (deviceDpi > 0 && std::abs(deviceDpi - dpiY) > 0.5)
        font.setPointSizeF(font.pointSizeF() * dpiY / deviceDpi);
    painter.save();
    painter.translate(op.x1 * dpiX, op.y1 * dpiY);
    if (op.angle != 0)
        painter.rotate(-op.angle);
    if (op.background.alpha() > 0)
        painter.fillRect(QRectF(0, 0, op.width * dpiX, op.height * dpiY), op.background);
    painter.setFont(font);
    painter.setPen(op.font.color);
    const QFontMetricsF metrics(font, painter.device());
    // The baseline goes one ascent below the origin, which makes (x1, y1) the text's top-left
    // corner; the ascent is measured on the painter's device, so it is in the same pixels.
    painter.drawText(QPointF(0, metrics.ascent()), op.text);
    painter.restore();
}

} // namespace

void PaintOp(QPainter& painter, const TDrawOp& op, double dpiX, double dpiY) {
    switch (op.kind) {
    case TDrawOp::Kind::Text:
        PaintText(painter, op, dpiX, dpiY);
        break;
    case TDrawOp::Kind::Line:
        // The pen width is scaled with dpiX for lines in any direction, and the same holds for
        // polylines and outlines.
        painter.setPen(MakePen(op, dpiX));
        painter.drawLine(QPointF(op.x1 * dpiX, op.y1 * dpiY), QPointF(op.x2 * dpiX, op.y2 * dpiY));
        break;
    case TDrawOp::Kind::Polyline: {
        std::vector<QPointF> device;
        device.reserve(op.points.size());
        for (const QPointF& p : op.points)
            device.emplace_back(p.x() * dpiX, p.y() * dpiY);
        painter.setPen(MakePen(op, dpiX));
        painter.drawPolyline(device.data(), int(device.size()));
        break;
    }
    case TDrawOp::Kind::Box:
        painter.setPen(MakePen(op, dpiX));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(DeviceRect(op, dpiX, dpiY));
        break;
    case TDrawOp::Kind::BoxShade:
        // The fill is drawn first and the outline second, so the outline stays visible on top of
        // the shading.
        painter.fillRect(DeviceRect(op, dpiX, dpiY), op.fillColor);
        painter.setPen(MakePen(op, dpiX));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(DeviceRect(op, dpiX, dpiY));
        break;
    case TDrawOp::Kind::Fill:
        painter.fillRect(DeviceRect(op, dpiX, dpiY), op.fillColor);
        break;
    case TDrawOp::Kind::Picture:
        // A null picture draws nothing.
        if (!op.picture.isNull())
            painter.drawImage(DeviceRect(op, dpiX, dpiY), op.picture);
        break;
    }
}

void PaintPage(QPainter& painter, const TReportPage& page, double dpiX, double dpiY) {
    // Operations are painted in recorded order, so later ones cover earlier ones.
    for (const TDrawOp& op : page.ops)
        PaintOp(painter, op, dpiX, dpiY);
}

QImage RenderPageImage(const TReportPage& page, double dpi) {
    // The size is rounded to whole pixels, at least 1 each way; an 11 by 8.5 inch page at 96 dpi
    // gives 1056 by 816.
    const int w = std::max(1, int(std::lround(page.widthInches * dpi)));
    const int h = std::max(1, int(std::lround(page.heightInches * dpi)));
    QImage image(w, h, QImage::Format_RGB32);
    // The stored resolution matches dpi (96 dpi is 3780 dots per metre), so the image reports a
    // logical dpi within PaintText's 0.5 tolerance and fonts are not rescaled.
    const int dotsPerMeter = int(std::lround(dpi / 0.0254));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    // The image is filled white first, because PaintPage does not clear what is behind the page.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    PaintPage(painter, page, dpi, dpi);
    return image;
}

bool PaintPages(QPagedPaintDevice& device, const std::vector<TReportPage>& pages, int fromPage,
                int toPage) {
    if (pages.empty())
        return false;
    // A toPage below 1 or past the end means the last page. fromPage is clamped into 1..last, so
    // from 5 to 3 on a 10-page list prints only page 3.
    const int last = (toPage < 1 || toPage > int(pages.size())) ? int(pages.size()) : toPage;
    const int first = std::clamp(fromPage, 1, last);
    auto pageSizeOf = [](const TReportPage& p) {
        // The sheet size is exact, in inches and in portrait, because each page's own width and
        // height already describe the sheet as drawn: a landscape page of 11 by 8.5 gives a sheet
        // 11 inches wide.
        return QPageSize(QSizeF(p.widthInches, p.heightInches), QPageSize::Inch, QString(),
                         QPageSize::ExactMatch);
    };
    // Zero margins make device coordinates start at the sheet's corner, as the recorded inches do.
    device.setPageMargins(QMarginsF(0, 0, 0, 0));
    device.setPageOrientation(QPageLayout::Portrait);
    // The first sheet's size is set before begin(); each later sheet's size is set before
    // newPage().
    device.setPageSize(pageSizeOf(pages[first - 1]));
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (int index = first; index <= last; ++index) {
        const TReportPage& page = pages[index - 1];
        if (index > first) {
            device.setPageSize(pageSizeOf(page));
            if (!device.newPage()) {
                painter.end();
                return false;
            }
        }
        // The resolution is read from the device for each page, so painting follows whatever dpi
        // the printer or writer uses.
        const double dpiX = device.logicalDpiX();
        const double dpiY = device.logicalDpiY();
        PaintPage(painter, page, dpiX, dpiY);
    }
    // The result of end() tells whether the device finished the document.
    return painter.end();
}

bool WritePagesPdf(const std::vector<TReportPage>& pages, const QString& path, int fromPage,
                   int toPage) {
    // Written to a temporary file that replaces the target only when complete, so a failure
    // never leaves a broken PDF where a good one was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    bool painted = false;
    {
        QPdfWriter writer(&file);
        writer.setResolution(600);
        writer.setCreator(QStringLiteral("Tillwise$"));
        painted = PaintPages(writer, pages, fromPage, toPage);
    }
    if (!painted) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace tillwise
