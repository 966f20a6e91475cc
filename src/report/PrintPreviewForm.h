#pragma once
// TPrintPreviewForm: the modal "Print Preview" of a finished report. It shows one recorded page
// at a time at a zoom of 60 % to 100 %, moves between pages, prints through the print dialog
// with a page range, and saves all pages as a PDF (which needs no printer).

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QSpinBox;

namespace tillwise {

class TReportPrinter;

class TPrintPreviewForm : public QDialog {
    Q_OBJECT
public:
    explicit TPrintPreviewForm(TReportPrinter& printer, QWidget* parent = nullptr);

    int PageCount() const;
    int CurrentPage() const { return currentPage_; } // 1-based
    int ZoomPercent() const;
    void ShowPage(int page);
    void SetZoomPercent(int percent);

    // The controls, named after their role, so tests can drive them.
    QPushButton* ButtonFirst = nullptr;
    QPushButton* ButtonPrior = nullptr;
    QPushButton* ButtonNext = nullptr;
    QPushButton* ButtonLast = nullptr;
    QSpinBox* SpinPage = nullptr;
    QLabel* LabelPageCount = nullptr;
    QComboBox* ComboBoxZoom = nullptr;
    QPushButton* ButtonPrint = nullptr;
    QPushButton* ButtonSavePdf = nullptr;
    QPushButton* ButtonClose = nullptr;
    QScrollArea* ScrollBoxPage = nullptr;
    QLabel* ImagePage = nullptr;

    void ButtonPrintClick();
    void ButtonSavePdfClick();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Redraw();
    void StepZoom(int direction);

    TReportPrinter& printer_;
    int currentPage_ = 1;
};

// Shows the printer's pages in a modal preview until the user closes it.
void RunPrintPreview(TReportPrinter& printer);

} // namespace tillwise
