/*
 * Draws one of two logos at a fixed size of 81 by 64; each paint maps Kind to the drawing's
 * TLogoKind and hands PaintLogo the widget's rectangle inset by 2 pixels.
 */
#include "app/Logo.h"

#include "analysis/LogoArt.h"

#include <QPainter>

namespace tillwise {

TLogo::TLogo(Kind kind, QWidget* parent) : QWidget(parent), kind_(kind) {
    setFixedSize(sizeHint());
    setAccessibleName(kind == Kind::Field ? QStringLiteral("Tillwise$ logo")
                                          : QStringLiteral("Tillwise$ margin logo"));
}

void TLogo::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    PaintLogo(painter, QRectF(rect()).adjusted(2, 2, -2, -2),
              kind_ == Kind::Field ? TLogoKind::Field : TLogoKind::Margin);
}

} // namespace tillwise
