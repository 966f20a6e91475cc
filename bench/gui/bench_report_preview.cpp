// A report's preview opened from its button, offscreen: after one run of the measuring farm's 32
// fields, from the click until the preview shows its first page (the report composed, the page
// drawn at the preview's zoom).

#include "analysis/ChartForm.h"
#include "analysis/ScenarioForm.h"
#include "app/MainForm.h"
#include "data/DmRisk.h"
#include "fields/Crops.h"
#include "report/PrintPreviewForm.h"
#include "report/ReportPrinter.h"
#include "testsupport/BenchFarm.h"
#include "testsupport/ScriptedDialogs.h"

#include <QApplication>
#include <QPushButton>
#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

using namespace tillwise;

// Shows the finished report in the preview, without waiting for the user to close it.
void ShowPreview(TReportPrinter& printer) {
    TPrintPreviewForm preview(printer);
    preview.show();
    QCoreApplication::processEvents();
    benchmark::DoNotOptimize(preview.PageCount());
}

void ReportPreview(benchmark::State& state) {
    ScriptedDialogs dialogs;
    TMainForm form(dialogs,
                   ProgramPaths(std::filesystem::temp_directory_path() / "tillwise-bench" / "x"));
    form.show();
    QCoreApplication::processEvents();
    form.Data().EmptyScenarioDataSet(1);
    testing::AppendBenchFarm(form.Data().cdsRisk, 1, 32);
    form.SetLocation(0, testing::kBenchRiskArea - 1);
    form.Crops().LoadDataSet(1);
    form.SetRunSeed(1);
    form.CommandButtons()[0]->click();
    QCoreApplication::processEvents();
    form.ReportPresenter = ShowPreview;
    form.ComparisonWindow().PreviewPresenter = ShowPreview;
    form.AnalysisWindow().PreviewPresenter = ShowPreview;
    QPushButton* buttons[] = {form.CommandButtons()[2], form.AnalysisWindow().BitBtnPrint,
                              form.ComparisonWindow().BitBtnReport,
                              form.ComparisonWindow().BitBtnPrint};
    QPushButton* button = buttons[state.range(0)];
    for (auto _ : state)
        button->click();
    if (!dialogs.requests.empty())
        state.SkipWithError(dialogs.requests.front().text.c_str());
}
// 0 the input summary, 1 the scenario print, 2 the summary report, 3 the comparison print.
BENCHMARK(ReportPreview)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace
