#pragma once
// Where the program's windows first stand on the screen.

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace tillwise {

// At the top left of a screen 800 pixels wide or less, where a window of ours fills it; centred
// on a larger one.
QPoint WindowPlacement(const QRect& screen, const QSize& frame);

// Moves the window there on its screen (the primary screen when it has none yet).
void PlaceOnScreen(QWidget& window);

} // namespace tillwise
