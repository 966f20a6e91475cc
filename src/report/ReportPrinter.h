#pragma once
// TReportPrinter: the page-oriented report writer every report and chart draws through.
//
// A report creates it, starts it, places text, lines, boxes and pictures at positions in inches
// from the sheet's top-left corner, and quits. Pages are recorded as lists of drawing operations
// (ReportOps.h). Quit then opens the "Print Preview", prints at once, or writes a PDF. Given a
// picture as canvas, the same operations are painted onto that picture as they are made (the
// charts on screen).

#include "app/core/Dialogs.h"
#include "report/ReportOps.h"

#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QPainter;
class QProgressDialog;
class QWidget;

namespace tillwise {

enum class TPageOrientation { Portrait, Landscape };

// What Quit does with the finished pages when ActualPreview is off.
enum class TOutputTarget { Printer, PdfFile };

class TReportPrinter {
public:
    // Line widths on a page are given in pixels of this resolution (a common laser printer's).
    static constexpr double kPagePixelsPerInch = 600.0;
    static constexpr const char* kPreparingText = "Preparing Report.......";

    // The dialogs answer the printer's messages and the preview's file choice. Without dialogs
    // (a picture, or a program without windows) failures are only kept in LastError.
    explicit TReportPrinter(IDialogs* dialogs, QWidget* owner = nullptr);
    ~TReportPrinter();
    TReportPrinter(const TReportPrinter&) = delete;
    TReportPrinter& operator=(const TReportPrinter&) = delete;

    // --- settings made before Start
    TPageOrientation PageOrientation = TPageOrientation::Portrait;
    bool ActualPreview = false; // Quit opens the "Print Preview"
    bool ShowDialog = false;    // printing at once asks for the printer and page range first
    bool UseProgress = false;   // a progress window shows while the report is prepared
    bool ShowCancel = false;    // the progress window has a Cancel button
    QString DocumentTitle;
    TOutputTarget OutputTarget = TOutputTarget::Printer;
    QString PdfFileName; // with OutputTarget PdfFile
    // Whether a printer is installed; replaceable so tests decide.
    std::function<bool()> PrinterAvailable;
    // Shows the finished pages modally; the default opens TPrintPreviewForm. Tests replace it.
    std::function<void(TReportPrinter&)> PreviewPresenter;
    // Sends the pages to paper (second argument: ask for printer and page range first); the
    // default uses the system's print dialog and printer. Tests replace it.
    std::function<bool(TReportPrinter&, bool)> PaperPrinter;

    // Draws every following operation onto this picture (which must outlive the printer);
    // such a printer needs no installed printer and no Quit.
    void SetImageCanvas(QImage* image);
    QImage* ImageCanvas() const { return imageCanvas_; }

    // --- calling order: Start, drawing, NewPage, ..., Quit
    // False, after "There are no printers installed.", when paper is the target and no printer
    // exists. A preview, a PDF and a picture need no printer.
    bool Start();
    bool Quit();

    void SetMeasure() {} // positions are always inches
    void SetMargins(double top, double bottom, double left, double right);
    void SetDetailTopBottom(double top, double bottom);
    double PixelsToInchesHorizontal(int pixels) const { return pixels / PixelsPerInchX(); }
    double PixelsToInchesVertical(int pixels) const { return pixels / PixelsPerInchY(); }
    double PixelsPerInchX() const;
    double PixelsPerInchY() const;
    double PageWidthInches() const;
    double PageHeightInches() const;

    void SetProgressMax(int max);
    void IncBar(int steps = 1);
    int ProgressMax() const { return progressMax_; }
    int ProgressPosition() const { return progressPosition_; }

