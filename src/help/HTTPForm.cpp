/*
 * A help window built on TFrameView. It shows built-in pages or page sets by address, follows
 * clicked links into the named frame or replaces the whole view, and keeps a back and forward
 * history of whole views. Toolbar and context-menu actions call the same methods, and exceptions
 * from loading or printing are caught at those entry points and reported through dialogs_. It also
 * searches and prints one frame, and shows element titles in its own hint label timed by
 * hintTimer_. openLink_ and printSetup_ hold how outside links open and how the printer is chosen.
 */
#include "help/HTTPForm.h"

#include "help/FindForm.h"
#include "help/FrameView.h"
#include "help/HelpPages.h"
#include "help/PagePrinter.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QTimer>
#include <QToolBar>

#include <stdexcept>

namespace tillwise {

namespace {

const QString kRightWin = QStringLiteral("RightWin");
// Without a page range the print dialog's pages 1 to 9999 are printed: every page.
constexpr int kLastPrintablePage = 9999;

// An address with no scheme counts as built in, so a bare "#p100" anchor does too.
bool IsBuiltInPage(const QUrl& address) {
    return address.scheme().isEmpty() || address.scheme() == QLatin1String("qrc") ||
           address.scheme() == QLatin1String("res");
}

// "InputCost.htm#top" -> "res:///InputCost.htm#top".
QString ResAddressOf(const QUrl& page) {
    // Only the file name is kept, so "help/InputCost.htm" gives the same address as
    // "InputCost.htm".
    QString address = QString::fromLatin1(kResPrefix) + QFileInfo(page.path()).fileName();
    if (page.hasFragment())
        address += QLatin1Char('#') + page.fragment();
    return address;
}

} // namespace

THTTPForm::THTTPForm(IDialogs& dialogs, QWidget* parent)
    : QMainWindow(parent), dialogs_(dialogs), view_(new TFrameView), hintTimer_(new QTimer(this)),
      hint_(new QLabel(this, Qt::ToolTip)) {
    setObjectName(QStringLiteral("HTTPForm"));
    resize(760, 560);
    setCentralWidget(view_);
    openLink_ = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    printSetup_ = [this](QPrinter& printer) {
        QPrintDialog dialog(&printer, this);
        // Page numbers can be chosen from 1 to kLastPrintablePage.
        dialog.setMinMax(1, kLastPrintablePage);
        dialog.setOption(QAbstractPrintDialog::PrintPageRange);
        return dialog.exec() == QDialog::Accepted;
    };

    QToolBar* bar = addToolBar(QStringLiteral("Help"));
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    back_ = bar->addAction(QStringLiteral("Back"), this, &THTTPForm::GoBack);
    forward_ = bar->addAction(QStringLiteral("Fwd"), this, &THTTPForm::GoForward);
    // Built-in pages load at once, so a load is never left running to stop.
    stop_ = bar->addAction(QStringLiteral("Stop"));
    stop_->setEnabled(false);
    find_ = bar->addAction(QStringLiteral("Find"), this, &THTTPForm::ShowFind);
    print_ = bar->addAction(QStringLiteral("Print"), this, [this] {
        try {
            Print();
        } catch (const std::exception& e) {
            // A failed print is reported, and the window stays as it was.
            dialogs_.Message(MessageKind::Error, "Error", e.what());
        }
    });
    close_ = bar->addAction(QStringLiteral("Close"), this, &QWidget::close);

    hint_->setObjectName(QStringLiteral("HintWindow"));
    hint_->setStyleSheet(QStringLiteral(
        "QLabel { background: #ffffe1; color: black; border: 1px solid #808080; padding: 2px; }"));
    hint_->hide();
    hintTimer_->setInterval(kHintTickMs);
    connect(hintTimer_, &QTimer::timeout, this, &THTTPForm::HintTimerTick);
    connect(view_, &TFrameView::FrameCreated, this, &THTTPForm::watchFrame);
    updateActions();
}

// The frames outlive the form's own members while Qt deletes its children: they must not call
// back into it then.
THTTPForm::~THTTPForm() {
    // Stopping the timer keeps ticks from arriving while members are destroyed.
    hintTimer_->stop();
    for (TPageBrowser* frame : view_->Frames()) {
        frame->viewport()->removeEventFilter(this);
        frame->disconnect(this);
    }
}

void THTTPForm::LoadRes(const QString& address) {
    // The view is changed before remember records it. A throw from showPageSet skips both remember
    // and show.
    showPageSet(address);
    remember();
    show();
    raise();
    activateWindow();
}

void THTTPForm::LoadHelp(const QString& name) {
    const QString html = ReadHtmlResource(name); // throws when there is no such page
    TPageBrowser* right = view_->Frame(kRightWin);
    // A frame holds one page: not the style sheet, and not a frame set of its own.
    if (!right || html.isEmpty() || !IsPageResource(name) || ParseFrameSet(html))
        throw std::runtime_error(("Can't load resource: " + name).toStdString());
    // Only RightWin changes; the other frames keep their pages.
    loadFrame(right, ResourceUrl(name));
    remember();
}

// Puts the page set at an address into the view without touching the history.
void THTTPForm::showPageSet(const QString& address) {
    const QString html = ReadHtmlResource(address);
    // Addresses that are not page resources are refused before the view is touched.
    if (!IsPageResource(address))
        throw std::runtime_error(("Can't load resource: " + address).toStdString());
    const std::optional<FrameSetLayout> set = ParseFrameSet(html);
    // The old frames are about to be deleted, so the hint and activeFrame_ must let go of them.
    hideHint();
    activeFrame_ = nullptr;
    if (set) {
        for (const FrameLayout& frame : set->frames)
            ReadHtmlResource(frame.source); // every page of the set is there before any shows
        // Frames are created first and then loaded by their names from the set.
        view_->ShowFrames(set->frames);
        for (const FrameLayout& frame : set->frames)
            loadFrame(view_->Frame(frame.name), ResourceUrl(frame.source));
        documentTitle_ = set->title;
    } else {
        view_->ShowSinglePage();
        loadFrame(view_->Frames().front(), ResourceUrl(address));
        documentTitle_ = PageTitle(html);
    }
    // The anchor after '#' is cut off before the extension is removed.
    currentAddress_ = AddressWithoutExtension(address.section(QLatin1Char('#'), 0, 0));
    // restore compares setName_ to decide whether the page set has to be rebuilt.
    setName_ = ResourceName(address);
    updateCaption();
}

void THTTPForm::loadFrame(TPageBrowser* frame, const QUrl& source) {
    // The same page with another anchor only scrolls; the frame keeps the anchor in its source.
    frame->setSource(source, QTextDocument::HtmlResource);
    if (!source.hasFragment())
        frame->moveCursor(QTextCursor::Start);
}

TPageBrowser* THTTPForm::ActiveFrame() const {
    // The order is the frame last clicked, then RightWin, then the rightmost frame; nullptr comes
    // back only when there are no frames.
    if (activeFrame_)
        return activeFrame_;
    if (TPageBrowser* right = view_->Frame(kRightWin))
        return right;
    return view_->Frames().empty() ? nullptr : view_->Frames().back();
}

// A click is no place for an exception: whatever cannot be followed is reported in the error box
// and the view stays as it was.
void THTTPForm::FrameLinkClicked(TPageBrowser* frame, const QUrl& clicked) {
    try {
        followLink(frame, SplitMarkedLink(clicked));
    } catch (const std::exception& e) {
        dialogs_.Message(MessageKind::Error, "Error", e.what());
    }
}

void THTTPForm::followLink(TPageBrowser* frame, const LinkRequest& link) {
    if (!IsBuiltInPage(link.address)) {
        openLink_(link.address); // mailto:, http: and the like belong to the system
        return;
    }
    if (link.address.path().isEmpty()) { // an anchor of the page the frame shows
        TPageBrowser* into = link.target.isEmpty() ? frame : view_->Frame(link.target);
        // A target naming no frame falls back to the frame that was clicked.
        if (!into)
            into = frame;
        loadFrame(into, into->source().adjusted(QUrl::RemoveFragment).resolved(link.address));
        remember();
        return;
    }
    const QString address = ResAddressOf(link.address);
    const QString html = ReadHtmlResource(address); // throws when there is no such page
    // "_blank" replaces the whole view, and so does a frame set: a frame holds one page.
    if (link.target == QLatin1String("_blank") || link.target == QLatin1String("_top") ||
        ParseFrameSet(html)) {
        // LoadRes records the history itself, so no second remember follows.
        LoadRes(address);
        return;
    }
    if (!IsPageResource(address))
        throw std::runtime_error(("Can't load resource: " + address).toStdString());
    TPageBrowser* into = link.target.isEmpty() ? frame : view_->Frame(link.target);
    loadFrame(into ? into : frame, ResourceUrl(address));
    remember();
}

THTTPForm::ViewState THTTPForm::currentView() const {
    // Frame sources are stored from left to right together with their names, anchors included.
    ViewState view{currentAddress_, setName_, documentTitle_, {}};
    for (const TPageBrowser* frame : view_->Frames()) {
        QUrl source = frame->source();
        view.frames.emplace_back(frame->FrameName(), source);
    }
    return view;
}

// Adds the view shown now after the current history entry, dropping any forward entries and,
// past 30, the oldest.
void THTTPForm::remember() {
    // Going back and then following a link drops the forward entries. With 5 entries at index 2,
    // resize leaves 3, the push makes 4, and the index becomes 3.
    history_.resize(historyIndex_ + 1);
    history_.push_back(currentView());
    // One entry is added per call, so dropping one keeps the size at the limit.
    if (int(history_.size()) > kHistorySize)
        history_.erase(history_.begin());
    historyIndex_ = int(history_.size()) - 1;
    updateActions();
}

void THTTPForm::restore(const ViewState& view) {
    // The set is rebuilt only when its name or frame count differs; otherwise the frames are kept
    // and only changed sources reload.
    if (view.setName != setName_ || view.frames.size() != view_->Frames().size())
        showPageSet(QString::fromLatin1(kResPrefix) + view.setName);
    for (const auto& [name, source] : view.frames)
        if (TPageBrowser* frame = name.isEmpty() ? view_->Frames().front() : view_->Frame(name))
            if (frame->source() != source)
                loadFrame(frame, source);
    // These are set after any showPageSet, which takes the title from the set page, because the
    // entry may hold a title recorded after LoadHelp.
    currentAddress_ = view.address;
    documentTitle_ = view.documentTitle;
    updateCaption();
}

void THTTPForm::GoBack() {
    if (!CanGoBack())
        return;
    // The index moves before restore, and updateActions follows so the buttons match it.
    restore(history_[--historyIndex_]);
    updateActions();
}

void THTTPForm::GoForward() {
    if (!CanGoForward())
        return;
    restore(history_[++historyIndex_]);
    updateActions();
}

void THTTPForm::updateCaption() {
    // The window title is the page's title followed by Title.
    setWindowTitle(documentTitle_ + QStringLiteral(" - ") + Title);
}

void THTTPForm::updateActions() {
    back_->setEnabled(CanGoBack());
    forward_->setEnabled(CanGoForward());
}

void THTTPForm::ShowFind() {
    if (!findForm_) {
        // The dialog is created once, on first use, and kept; as a child of the form it is deleted
        // with it. show() rather than exec() leaves it open beside the pages.
        findForm_ = new TFindForm(this);
        connect(findForm_, &TFindForm::FindRequested, this,
                [this](const QString& text, bool matchCase, bool down) {
                    FindNext(text, matchCase, down);
                });
    }
    findForm_->show();
    findForm_->raise();
    findForm_->activateWindow();
}

bool THTTPForm::FindNext(const QString& text, bool matchCase, bool down) {
    TPageBrowser* frame = ActiveFrame();
    QTextDocument::FindFlags flags;
    if (matchCase)
        flags |= QTextDocument::FindCaseSensitively;
    if (!down)
        flags |= QTextDocument::FindBackward;
    // find searches from the frame's cursor and selects what it finds, so repeated calls move on
    // through the page.
    if (frame && frame->find(text, flags))
        return true;
    dialogs_.Message(MessageKind::Information, "Information",
                     ("No further occurances of \"" + text + "\"").toStdString());
    return false;
}

int THTTPForm::Print() {
    // In a page set only RightWin is printed, and nothing is printed if there is none; a single
    // page prints the active frame.
    TPageBrowser* frame = view_->Frames().size() > 1 ? view_->Frame(kRightWin) : ActiveFrame();
    if (!frame)
        return 0;
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(documentTitle_);
    printer.setFullPage(true);
    if (!printSetup_(printer))
        return 0;
    // A range left at 0 means the whole document, pages 1 to kLastPrintablePage.
    const int from = printer.fromPage() > 0 ? printer.fromPage() : 1;
    const int to = printer.toPage() > 0 ? printer.toPage() : kLastPrintablePage;
    const PageDecoration decoration{documentTitle_, currentAddress_, Title, QDate::currentDate()};
    try {
        // Print returns the size of what PrintDocumentPages returns, or 0 when there is no frame
        // or the dialog is cancelled.
        return int(PrintDocumentPages(*frame->document(), printer, decoration, from, to).size());
    } catch (const std::runtime_error&) {
        // Only runtime_error is replaced by a message naming the output file, or the printer when
        // there is no file; other exceptions pass through unchanged.
        const QString where =
            printer.outputFileName().isEmpty() ? printer.printerName() : printer.outputFileName();
        throw std::runtime_error(("Can't print to " + where).toStdString());
    }
}

QMenu* THTTPForm::ContextMenuFor(TPageBrowser* frame) {
    auto* menu = new QMenu(this);
    // A new menu is built for each request, so it is deleted once it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(QStringLiteral("Back"), this, &THTTPForm::GoBack)->setEnabled(CanGoBack());
    menu->addAction(QStringLiteral("Forward"), this, &THTTPForm::GoForward)
        ->setEnabled(CanGoForward());
    menu->addAction(QStringLiteral("Find"), this, &THTTPForm::ShowFind);
    menu->addAction(QStringLiteral("Copy"), frame, &QTextBrowser::copy)
        ->setEnabled(frame->textCursor().hasSelection());
    menu->addAction(QStringLiteral("Select All"), frame, &QTextBrowser::selectAll);
    // Going through print_ brings in the error handling of the toolbar's Print action.
    menu->addAction(QStringLiteral("Print"), print_, &QAction::trigger);
    // The member pointer is read when the action fires, so the address in ResHelp or ResAbout at
    // that moment is loaded, and failures are reported rather than thrown.
    auto guarded = [this](QString THTTPForm::*page) {
        return [this, page] {
            try {
                LoadRes(this->*page);
            } catch (const std::exception& e) {
                dialogs_.Message(MessageKind::Error, "Error", e.what());
            }
        };
    };
    menu->addAction(QStringLiteral("Help"), this, guarded(&THTTPForm::ResHelp));
    menu->addAction(QStringLiteral("About"), this, guarded(&THTTPForm::ResAbout));
    return menu;
}

void THTTPForm::watchFrame(TPageBrowser* frame) {
    connect(frame, &TPageBrowser::LinkClicked, this, &THTTPForm::FrameLinkClicked);
    connect(frame, &QWidget::customContextMenuRequested, this, [this, frame](const QPoint& pos) {
        // Right-clicking makes this frame active, so Find and Print from the menu act on it.
        activeFrame_ = frame;
        ContextMenuFor(frame)->popup(frame->viewport()->mapToGlobal(pos));
    });
    frame->viewport()->installEventFilter(this);
    // The property lets eventFilter find the frame from its viewport.
    frame->viewport()->setProperty("frame", QVariant::fromValue<QObject*>(frame));
}

// Element titles: the mouse resting two ticks on an element with a title shows it in a light
// yellow hint, which goes after twenty ticks or when the mouse leaves the page.
bool THTTPForm::eventFilter(QObject* watched, QEvent* event) {
    // Watched objects without the property give null and are passed on untouched.
    auto* frame = qobject_cast<TPageBrowser*>(watched->property("frame").value<QObject*>());
    if (!frame)
        return QMainWindow::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseMove: {
        const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
        // The hint goes only when the mouse changes frame or reaches a different title; within one
        // titled element it stays. Each move restarts the count of ticks.
        if (hintFrame_ != frame || frame->TitleAt(pos) != frame->TitleAt(hintPos_))
            hideHint();
        hintFrame_ = frame;
        hintPos_ = pos;
        hintTicks_ = 0;
        hintTimer_->start();
        break;
    }
    case QEvent::Leave:
        hideHint();
        hintTimer_->stop();
        hintFrame_ = nullptr;
        break;
    case QEvent::MouseButtonPress:
        activeFrame_ = frame;
        break;
    case QEvent::ToolTip:
        // Qt's own tooltip is suppressed so the title does not appear twice.
        return true; // the titles show in our own hint window
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

void THTTPForm::HintTimerTick() {
    ++hintTicks_;
    // After a Leave there is no frame, so the timer stops at its next tick.
    if (!hintFrame_) {
        hintTimer_->stop();
        return;
    }
    // The hint appears once, at exactly kHintShowTicks, and only when the point still has a title.
    if (hintTicks_ == kHintShowTicks) {
        const QString title = hintFrame_->TitleAt(hintPos_);
        if (!title.isEmpty()) {
            hint_->setText(title);
            hint_->adjustSize();
            // The hint is placed below and to the right of the pointer so it does not cover it.
            hint_->move(hintFrame_->viewport()->mapToGlobal(hintPos_ + QPoint(12, 18)));
            hint_->show();
        }
    } else if (hintTicks_ >= kHintShowTicks + kHintHideTicks) {
        hideHint();
        hintTimer_->stop();
    }
}

void THTTPForm::hideHint() {
    hint_->hide();
}

} // namespace tillwise
