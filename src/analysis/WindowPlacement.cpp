/*
 * Picks a window's first position: the top left corner of a screen 800 pixels wide or less, else
 * centred in the screen's available area.
 */
#include "analysis/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace tillwise {

QPoint WindowPlacement(const QRect& screen, const QSize& frame) {
    if (screen.width() <= 800)
        return screen.topLeft();
    // Example: a screen 1280 wide and a frame 900 wide give a left edge at the screen's left plus
    // 190.
    return {screen.left() + (screen.width() - frame.width()) / 2,
            screen.top() + (screen.height() - frame.height()) / 2};
}

void PlaceOnScreen(QWidget& window) {
    const QScreen* screen = window.screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen)
        window.move(WindowPlacement(screen->availableGeometry(), window.frameGeometry().size()));
}

} // namespace tillwise
