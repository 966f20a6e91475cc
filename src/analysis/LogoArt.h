#pragma once
// The program's logos, drawn rather than loaded so they stay sharp at every size: the field
// under the sun, the margin curve, and the name plate. The main window's command panel, the
// analysis windows and the printed reports all use these pictures.

#include <QImage>
#include <QRectF>

class QPainter;

namespace tillwise {

enum class TLogoKind {
    Field,  // a round badge: sky, sun and furrows (the family logo)
    Margin, // a framed bell of outcomes with a dollar sign (the slogan logo)
    Name,   // the program's name plate (the department logo)
};

void PaintLogo(QPainter& painter, const QRectF& box, TLogoKind kind);
// A logo on a white picture of the given size in pixels. A wide picture shows the badge at its
// left and the program's name or slogan beside it, so a banner-shaped place is filled.
QImage LogoImage(TLogoKind kind, int width, int height);

} // namespace tillwise
