#pragma once
// TChartForm: the scenario comparison window. One grid with a column per scenario (the margins,
// their spread, the chance of a gross margin below $0, below two typed targets, and the margin
// level at a typed chance), a description box over each scenario column, and below the grid the
// risk-return chart and the gross margin curves of all scenarios, split by a splitter, and under
// them each run scenario's chances in plain words, in its colour, read from the curve the
// gross margin chart draws; then the chart of the runs' certainty equivalents against risk
// aversion, the farm's net worth, an attitude to risk and the plan a farmer of that attitude
// prefers. The
// grid's texts and rules are TComparisonGrid's; this window shows them and wires the keys.

#include "analysis/AnalysisReports.h"
#include "analysis/CertaintyChart.h"
#include "analysis/ChartImage.h"
#include "analysis/ComparisonGrid.h"
#include "analysis/SimChart.h"
#include "app/core/Dialogs.h"

#include <QString>
#include <QWidget>

#include <array>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QSplitter;
class QTableWidget;

namespace tillwise {

class TRiskSimulation;
struct ScenarioSummaries;

class TChartForm final : public QWidget {
    Q_OBJECT
public:
    static constexpr double kInitialChartSizeRatio = 0.45;
    static constexpr int kLabelColumnWidth = 205;
    static constexpr int kDefaultRowHeight = 16;
    static constexpr int kDescriptionRowHeight = 46;
    static constexpr int kButtonPanelWidth = 97;
    // Below this height the charts' axis titles run into their scales: the chances in plain
    // words give up room down to it, then scroll.
    static constexpr int kMinimumChartHeight = 260;

    // The engine's scenario slots and the summaries are the run context's; Clear resets them.
    TChartForm(IDialogs& dialogs, TRiskSimulation& engine, ScenarioSummaries& summaries,
               QWidget* parent = nullptr);
    ~TChartForm() override;

    static QString Caption();

    // --- what the run and the main window call
    // After a run of `scenario`: its column, the grid, both charts, and the window shown.
    void ShowRun(int scenario, const RunResults& results, TRunStamp stamp);
    void UpdateBreakeven(int scenario, int row, double value);
    void UpdateBreakeven2(int scenario, int row, double chance);
    void BitBtnClearClick();
    // Scenario s (1..8) now holds another plan (copied into or cleared): its column, its place in
    // the charts and its run stamp are emptied, as Clear does for all; the targets stay.
    void ForgetScenario(int scenario);
    void PanelChartResize();
    void PanelChartLeftResize();
    // The description of scenario s (1..8) as the main window keeps it; Clear empties the box
    // but not the stored text.
    void SetDescription(int scenario, const QString& text);
    QString Description(int scenario) const;
    // The targets typed in column 0, rows 10 to 12 (a run computes its column with them).
    std::array<std::string, 3> Targets() const { return grid_.Targets(); }

    // The net worth the certainty equivalents are taken at (the program's setting), shown in
    // its box; SetNetWorth does not call OnNetWorthChanged.
    double NetWorth() const { return netWorth_; }
    void SetNetWorth(double netWorth);
    // The net worth box was left or Return pressed: a positive amount is taken (and handed to
    // OnNetWorthChanged to be saved); anything else gets a message and the box shows the
    // previous amount again.
    void EditNetWorthDone();
    std::function<void(double netWorth)> OnNetWorthChanged;
    // The attitude chosen, an index into kRiskAttitudes.
    int Attitude() const;

    // The main window answers these; unset, the buttons do nothing.
    std::function<void()> OnShowMainForm;
    std::function<void()> OnHelp;
    // After Clear: the analysis window refreshes its (now empty) scenario.
    std::function<void()> OnCleared;
    // A double click in a scenario's column opens the analysis window on that scenario.
    std::function<void(int scenario)> OnShowAnalysis;
    // The comparison print and the summary report, previewed.
    void BitBtnPrintClick();
    void BitBtnReportClick();
    // What the reports read: the window's grid, boxes, split and stamps, the stored descriptions.
    TAnalysisReportData ReportData() const;
    // Shows a finished report; unset, the print preview. Tests record the pages instead.
    ReportPresenter PreviewPresenter;

    const TComparisonGrid& Grid() const { return grid_; }
    TSimChart& Chart() { return chart_; }
    double ChartSizeRatio = kInitialChartSizeRatio;
    TRunStamp RunStamp(int scenario) const { return stamps_.at(std::size_t(scenario)); }

    // Controls, named as the window's parts, for the main window and the tests.
    QTableWidget* sgScenario = nullptr;
    std::array<QPlainTextEdit*, 8> DescriptionMemo{};
    QWidget* PanelOutput = nullptr;
    QWidget* PanelChart = nullptr;
    QSplitter* Splitter1 = nullptr;
    TChartImage* ImageChart3 = nullptr; // risk-return, left
    TChartImage* ImageChart2 = nullptr; // gross margin curves, right
    // Scenario s's chances in plain words at s - 1: "Scenario s: " and the two sentences, in
    // its colour; hidden for a scenario not run (the scroll area too when none has run).
    QScrollArea* ScrollChances = nullptr;
    QWidget* PanelChances = nullptr;
    std::array<QLabel*, 8> LabelChances{};
    QLineEdit* EditNetWorth = nullptr;
    QComboBox* ComboAttitude = nullptr;
    QLabel* LabelPreferred = nullptr;
    TChartImage* ImageCertainty = nullptr; // certainty equivalents against risk aversion
    const TCertaintyCurves& CertaintyCurvesShown() const { return certainty_; }
    QPushButton* BitBtnMain = nullptr;
    QPushButton* BitBtnClear = nullptr;
    QPushButton* BitBtnPrint = nullptr;
    QPushButton* BitBtnReport = nullptr;
    QPushButton* BitBtn2 = nullptr;
    QPushButton* BitBtn1 = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    class CellPainter;
    QWidget* buildButtonPanel();
    void buildGrid();
    QWidget* buildPreferencePanel();
    void RefreshPreferred();
    // The certainty equivalents recomputed and drawn: scenario s's alone after its run or its
    // clearing, every scenario's (s = 0) after Clear or a new net worth.
    void RefreshCertainty(int scenario = 0);
    void RefreshChances();
    void FitChances();
    QWidget* buildChancesPanel();
    void RefreshCells();
    // After the results of scenario s (every scenario's for 0) were dropped: the cells, charts
    // and chances redrawn, the analysis window told.
    void ResultsDropped(int scenario);
    void PanelOutputResize();
    int LabelColumnWidth() const;
    void Splitter1Moved();
    void TargetKeyUp(int row, const QString& text);

    IDialogs& dialogs_;
    TRiskSimulation& engine_;
    ScenarioSummaries& summaries_;
    TComparisonGrid grid_;
    TSimChart chart_;
    std::array<TRunStamp, 9> stamps_{};
    std::array<QString, 8> descriptions_;
    double netWorth_ = kDefaultNetWorth;
    TCertaintyCurves certainty_;
    QWidget* rightColumn_ = nullptr;
    QWidget* preferencePanel_ = nullptr;
};

} // namespace tillwise
