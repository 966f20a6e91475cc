#pragma once
// Our own small frame browser: a page set shown as page browsers side by side, each named after
// its frame. A frame with a width keeps it (LeftWin, 150 pixels); the last takes the rest.

#include "help/FrameSet.h"

#include <QTextBrowser>
#include <QWidget>

#include <vector>

class QHBoxLayout;

namespace tillwise {

// One frame: a page browser over the built-in pages that reports clicked links with the frame
// they were clicked in, and leaves their loading to the viewer.
class TPageBrowser final : public QTextBrowser {
    Q_OBJECT
public:
    TPageBrowser(const QString& frameName, QWidget* parent = nullptr);
    const QString& FrameName() const { return frameName_; }
    // The title of the element under a point of the viewport ("title" attribute); empty if none.
    QString TitleAt(const QPoint& viewportPos) const;
    QVariant loadResource(int type, const QUrl& name) override;

signals:
    void LinkClicked(TPageBrowser* frame, const QUrl& address);

private:
    QString frameName_;
};

class TFrameView final : public QWidget {
    Q_OBJECT
public:
    explicit TFrameView(QWidget* parent = nullptr);

    // Replaces the frames by those of a frame set; a single page gets one unnamed frame.
    void ShowFrames(const std::vector<FrameLayout>& frames);
    void ShowSinglePage();
    const std::vector<TPageBrowser*>& Frames() const { return frames_; }
    TPageBrowser* Frame(const QString& name) const;

signals:
    void FrameCreated(TPageBrowser* frame);

private:
    TPageBrowser* addFrame(const FrameLayout& wanted);
    QHBoxLayout* layout_;
    std::vector<TPageBrowser*> frames_;
};

} // namespace tillwise
