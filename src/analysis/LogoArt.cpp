/*
 * Paints the program's three logos with QPainter, each sized from the box it is given, so the same
 * code serves small buttons and printed pages. PaintField, PaintMargin and PaintName each fill a
 * box, and PaintLogo chooses one of them by kind. LogoImage draws onto a white, antialiased image.
 * When the image is at least twice as wide as it is tall, and the kind is not Name, the logo
 * becomes a banner: the badge at the left with words beside it.
 */
#include "analysis/LogoArt.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace tillwise {

namespace {

const QColor kNavy(0x1f, 0x3a, 0x6e);

// A round badge: sky, a yellow sun, and green furrows running to the horizon.
void PaintField(QPainter& painter, const QRectF& box) {
    // The badge is the largest circle centred in the box. The clip confines the sky, sun, ground
    // and furrows to that circle.
    const qreal side = std::min(box.width(), box.height());
    const QRectF circle(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
    QPainterPath clip;
    clip.addEllipse(circle);
    // The clip sits between save and restore so that the outline drawn afterwards is not clipped;
    // otherwise half of its 2-pixel pen, which lies outside the circle, would be lost.
    painter.save();
    painter.setClipPath(clip);
    painter.fillRect(circle, QColor(0xcf, 0xe8, 0xff));
    // The horizon lies 55% of the way down the circle; the sun's centre sits 0.08 side above it
    // and 0.15 side right of centre.
    const qreal horizon = circle.top() + side * 0.55;
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xf2, 0xc1, 0x2e));
    painter.drawEllipse(QPointF(circle.center().x() + side * 0.15, horizon - side * 0.08),
                        side * 0.16, side * 0.16);
    // The ground is a full side tall below the horizon and runs past the circle; the clip trims it
    // to the round shape.
    painter.fillRect(QRectF(circle.left(), horizon, side, side), QColor(0x3f, 0x8f, 0x3a));
    painter.setPen(QPen(QColor(0xd9, 0xb8, 0x4a), side * 0.035));
    const QPointF vanish(circle.center().x(), horizon - side * 0.25);
    // Nine furrows have feet spaced 0.16 side apart along the bottom, reaching 0.64 side either
    // side of centre, so the outer feet lie beyond the circle and are clipped.
    for (int i = -4; i <= 4; ++i) {
        const QPointF foot(circle.center().x() + i * side * 0.16, circle.bottom());
        const qreal t = 0.3; // furrows start a little below the horizon
        painter.drawLine(QPointF(vanish.x() + (foot.x() - vanish.x()) * t,
                                 vanish.y() + (foot.y() - vanish.y()) * t),
                         foot);
    }
    painter.restore();
    painter.setPen(QPen(kNavy, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(circle);
}

// A framed chart: a bell of outcomes and a dollar sign, in the title's navy and teal.
void PaintMargin(QPainter& painter, const QRectF& box) {
    painter.setPen(QPen(kNavy, 2));
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(box, 6, 6);
    // The plot is inset 6 pixels on each side and 8 at the bottom, which keeps the curve and the
    // baseline inside the rounded frame.
    const QRectF plot = box.adjusted(6, 6, -6, -8);
    QPainterPath bell;
    const int steps = 40;
    for (int i = 0; i <= steps; ++i) {
        // Across the plot x runs from -2.2 to 2.2. The height 0.85 * exp(-x² / 1.2) peaks at 85%
        // of the plot's height in the middle and falls to about 1.5% at the edges.
        const qreal x = -2.2 + 4.4 * i / steps;
        const QPointF p(plot.left() + plot.width() * i / steps,
                        plot.bottom() - plot.height() * 0.85 * std::exp(-x * x / 1.2));
        if (i == 0)
            bell.moveTo(p);
        else
            bell.lineTo(p);
    }
    // A closed copy along the plot's bottom gives the translucent fill under the curve; the open
    // curve is then stroked over it.
    QPainterPath filled = bell;
    filled.lineTo(plot.bottomRight());
    filled.lineTo(plot.bottomLeft());
    filled.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x00, 0x80, 0x80, 90));
    painter.drawPath(filled);
    painter.setPen(QPen(QColor(0x00, 0x80, 0x80), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(bell);
    painter.setPen(QPen(kNavy, 1.5));
    painter.drawLine(plot.bottomLeft(), plot.bottomRight());
    QFont font(QStringLiteral("Times New Roman"));
    font.setBold(true);
    font.setPixelSize(int(plot.height() * 0.55));
    painter.setFont(font);
    painter.setPen(kNavy);
    painter.drawText(plot, Qt::AlignCenter, QStringLiteral("$"));
}

// The program's name in the title's navy on a pale plate, with a teal rule under it.
void PaintName(QPainter& painter, const QRectF& box) {
    painter.setPen(QPen(kNavy, std::max(1.0, box.height() * 0.04)));
    painter.setBrush(QColor(0xee, 0xf4, 0xfb));
    painter.drawRoundedRect(box, box.height() * 0.12, box.height() * 0.12);
    QFont font(QStringLiteral("Liberation Serif"));
    font.setBold(true);
    // As large as the plate's height allows, and narrow enough to leave a margin at the sides.
    font.setPixelSize(std::max(1, int(box.height() * 0.55)));
    const QString name = QStringLiteral("Tillwise$");
    const qreal wide = QFontMetricsF(font).horizontalAdvance(name);
    if (wide > box.width() * 0.86)
        font.setPixelSize(std::max(1, int(font.pixelSize() * box.width() * 0.86 / wide)));
    painter.setFont(font);
    painter.setPen(kNavy);
    // The text area is raised by 12% of the height, which keeps the name clear of the rule drawn
    // at 82% of the plate's height.
    const QRectF text = box.adjusted(0, 0, 0, -box.height() * 0.12);
    painter.drawText(text, Qt::AlignCenter, name);
    painter.setPen(QPen(QColor(0x00, 0x80, 0x80), std::max(1.0, box.height() * 0.05)));
    painter.drawLine(QPointF(box.left() + box.width() * 0.15, box.bottom() - box.height() * 0.18),
                     QPointF(box.right() - box.width() * 0.15, box.bottom() - box.height() * 0.18));
}

} // namespace

void PaintLogo(QPainter& painter, const QRectF& box, TLogoKind kind) {
    switch (kind) {
    case TLogoKind::Field:
        PaintField(painter, box);
        break;
    case TLogoKind::Margin:
        PaintMargin(painter, box);
        break;
    case TLogoKind::Name:
        PaintName(painter, box);
        break;
    }
}

QImage LogoImage(TLogoKind kind, int width, int height) {
    // Sizes below 1 are raised to 1, so even a zero or negative request gives a 1 x 1 image. The
    // fill provides the white ground.
    QImage image(std::max(1, width), std::max(1, height), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // A 1-pixel inset keeps the 2-pixel outlines from being cut at the image's edges.
    const QRectF all(1, 1, image.width() - 2, image.height() - 2);
    // A 64 x 64 Field badge is drawn whole. A 190 x 64 Margin image has a 188 x 62 area, which is
    // at least 2 * 62 wide, so it becomes a banner with an 80.6-pixel-wide badge, 1.3 times the
    // height.
    if (kind == TLogoKind::Name || all.width() < 2 * all.height()) {
        PaintLogo(painter, all, kind);
        return image;
    }
    // A banner: the badge in a square at the left, the words beside it.
    const QRectF badge(all.left(), all.top(), all.height() * (kind == TLogoKind::Margin ? 1.3 : 1),
                       all.height());
    PaintLogo(painter, badge, kind);
    QFont font(QStringLiteral("Liberation Serif"));
    font.setItalic(kind == TLogoKind::Margin);
    font.setBold(kind == TLogoKind::Field);
    font.setPixelSize(std::max(1, int(all.height() * (kind == TLogoKind::Field ? 0.36 : 0.26))));
    painter.setFont(font);
    painter.setPen(kNavy);
    // The words start 0.2 times the height right of the badge and wrap within the remaining width.
    const QRectF words(badge.right() + all.height() * 0.2, all.top(),
                       all.right() - badge.right() - all.height() * 0.2, all.height());
    painter.drawText(words, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap,
                     kind == TLogoKind::Field ? QStringLiteral("Tillwise$ Farm Planning")
                                              : QStringLiteral("Know the odds before you seed"));
    return image;
}

} // namespace tillwise
