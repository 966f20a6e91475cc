#pragma once
// Pictures of a page drawn smoothly. A page may show a picture at another size than its own (the
// user guide's picture of the main window is made for twice the display scale, so it is sharp
// there and on paper); Qt's own picture drawing scales it pixel by pixel, which leaves text in
// the picture ragged on an ordinary screen.

#include <QHash>
#include <QImage>
#include <QObject>
#include <QTextObjectInterface>

class QTextDocument;

namespace tillwise {

class TSmoothPictures final : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    using QObject::QObject;

    // Draws the pictures of the document's layout through a handler owned by the document.
    static void Install(QTextDocument& document);

    // The page's width and height when it gives them (one alone keeps the picture's proportions),
    // else the picture's own size; scaled for a printer's resolution as Qt's own drawing does.
    QSizeF intrinsicSize(QTextDocument* document, int position, const QTextFormat& format) override;
    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* document, int position,
                    const QTextFormat& format) override;

private:
    QHash<QString, QImage> scaled_; // by picture name and the pixels it covers
};

} // namespace tillwise
