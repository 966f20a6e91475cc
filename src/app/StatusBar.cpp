/*
 * Draws the four-panel status bar itself. Each repaint asks PanelRect where every panel lies, so a
 * resize moves the progress panel and the clock without any stored geometry. Texts arrive through
 * SetPanelText or the clock timer, wait in texts_, and are drawn by paintEvent; only the changed
 * panel's rectangle is scheduled for repainting. The progress panel is drawn from a cached one-row
 * spectrum image.
 */
#include "app/StatusBar.h"

#include "data/NumberFormat.h"
#include "engine/RiskSimulation.h"

#include <QPainter>
#include <QTimer>

#include <algorithm>

namespace tillwise {

namespace {
constexpr int kCounterWidth = 50;
constexpr int kTimeWidth = 50;
constexpr int kClockWidth = 110;
constexpr int kClockIntervalMs = 200;

// Unpacks a colour held with red in the low byte, green in the next and blue in the third, as
// SpectrumColor's value is read here.
QColor FromBgr(std::uint32_t bgr) {
    return QColor(int(bgr & 0xff), int((bgr >> 8) & 0xff), int((bgr >> 16) & 0xff));
}
} // namespace

TStatusBar::TStatusBar(QWidget* parent)
    : QWidget(parent), now_([] { return QDateTime::currentDateTime(); }), clock_(new QTimer(this)) {
    setObjectName(QStringLiteral("StatusBar1"));
    setAccessibleName(QStringLiteral("Status bar"));
    clock_->setInterval(kClockIntervalMs);
    connect(clock_, &QTimer::timeout, this, &TStatusBar::ClockTick);
    clock_->start();
}

QSize TStatusBar::sizeHint() const {
    // Leaves 100 pixels for the progress panel beside the three fixed panels, 310 wide in all, and
    // 3 pixels of room above and below the text.
    return {kCounterWidth + kTimeWidth + kClockWidth + 100, fontMetrics().height() + 6};
}

QRect TStatusBar::PanelRect(int panel) const {
    // With the bar 400 wide the progress panel gets 400 - 50 - 50 - 110 = 190, so panel 3 starts
    // at 290. Below 210 the progress panel shrinks to 0 and the clock panel runs past the right
    // edge. panel must be 0..3.
    const int progressWidth = std::max(0, width() - kCounterWidth - kTimeWidth - kClockWidth);
    const std::array<int, 4> widths = {kCounterWidth, kTimeWidth, progressWidth, kClockWidth};
    int left = 0;
    for (int i = 0; i < panel; ++i)
        left += widths[i];
    return {left, 0, widths.at(panel), height()};
}

void TStatusBar::SetPanelText(int panel, const std::string& text) {
    texts_.at(panel) = QString::fromStdString(text);
    update(PanelRect(panel));
}

void TStatusBar::SetProgressValue(int value) {
    // Out-of-range values are pinned: 130 shows as 100, -5 as 0.
    tag_ = std::clamp(value, 0, 100);
    update(PanelRect(kProgressPanel));
}

QString TStatusBar::FormatClock(const QDateTime& when) {
    const QDate d = when.date();
    // The date part through the program's one date formatter; "MM" there means the month, so
    // the time is added separately.
    return QString::fromStdString(FormatDate(" MMM D, ", d.year(), d.month(), d.day())) +
           when.time().toString(QStringLiteral("HH:mm:ss"));
}

void TStatusBar::ClockTick() {
    SetPanelText(kClockPanel, FormatClock(now_()).toStdString());
}

void TStatusBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const std::array<Qt::Alignment, 4> align = {Qt::AlignCenter, Qt::AlignRight | Qt::AlignVCenter,
                                                Qt::AlignCenter, Qt::AlignLeft | Qt::AlignVCenter};
    for (int panel = 0; panel < 4; ++panel) {
        const QRect r = PanelRect(panel);
        if (panel == kProgressPanel) {
            paintProgress(painter, r);
        } else {
            painter.setPen(palette().color(QPalette::WindowText));
            painter.drawText(r.adjusted(3, 0, -3, 0), align[panel], texts_[panel]);
        }
        // A thin edge between panels, drawn inside the text panels so the progress panel keeps
        // every one of its columns.
        painter.setPen(palette().color(QPalette::Mid));
        if (panel == kClockPanel)
            painter.drawLine(r.topLeft(), r.bottomLeft());
        else if (panel != kProgressPanel)
            painter.drawLine(r.topRight(), r.bottomRight());
    }
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawLine(0, 0, width(), 0);
}

// The progress panel: as many one-pixel spectrum columns as the percentage covers, red on the
// left to violet on the right, with the percentage written while the run is not done.
void TStatusBar::paintProgress(QPainter& painter, const QRect& panel) {
    const int w = panel.width();
    // Integer division rounds down: 190 pixels at 37 % gives 7030 / 100 = 70 columns.
    const int n = w * tag_ / 100;
    // At 100 the panel keeps whatever text it last held.
    if (tag_ < 100)
        texts_[kProgressPanel] = QString::number(tag_) + QStringLiteral(" %");
    if (n == 0)
        painter.fillRect(panel, Qt::white);
    // Column i gets SpectrumColor of 1 - i / w, which runs from 1.0 at the left edge down toward 0
    // at the right.
    if (spectrum_.width() != w && w > 0) {
        spectrum_ = QImage(w, 1, QImage::Format_RGB32);
        for (int i = 0; i < w; ++i)
            spectrum_.setPixelColor(i, 0, FromBgr(SpectrumColor(1.0 - double(i) / w)));
    }
    if (n > 0)
        painter.drawImage(QRect(panel.left(), panel.top(), n, panel.height()), spectrum_,
                          QRect(0, 0, n, 1));
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(panel, Qt::AlignHCenter | Qt::AlignTop, texts_[kProgressPanel]);
}

} // namespace tillwise
