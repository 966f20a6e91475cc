#pragma once
// TScenarioForm: the current scenario analysis window. The enterprise summary of one scenario
// in total dollars and per acre (a grid of 28 rows whose labels are drawn with their block tags,
// item numbers and three indentation levels), the scenario selector, its description, and its
// probability chart with its chances in two plain sentences below it, and the tornado chart of
// what drives its risk (ranked only while the window is shown). Every change of scenario
// rebuilds the cells from the scenario summaries.

#include "analysis/AnalysisReports.h"
#include "analysis/ChartImage.h"
#include "analysis/DriverChart.h"
#include "analysis/SimChart.h"

#include <QString>
#include <QWidget>

#include <array>
#include <functional>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace tillwise {

class TRiskSimulation;
struct ScenarioSummaries;

class TScenarioForm final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kGridRows = 28;

    TScenarioForm(IDialogs& dialogs, const TRiskSimulation& engine,
                  const ScenarioSummaries& summaries, QWidget* parent = nullptr);
    ~TScenarioForm() override;

    static QString Caption();

    int Scenario() const; // 1..8, the selector's choice
    // Selects scenario s and shows it (what a run and the main window do).
    void SelectScenario(int scenario);
    // Shows the scenario the selector names: cells, chart and description.
    void ComboBoxScenarioChange();
    void SetDescription(int scenario, const QString& text);
    // The labels of the fields of scenario s's run, in the run's order ("Field #2 wheat_hrs"),
    // for the bars of its drivers.
    void SetFieldLabels(int scenario, const QStringList& labels);
    const std::vector<TDriverBar>& DriverBarsShown() const { return bars_; }
    QString Description(int scenario) const { return descriptions_.at(std::size_t(scenario - 1)); }

    std::function<void()> OnShowMainForm;
    std::function<void()> OnShowComparison;
    std::function<void()> OnHelp;
    // The run that filled a scenario's summary, for the printout's stamp.
    std::function<TRunStamp(int scenario)> RunStampOf;
    // The scenario print of the selected scenario, previewed.
    void BitBtnPrintClick();
    ReportPresenter PreviewPresenter; // unset: the print preview

    TSimChart& Chart() { return chart_; }

    QTableWidget* StringGrid1 = nullptr;
    QWidget* Panel2 = nullptr;
    QComboBox* ComboBoxScenario = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    TChartImage* ImageChart1 = nullptr;
    QLabel* LabelChances = nullptr;      // the chart's chances in plain words
    TChartImage* ImageDrivers = nullptr; // the tornado chart of the top ten drivers
    QPushButton* BitBtnMain = nullptr;
    QPushButton* BitBtnScenario = nullptr;
    QPushButton* BitBtnPrint = nullptr;
    QPushButton* BitBtnHelp = nullptr;
    QPushButton* BitBtn1 = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    class LabelPainter;
    QWidget* buildButtonPanel();
    QWidget* buildSummaryPanel();
    QWidget* buildChartPanel();
    void Panel2Resize();

    IDialogs& dialogs_;
    const ScenarioSummaries& summaries_;
    TSimChart chart_;
    std::array<QString, 8> descriptions_;
    std::array<QStringList, 9> fieldLabels_;
    std::vector<TDriverBar> bars_;
};

} // namespace tillwise
