/*
 * TFrameView keeps a horizontal row of TPageBrowser frames and rebuilds it for each page set. Each
 * frame loads the built-in resources through loadResource, rewriting pages so that link targets
 * travel in their addresses. Frames report clicks through LinkClicked instead of following them.
 * FrameCreated lets the owner hook each frame as it is added, and lookups by frame name ignore
 * case.
 */
#include "help/FrameView.h"

#include "help/HelpPages.h"
#include "help/SmoothPictures.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QHBoxLayout>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

namespace tillwise {

TPageBrowser::TPageBrowser(const QString& frameName, QWidget* parent)
    : QTextBrowser(parent), frameName_(frameName) {
    setObjectName(frameName.isEmpty() ? QStringLiteral("Page") : frameName);
    setAccessibleName(objectName());
    // The browser never navigates by itself; each click is passed on with the frame it came from.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setContextMenuPolicy(Qt::CustomContextMenu);
    // Tracking lets mouse moves reach a viewport event filter with no button pressed.
    viewport()->setMouseTracking(true);
    TSmoothPictures::Install(*document());
    connect(this, &QTextBrowser::anchorClicked, this,
            [this](const QUrl& address) { emit LinkClicked(this, address); });
}

// Pages, the style sheet and pictures come from the built-in resources; pages with their link
// targets kept in the addresses.
QVariant TPageBrowser::loadResource(int type, const QUrl& name) {
    const QVariant builtIn = BuiltInResource(type, name);
    if (!builtIn.isValid())
        return QTextBrowser::loadResource(type, name);
    // Only HTML is rewritten; the style sheet and pictures pass through unchanged, and anything
    // not built in goes to QTextBrowser's own loading.
    return type == QTextDocument::HtmlResource ? QVariant(MarkLinkTargets(builtIn.toString()))
                                               : builtIn;
}

QString TPageBrowser::TitleAt(const QPoint& viewportPos) const {
    // hitTest works in document coordinates, so the scroll offsets are added to the viewport
    // point.
    const QPointF documentPos(viewportPos.x() + horizontalScrollBar()->value(),
                              viewportPos.y() + verticalScrollBar()->value());
    // ExactHit gives -1 when the point is over no text, and the title is then empty.
    const int position = document()->documentLayout()->hitTest(documentPos, Qt::ExactHit);
    if (position < 0)
        return {};
    QTextCursor cursor(document());
    cursor.setPosition(position);
    // Selecting the one character after the position makes charFormat report that character rather
    // than the one before it.
    cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
    // Qt's HTML import keeps an element's title attribute as the tooltip of its characters.
    return cursor.charFormat().toolTip();
}

TFrameView::TFrameView(QWidget* parent) : QWidget(parent), layout_(new QHBoxLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(2);
}

void TFrameView::ShowFrames(const std::vector<FrameLayout>& frames) {
    // A link of the old frames may be what asked for the new ones: delete them later.
    for (TPageBrowser* frame : frames_) {
        layout_->removeWidget(frame);
        frame->hide();
        // Removing and hiding the frame takes it out of the view at once; it is deleted only after
        // the current event is handled.
        frame->deleteLater();
    }
    frames_.clear();
    for (const FrameLayout& wanted : frames)
        addFrame(wanted);
}

void TFrameView::ShowSinglePage() {
    // One unnamed frame of width 0 with scroll bars fills the whole view.
    ShowFrames({FrameLayout{}});
}

TPageBrowser* TFrameView::Frame(const QString& name) const {
    for (TPageBrowser* frame : frames_)
        if (frame->FrameName().compare(name, Qt::CaseInsensitive) == 0)
            return frame;
    return nullptr;
}

TPageBrowser* TFrameView::addFrame(const FrameLayout& wanted) {
    auto* frame = new TPageBrowser(wanted.name, this);
    // Frames of width 0 get stretch 1 below, so they share whatever the fixed frames leave.
    if (wanted.width > 0)
        frame->setFixedWidth(wanted.width);
    if (!wanted.scrolling) {
        frame->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        frame->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    layout_->addWidget(frame, wanted.width > 0 ? 0 : 1);
    frames_.push_back(frame);
    // The frame is already in frames_ when this is emitted, so handlers can find it by name.
    emit FrameCreated(frame);
    return frame;
}

} // namespace tillwise
