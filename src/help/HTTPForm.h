#pragma once
// THTTPForm: the help viewer over the built-in pages (input help, the user guide, the about
// page). A frame set page shows its frames side by side; links load into the frame they name,
// "_blank" links to built-in pages replace the whole view, mail links go to the system. The
// viewer keeps the last 30 views for Back and Fwd, finds text in the active frame and prints
// the right-hand frame with a header and footer on every page.

#include "app/core/Dialogs.h"
#include "help/FrameSet.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <vector>

class QAction;
class QMenu;
class QPrinter;
class QTimer;
class QLabel;

namespace tillwise {

class TFindForm;
class TFrameView;
class TPageBrowser;

class THTTPForm final : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kHistorySize = 30;
    static constexpr int kHintTickMs = 200;
    static constexpr int kHintShowTicks = 2;
    static constexpr int kHintHideTicks = 20;

    explicit THTTPForm(IDialogs& dialogs, QWidget* parent = nullptr);
    ~THTTPForm() override;

    // Set by the main window at start-up.
    QString Title;   // ends every caption and every printed footer
    QString ResHelp; // the context menu's "Help"
    QString ResAbout;

    // Loads the page set at a "res:///" address into the viewer and shows it.
    void LoadRes(const QString& address);
    // Loads the HTML resource `name` into the frame RightWin. Throws "Can't find resource: "
    // + name when there is no such page, "Can't load resource: " + name when it cannot be shown.
    void LoadHelp(const QString& name);

    // The address LoadRes recorded, without its extension ("res:///HelpInput").
    const QString& CurrentAddress() const { return currentAddress_; }
    // The title of the page set or page shown.
    const QString& DocumentTitle() const { return documentTitle_; }
    TFrameView* View() const { return view_; }
    // The frame Find searches and the context menu acts on: the last one clicked, else RightWin.
    TPageBrowser* ActiveFrame() const;

    void GoBack();
    void GoForward();
    bool CanGoBack() const { return historyIndex_ > 0; }
    bool CanGoForward() const { return historyIndex_ + 1 < int(history_.size()); }
    int HistoryCount() const { return int(history_.size()); }

    // Looks for the next match from the active frame's cursor; when there is none, says so.
    bool FindNext(const QString& text, bool matchCase, bool down);
    TFindForm* FindForm() const { return findForm_; }
    void ShowFind();

    // Prints the right-hand frame (or the only one). The setup asks for the printer and the
    // page range and says whether to print; the default is the system's print dialog. Returns
    // the number of pages printed; throws "Can't print to " + the file or printer when it cannot
    // be printed on (the tool bar's Print shows it in the error box).
    using PrintSetup = std::function<bool(QPrinter& printer)>;
    void SetPrintSetup(PrintSetup setup) { printSetup_ = std::move(setup); }
    int Print();

    // Mail and web links go to the system; tests record them instead.
    using LinkOpener = std::function<void(const QUrl&)>;
    void SetLinkOpener(LinkOpener opener) { openLink_ = std::move(opener); }

    QAction* BackAction() const { return back_; }
    QAction* ForwardAction() const { return forward_; }
    QAction* StopAction() const { return stop_; }
    QAction* FindAction() const { return find_; }
    QAction* PrintAction() const { return print_; }
    QAction* CloseAction() const { return close_; }
    // The page context menu, built for a frame.
    QMenu* ContextMenuFor(TPageBrowser* frame);
    // The hint window of element titles, and one tick of its 200 ms timer.
    QLabel* Hint() const { return hint_; }
    void HintTimerTick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // One view: the page set and what each of its frames shows.
    struct ViewState {
        QString address;
        QString setName; // resource of the whole view
        QString documentTitle;
        std::vector<std::pair<QString, QUrl>> frames;
    };

    void showPageSet(const QString& address);
    void loadFrame(TPageBrowser* frame, const QUrl& source);
    void FrameLinkClicked(TPageBrowser* frame, const QUrl& clicked);
    void followLink(TPageBrowser* frame, const LinkRequest& link);
    ViewState currentView() const;
    void restore(const ViewState& view);
    void remember();
    void updateCaption();
    void updateActions();
    void watchFrame(TPageBrowser* frame);
    void hideHint();
    QString setName_;

    IDialogs& dialogs_;
    TFrameView* view_;
    QString currentAddress_;
    QString documentTitle_;
    std::vector<ViewState> history_;
    int historyIndex_ = -1;
    QPointer<TPageBrowser> activeFrame_; // null again when its frame goes
    TFindForm* findForm_ = nullptr;
    PrintSetup printSetup_;
    LinkOpener openLink_;
    QAction* back_;
    QAction* forward_;
    QAction* stop_;
    QAction* find_;
    QAction* print_;
    QAction* close_;
    QTimer* hintTimer_;
    QLabel* hint_;
    QPointer<TPageBrowser> hintFrame_;
    QPoint hintPos_;
    int hintTicks_ = 0;
};

} // namespace tillwise
