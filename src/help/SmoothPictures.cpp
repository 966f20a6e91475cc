/*
 * A text object handler that takes over the drawing of a document's pictures. Install registers
 * one instance whose parent is the document. intrinsicSize chooses each picture's layout size from
 * the width and height the format gives and the picture's own proportions, scaled to the paint
 * device's resolution. drawObject scales a picture smoothly, once for each pixel size it covers,
 * and caches the results in scaled_. Picture reads the document's resource and, the first time,
 * turns loaded bytes into a QImage that replaces them in the document.
 */
#include "help/SmoothPictures.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QUrl>

namespace tillwise {

namespace {

// Pixels of a page are screen pixels: 96 to the inch.
constexpr double kPageDpi = 96.0;

// The picture a format names, as the document holds it: loaded bytes, an image or a pixmap.
QImage Picture(QTextDocument* document, const QTextImageFormat& format) {
    const QVariant data = document->resource(QTextDocument::ImageResource, QUrl(format.name()));
    switch (data.userType()) {
    case QMetaType::QImage:
        return data.value<QImage>();
    case QMetaType::QPixmap:
        return data.value<QPixmap>().toImage();
    case QMetaType::QByteArray: {
        // Decoded once: the document keeps the picture from now on.
        const QImage picture = QImage::fromData(data.toByteArray());
        if (!picture.isNull())
            document->addResource(QTextDocument::ImageResource, QUrl(format.name()), picture);
        return picture;
    }
    default:
        return {};
    }
}

} // namespace

void TSmoothPictures::Install(QTextDocument& document) {
    // The document is the handler's parent, so the handler and its cache last as long as the
    // document.
    document.documentLayout()->registerHandler(QTextFormat::ImageObject,
                                               new TSmoothPictures(&document));
}

QSizeF TSmoothPictures::intrinsicSize(QTextDocument* document, int, const QTextFormat& format) {
    const QTextImageFormat image = format.toImageFormat();
    const bool hasWidth = image.hasProperty(QTextFormat::ImageWidth);
    const bool hasHeight = image.hasProperty(QTextFormat::ImageHeight);
    QSizeF size(image.width(), image.height());
    if (!hasWidth || !hasHeight) {
        const QImage picture = Picture(document, image);
        if (picture.isNull() || picture.width() == 0 || picture.height() == 0)
            return {hasWidth ? image.width() : 16.0, hasHeight ? image.height() : 16.0};
        // Take a 400 by 200 picture. With a given width of 100, the ratio is 0.5 and the height
        // becomes 50; with only a height of 100 given, the width becomes 200.
        const double ratio = double(picture.height()) / picture.width();
        if (!hasWidth && !hasHeight)
            size = QSizeF(picture.width(), picture.height());
        else if (hasWidth)
            size.setHeight(image.width() * ratio);
        else
            size.setWidth(image.height() / ratio);
    }
    // A 300 dpi printer layout turns 100 pixels into 312.5 units. A layout with no paint device
    // keeps the size unchanged.
    if (const QPaintDevice* device = document->documentLayout()->paintDevice())
        size *= device->logicalDpiY() / kPageDpi;
    return size;
}

void TSmoothPictures::drawObject(QPainter* painter, const QRectF& rect, QTextDocument* document,
                                 int, const QTextFormat& format) {
    const QImage picture = Picture(document, format.toImageFormat());
    if (picture.isNull())
        return;
    // Reduced or enlarged once for the pixels it covers, then drawn as it is.
    const double pixelRatio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const QSize pixels = (rect.size() * pixelRatio).toSize();
    if (pixels.isEmpty())
        return;
    // A picture that is already the right size is drawn directly, without scaling or caching.
    if (picture.size() == pixels) {
        painter->drawImage(rect, picture);
        return;
    }
    // The key is the picture's name together with its target size, so each size a picture is drawn
    // at is kept separately for the handler's lifetime.
    const QString key = QStringLiteral("%1@%2x%3")
                            .arg(format.toImageFormat().name())
                            .arg(pixels.width())
                            .arg(pixels.height());
    auto scaled = scaled_.constFind(key);
    if (scaled == scaled_.constEnd())
        scaled = scaled_.insert(
            key, picture.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    painter->drawImage(rect, *scaled);
}

} // namespace tillwise
