#pragma once
// The main window's status bar: four owner-drawn panels (run counter, elapsed time, the spectrum
// progress bar and the clock). It is the display the simulation engine reports its progress to.

#include "engine/Progress.h"

#include <QDateTime>
#include <QImage>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>

class QTimer;

namespace tillwise {

class TStatusBar final : public QWidget, public IProgress {
    Q_OBJECT
public:
    static constexpr int kCounterPanel = 0;
    static constexpr int kTimePanel = 1;
    static constexpr int kProgressPanel = 2;
    static constexpr int kClockPanel = 3;

    explicit TStatusBar(QWidget* parent = nullptr);

    void SetPanelText(int panel, const std::string& text) override;
    int ProgressValue() const override { return tag_; }
    void SetProgressValue(int value) override;
    void RepaintNow() override { repaint(); }

    QString PanelText(int panel) const { return texts_.at(panel); }
    // Panel rectangles in the bar's own coordinates; the progress panel takes what the fixed
    // panels leave, so it follows every resize.
    QRect PanelRect(int panel) const;

    // Where the clock reads the date and time; tests fix it.
    void SetNow(std::function<QDateTime()> now) { now_ = std::move(now); }
    // Shows the current date and time in the clock panel (the 200 ms timer calls it).
    void ClockTick();
    static QString FormatClock(const QDateTime& when);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void paintProgress(QPainter& painter, const QRect& panel);

    std::array<QString, 4> texts_;
    int tag_ = 100;
    // The full spectrum, one pixel per column of the progress panel, made again only when the
    // panel's width changes: a run repaints the bar up to a hundred times.
    QImage spectrum_;
    std::function<QDateTime()> now_;
    QTimer* clock_;
};

} // namespace tillwise
