/*
 * Shows the pages recorded in a TReportPrinter one at a time, each as a picture made by
 * RenderPageImage, with page navigation, a zoom list and buttons to print or save a PDF.
 * currentPage_ (1-based) and the zoom combo box hold all of the view's state. ShowPage clamps and
 * stores the page, and Redraw rebuilds the picture and the buttons' enabled state from both. The
 * spin box, the navigation buttons and the keys all go through ShowPage, while zoom changes go
 * straight to Redraw.
 */
#include "report/PrintPreviewForm.h"

#include "report/ReportPrinter.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace tillwise {

namespace {

// These are the zoom percentages offered, smallest first. StepZoom moves through them by index, so
// their order decides what + and - do.
const int kZoomSteps[] = {60, 70, 80, 90, 100};

QString ZoomText(int percent) {
    return QString::number(percent) + QStringLiteral(" %");
}

} // namespace

TPrintPreviewForm::TPrintPreviewForm(TReportPrinter& printer, QWidget* parent)
    : QDialog(parent), printer_(printer) {
    setWindowTitle(QStringLiteral("Print Preview"));
    setModal(true);

    ButtonFirst = new QPushButton(QStringLiteral("|<"), this);
    ButtonFirst->setToolTip(QStringLiteral("First page"));
    ButtonPrior = new QPushButton(QStringLiteral("<"), this);
    ButtonPrior->setToolTip(QStringLiteral("Previous page"));
    SpinPage = new QSpinBox(this);
    SpinPage->setToolTip(QStringLiteral("Page number"));
    LabelPageCount = new QLabel(this);
    ButtonNext = new QPushButton(QStringLiteral(">"), this);
    ButtonNext->setToolTip(QStringLiteral("Next page"));
    ButtonLast = new QPushButton(QStringLiteral(">|"), this);
    ButtonLast->setToolTip(QStringLiteral("Last page"));
    ComboBoxZoom = new QComboBox(this);
    // Each item keeps its percent as item data; ZoomPercent and SetZoomPercent read and search
    // that data, not the shown text.
    for (int percent : kZoomSteps)
        ComboBoxZoom->addItem(ZoomText(percent), percent);
    ComboBoxZoom->setToolTip(QStringLiteral("Zoom (keys + and -)"));
    ButtonPrint = new QPushButton(QStringLiteral("Print"), this);
    ButtonSavePdf = new QPushButton(QStringLiteral("Save as PDF"), this);
    ButtonClose = new QPushButton(QStringLiteral("Close"), this);
    // With auto-default off, a focused button does not become the dialog's default, so Enter does
    // not press it.
    for (QPushButton* button : {ButtonFirst, ButtonPrior, ButtonNext, ButtonLast, ButtonPrint,
                                ButtonSavePdf, ButtonClose})
        button->setAutoDefault(false);

    ImagePage = new QLabel;
    ImagePage->setAlignment(Qt::AlignCenter);
    ScrollBoxPage = new QScrollArea(this);
    ScrollBoxPage->setWidget(ImagePage);
    ScrollBoxPage->setWidgetResizable(true);
    ScrollBoxPage->setAlignment(Qt::AlignCenter);
    ScrollBoxPage->setBackgroundRole(QPalette::Dark);

    auto* bar = new QHBoxLayout;
    for (QWidget* w :
         std::initializer_list<QWidget*>{ButtonFirst, ButtonPrior, SpinPage, LabelPageCount,
                                         ButtonNext, ButtonLast, ComboBoxZoom})
        bar->addWidget(w);
    bar->addStretch();
    bar->addWidget(ButtonPrint);
    bar->addWidget(ButtonSavePdf);
    bar->addWidget(ButtonClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(ScrollBoxPage, 1);

    // The range's upper end is at least 1, so it stays valid when the printer holds no pages; the
    // label then reads "of 0".
    SpinPage->setRange(1, std::max(1, PageCount()));
    LabelPageCount->setText(QStringLiteral("of %1").arg(PageCount()));
    // The zoom starts at the last step, 100 %. This is set before the signal is connected, so it
    // does not redraw yet.
    ComboBoxZoom->setCurrentIndex(int(std::size(kZoomSteps)) - 1);

    connect(ButtonFirst, &QPushButton::clicked, this, [this] { ShowPage(1); });
    connect(ButtonPrior, &QPushButton::clicked, this, [this] { ShowPage(currentPage_ - 1); });
    connect(ButtonNext, &QPushButton::clicked, this, [this] { ShowPage(currentPage_ + 1); });
    connect(ButtonLast, &QPushButton::clicked, this, [this] { ShowPage(PageCount()); });
    // A value typed into the spin box goes through ShowPage, which sets the spin box back to the
    // clamped page.
    connect(SpinPage, &QSpinBox::valueChanged, this, &TPrintPreviewForm::ShowPage);
    connect(ComboBoxZoom, &QComboBox::currentIndexChanged, this, &TPrintPreviewForm::Redraw);
    connect(ButtonPrint, &QPushButton::clicked, this, &TPrintPreviewForm::ButtonPrintClick);
    connect(ButtonSavePdf, &QPushButton::clicked, this, &TPrintPreviewForm::ButtonSavePdfClick);
    connect(ButtonClose, &QPushButton::clicked, this, &QDialog::reject);

    resize(1100, 860);
    ScrollBoxPage->setFocus();
    // The first picture is painted here, because no signal has fired yet.
    Redraw();
}

int TPrintPreviewForm::PageCount() const {
    return int(printer_.Pages().size());
}

int TPrintPreviewForm::ZoomPercent() const {
    return ComboBoxZoom->currentData().toInt();
}

void TPrintPreviewForm::SetZoomPercent(int percent) {
    // findData returns -1 for a percent that is not in kZoomSteps, and then the zoom is left
    // unchanged.
    const int index = ComboBoxZoom->findData(percent);
    if (index >= 0)
        ComboBoxZoom->setCurrentIndex(index);
}

void TPrintPreviewForm::StepZoom(int direction) {
    // The index is clamped to the list, so pressing + at 100 % (index 4) stays at index 4 instead
    // of wrapping.
    const int index =
        std::clamp(ComboBoxZoom->currentIndex() + direction, 0, ComboBoxZoom->count() - 1);
    ComboBoxZoom->setCurrentIndex(index);
}

void TPrintPreviewForm::ShowPage(int page) {
    // Any page number maps into 1..count: with 3 pages, 0 becomes 1 and 7 becomes 3; with no pages
    // the result stays 1.
    const int clamped = std::clamp(page, 1, std::max(1, PageCount()));
    // This stops the re-entry that setValue below causes, and it skips redrawing the page that is
    // already shown.
    if (clamped == currentPage_ && SpinPage->value() == clamped)
        return;
    currentPage_ = clamped;
    SpinPage->setValue(clamped); // re-enters with the same page and stops above
    Redraw();
}

void TPrintPreviewForm::Redraw() {
    const int count = PageCount();
    // First and Prior are enabled only past page 1, and Next and Last only before the last page.
    // With no pages all four are off, because currentPage_ is 1 and count is 0.
    ButtonFirst->setEnabled(currentPage_ > 1);
    ButtonPrior->setEnabled(currentPage_ > 1);
    ButtonNext->setEnabled(currentPage_ < count);
    ButtonLast->setEnabled(currentPage_ < count);
    ButtonPrint->setEnabled(count > 0);
    ButtonSavePdf->setEnabled(count > 0);
    if (count == 0) {
        ImagePage->clear();
        return;
    }
    // The picture's resolution is the screen dpi scaled by the zoom: 96 at 80 % gives 76.8 dpi, so
    // an 11-inch-wide page is about 845 pixels wide.
    const double dpi = logicalDpiX() * ZoomPercent() / 100.0;
    ImagePage->setPixmap(
        QPixmap::fromImage(RenderPageImage(printer_.Pages()[currentPage_ - 1], dpi)));
}

void TPrintPreviewForm::ButtonPrintClick() {
    // With no printer installed, nothing is attempted; the message appears only when the printer
    // has a dialogs interface.
    if (!printer_.PrinterInstalled()) {
        if (printer_.Dialogs())
            printer_.Dialogs()->Message(MessageKind::Error, "Error",
                                        "There are no printers installed.");
        return;
    }
    // PrintOnPaper asks for a page range, and a cancelled print dialog counts as success, so only
    // a painting failure shows this message.
    if (!printer_.PrintOnPaper(true) && printer_.Dialogs())
        printer_.Dialogs()->Message(MessageKind::Error, "Error",
                                    "Error showing/printing final report.");
}

void TPrintPreviewForm::ButtonSavePdfClick() {
    IDialogs* dialogs = printer_.Dialogs();
    // Without a dialogs interface there is no way to ask for a file name, so the button does
    // nothing.
    if (!dialogs)
        return;
    // The suggested name is the report title plus ".pdf", or "Report.pdf" when the title is blank.
    QString initial = printer_.DocumentTitle.trimmed();
    if (initial.isEmpty())
        initial = QStringLiteral("Report");
    const auto chosen = dialogs->SaveFileName("Save as PDF", (initial + ".pdf").toStdString(),
                                              {{"PDF files", "*.pdf"}});
    if (!chosen)
        return;
    QString path = QString::fromStdString(*chosen);
    // The extension check ignores case, so "Plan.PDF" is kept as chosen while "Plan" becomes
    // "Plan.pdf".
    if (!path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        path += QStringLiteral(".pdf");
    // Every recorded page goes into the PDF, whatever page is shown.
    if (!WritePagesPdf(printer_.Pages(), path))
        dialogs->Message(MessageKind::Error, "Error",
                         "The report could not be saved as " + path.toStdString() + ".");
}

void TPrintPreviewForm::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    // Key_Equal also zooms in, so zooming works without Shift on keyboards where + shares the =
    // key.
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        StepZoom(+1);
        return;
    case Qt::Key_Minus:
        StepZoom(-1);
        return;
    case Qt::Key_Home:
        ShowPage(1);
        return;
    case Qt::Key_End:
        ShowPage(PageCount());
        return;
    case Qt::Key_PageUp:
        ShowPage(currentPage_ - 1);
        return;
    case Qt::Key_PageDown:
        ShowPage(currentPage_ + 1);
        return;
    default:
        QDialog::keyPressEvent(event); // Esc closes
    }
}

void RunPrintPreview(TReportPrinter& printer) {
    // The form is parented to the printer's owner window. exec() blocks until the form closes, and
    // the form is destroyed on return.
    TPrintPreviewForm form(printer, printer.Owner());
    form.exec();
}

} // namespace tillwise
