#include "app/Logo.h"

#include <QPainter>
#include <QPainterPath>

namespace tillwise {

TLogo::TLogo(Kind kind, QWidget* parent) : QWidget(parent), kind_(kind) {
    setFixedSize(sizeHint());
    setAccessibleName(kind == Kind::Field ? QStringLiteral("Tillwise$ logo")
                                          : QStringLiteral("Tillwise$ margin logo"));
}

void TLogo::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(2, 2, -2, -2);
    if (kind_ == Kind::Field)
        paintField(painter, box);
    else
        paintMargin(painter, box);
}

// A round badge: sky, a yellow sun, and green furrows running to the horizon.
void TLogo::paintField(QPainter& painter, const QRectF& box) {
    const qreal side = std::min(box.width(), box.height());
    const QRectF circle(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
    QPainterPath clip;
    clip.addEllipse(circle);
    painter.save();
    painter.setClipPath(clip);
    painter.fillRect(circle, QColor(0xcf, 0xe8, 0xff));
    const qreal horizon = circle.top() + side * 0.55;
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xf2, 0xc1, 0x2e));
    painter.drawEllipse(QPointF(circle.center().x() + side * 0.15, horizon - side * 0.08),
                        side * 0.16, side * 0.16);
    painter.fillRect(QRectF(circle.left(), horizon, side, side), QColor(0x3f, 0x8f, 0x3a));
    painter.setPen(QPen(QColor(0xd9, 0xb8, 0x4a), side * 0.035));
    const QPointF vanish(circle.center().x(), horizon - side * 0.25);
    for (int i = -4; i <= 4; ++i) {
        const QPointF foot(circle.center().x() + i * side * 0.16, circle.bottom());
        const qreal t = 0.3; // furrows start a little below the horizon
        painter.drawLine(QPointF(vanish.x() + (foot.x() - vanish.x()) * t,
                                 vanish.y() + (foot.y() - vanish.y()) * t),
                         foot);
    }
    painter.restore();
    painter.setPen(QPen(QColor(0x1f, 0x3a, 0x6e), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(circle);
}

// A framed chart: a bell of outcomes and a dollar sign, in the title's navy and teal.
void TLogo::paintMargin(QPainter& painter, const QRectF& box) {
    painter.setPen(QPen(QColor(0x1f, 0x3a, 0x6e), 2));
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(box, 6, 6);
    const QRectF plot = box.adjusted(6, 6, -6, -8);
    QPainterPath bell;
    const int steps = 40;
    for (int i = 0; i <= steps; ++i) {
        const qreal x = -2.2 + 4.4 * i / steps;
        const QPointF p(plot.left() + plot.width() * i / steps,
                        plot.bottom() - plot.height() * 0.85 * std::exp(-x * x / 1.2));
        if (i == 0)
            bell.moveTo(p);
        else
            bell.lineTo(p);
    }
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
    painter.setPen(QPen(QColor(0x1f, 0x3a, 0x6e), 1.5));
    painter.drawLine(plot.bottomLeft(), plot.bottomRight());
    QFont font(QStringLiteral("Times New Roman"));
    font.setBold(true);
    font.setPixelSize(int(plot.height() * 0.55));
    painter.setFont(font);
    painter.setPen(QColor(0x1f, 0x3a, 0x6e));
    painter.drawText(plot, Qt::AlignCenter, QStringLiteral("$"));
}

} // namespace tillwise