    void SetFontInfo(const TReportFont& font);
    void SetFontName(const QString& name) { font_.name = name; }
    void SetFontSize(double points) { font_.size = points; }
    void SetFontColor(const QColor& color) { font_.color = color; }
    void SetFontStyle(bool bold, bool italic, bool underline = false);
    void SetFontAngle(double degrees) { angle_ = degrees; }
    const TReportFont& Font() const { return font_; }
    double FontAngle() const { return angle_; }
    // Background of the following text; Qt::transparent for none.
    void SetBrushColor(const QColor& color) { brush_ = color; }
    void SetPenColor(const QColor& color) { penColor_ = color; }
    void SetPenStyle(Qt::PenStyle style) { penStyle_ = style; }
    void SetPenWidth(int pixels) { penPixels_ = pixels; }
    int PenWidth() const { return penPixels_; }
    const QColor& PenColor() const { return penColor_; }
    Qt::PenStyle PenStyle() const { return penStyle_; }

    // Text; every position is clamped into the printable area.
    void WriteLine(double x, double y, const QString& text);
    void WriteLineRightToX(double x, double y, const QString& text);
    void WriteLineCenterToX(double x, double y, const QString& text);
    void WriteLineCenter(double y, const QString& text);
    void SetYPosition(double y) { yPosition_ = y; }
    double YPosition() const { return yPosition_; }
    // Splits text into lines at most (right - left) inches wide in the current font, broken
    // after blanks; a tab counts as two blanks; line breaks are kept. A word wider than a line
    // is broken where it no longer fits.
    void WrapText(const QString& text, QStringList& lines, double left, double right) const;
    double GetLineHeightInches() const;
    double GetTextWidthInches(const QString& text) const;

    void MoveTo(double x, double y);
    void LineTo(double x, double y);
    // Lines through all points in one stroke, in the pen's colour, style and width; the pen
    // position ends at the last point.
    void Polyline(const std::vector<QPointF>& points);
    void DrawBox(double xTop, double yTop, double xBottom, double yBottom, int lineWidth);
    void DrawBoxShade(double xTop, double yTop, double xBottom, double yBottom, int lineWidth,
                      const QColor& shading);
    void FillRect(double x1, double y1, double x2, double y2);
    void PrintGraphic(double x, double y, double w, double h, const QImage& picture);

    void NewPage();

    // Whether a printer is installed (PrinterAvailable, or the system's list of printers).
    bool PrinterInstalled() const;
    // Sends the recorded pages to paper, asking for printer and page range first when
    // askForRange is set. False when printing failed; a cancelled dialog is no failure.
    bool PrintOnPaper(bool askForRange);

    // --- the recorded pages (also after Quit)
    const std::vector<TReportPage>& Pages() const { return pages_; }
    bool Started() const { return started_; }
    IDialogs* Dialogs() const { return dialogs_; }
    // The last failure message shown (also kept when there are no dialogs to show it).
    const std::string& LastError() const { return lastError_; }
    QWidget* Owner() const { return owner_; }

private:
    void Record(TDrawOp op);
    TDrawOp TextOp(double x, double y, const QString& text) const;
    TDrawOp PenOp(TDrawOp::Kind kind) const;
    TDrawOp BoxOp(TDrawOp::Kind kind, double xTop, double yTop, double xBottom, double yBottom,
                  int lineWidth) const;
    double ClampX(double x) const;
    double ClampY(double y) const;
    void Message(const std::string& text);
    void CloseProgress();

    IDialogs* dialogs_;
    QWidget* owner_;
    std::string lastError_;
    QImage* imageCanvas_ = nullptr;
    std::unique_ptr<QPainter> canvasPainter_;
    bool started_ = false;
    std::vector<TReportPage> pages_;

    double marginTop_ = 0, marginBottom_ = 0, marginLeft_ = 0, marginRight_ = 0;
    double detailTop_ = 0, detailBottom_ = 0;
    double yPosition_ = 0;
    double currentX_ = 0, currentY_ = 0;

    TReportFont font_;
    double angle_ = 0;
    QColor brush_ = Qt::white;
    QColor penColor_ = Qt::black;
    Qt::PenStyle penStyle_ = Qt::SolidLine;
    int penPixels_ = 1;

    int progressMax_ = 100;
    int progressPosition_ = 0;
    std::unique_ptr<QProgressDialog> progress_;
};

} // namespace tillwise
