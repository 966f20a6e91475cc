// Pictures on help pages: the size the page gives them, and smooth drawing when that size is not
// their own.

#include "help/SmoothPictures.h"
#include "help/FrameView.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QTextDocument>
#include <QTextImageFormat>
#include <gtest/gtest.h>

namespace tillwise {
namespace {

// A picture of 40 x 20 pixels in a document of its own.
class SmoothPicturesTest : public ::testing::Test {
protected:
    SmoothPicturesTest() {
        QImage picture(40, 20, QImage::Format_RGB32);
        picture.fill(Qt::red);
        document.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("p.png")), picture);
    }
    QTextDocument document;
    TSmoothPictures pictures;
};

TEST_F(SmoothPicturesTest, APageGivesTheSizeOrOneSideAndThePictureKeepsItsProportions) {
    struct Case {
        double width, height; // 0: not given by the page
        QSizeF expected;
    };
    for (const Case& c : {Case{0, 0, {40, 20}}, Case{10, 0, {10, 5}}, Case{0, 10, {20, 10}},
                          Case{30, 30, {30, 30}}}) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        QTextImageFormat format;
        format.setName(QStringLiteral("p.png"));
        if (c.width > 0)
            format.setWidth(c.width);
        if (c.height > 0)
            format.setHeight(c.height);
        EXPECT_EQ(pictures.intrinsicSize(&document, 0, format), c.expected);
    }
}

// Black and white columns one pixel wide, shown at half their width: drawn smoothly they turn
// grey; drawn pixel by pixel they would stay black and white.
TEST(SmoothPictureDrawing, APictureShownSmallerIsDrawnSmoothlyInAHelpFrame) {
    QImage stripes(40, 8, QImage::Format_RGB32);
    for (int x = 0; x < stripes.width(); ++x)
        for (int y = 0; y < stripes.height(); ++y)
            stripes.setPixel(x, y, x % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    TPageBrowser frame(QStringLiteral("RightWin"));
    // A new page empties the document's pictures: this one is added after it, and laid out again.
    frame.setHtml(QStringLiteral("<p><img src=\"stripes.png\" width=\"20\"></p>"));
    frame.document()->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("stripes.png")),
                                  stripes);
    frame.document()->markContentsDirty(0, frame.document()->characterCount());

    frame.setAttribute(Qt::WA_DontShowOnScreen);
    frame.resize(200, 100);
    frame.show();
    const QImage drawn = frame.viewport()->grab().toImage();
    int grey = 0, black = 0;
    for (int x = 0; x < drawn.width(); ++x)
        for (int y = 0; y < drawn.height(); ++y) {
            const int level = qGray(drawn.pixel(x, y));
            grey += level > 64 && level < 192;
            black += level < 16;
        }
    EXPECT_GE(grey, 20 * 8 / 2); // most of the picture
    EXPECT_LT(black, 20);
}

} // namespace
} // namespace tillwise
