// The reports composed with Qt on its offscreen platform, so no display is needed. Part of the
// chart module, which tillwise-cli loads only when it is asked for charts or a report.

#include "ReportJob.h"

#include <QString>

#include <stdexcept>
#include <vector>

#include "BuiltInLists.h"
#include "analysis/AnalysisReports.h"
#include "analysis/InputSummaryReport.h"
#include "data/NumberFormat.h"
#include "data/RiskTables.h"
#include "report/ReportPrinter.h"

namespace tillwise::cli {

namespace {

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// Scenario numbers are 1-based: descriptions are indexed by scenario − 1, but stamps by the
// scenario number itself. A TRW that does not decode, or a soil index outside 0..4, leaves those
// header fields empty.
TInputSummaryHeader InputHeader(const ReportJob& job, const QString& today,
                                const QString& edition) {
    const FarmValues& values = job.state->values;
    TInputSummaryHeader header;
    header.scenario = job.scenario;
    header.description = Q(values.descriptions[std::size_t(job.scenario - 1)]);
    if (const std::optional<LandLocation> location = DecodeTRW(values.TRW)) {
        header.township = QString::number(location->township);
        header.range = QString::number(location->range);
        header.meridian = QString::number(location->meridian);
    }
    const int soil = values.soilTypeIndex[0];
    if (soil >= 0 && soil < 5)
        header.soilType = Q(std::string(kSoilTypes[std::size_t(soil)]));
    header.today = today;
    header.stamp = job.stamps[std::size_t(job.scenario)];
    header.referenceEdition = edition;
    return header;
}

std::vector<TInputSummaryColumn> InputColumns(const ReportJob& job) {
    // One column per field position from 1 up; the walk stops at the first position with no
    // record, so records at 1, 2 and 4 give only two columns.
    TTable& store = job.state->store;
    BuiltInLists lists;
    std::vector<TInputSummaryColumn> columns;
    for (int position = 1; position <= kFieldsPerScenario; ++position) {
        if (!store.Locate({"ScenarioID", "FieldID"}, {job.scenario, position}))
            break;
        columns.push_back(InputSummaryColumn(store, position,
                                             {lists.crops, lists.landUses, lists.coverageLevels}));
    }
    return columns;
}

// "Field # 3 canola_arg" for each field of the scenario's run, in the run's order: the labels the
// window gives the bars of the drivers chart.
QStringList RunFieldLabels(const ReportJob& job, int scenario) {
    TTable& store = job.state->store;
    BuiltInLists lists;
    QStringList labels;
    for (int position = 1; position <= kFieldsPerScenario; ++position) {
        if (!store.Locate({"ScenarioID", "FieldID"}, {scenario, position}))
            break;
        // A null crop or a code missing from the built-in crop list shows as "n/a", e.g. "Field #
        // 2 n/a".
        const bool known =
            !store.IsNull("Crop") &&
            lists.crops.Locate("Code", TValue(std::int32_t(store.AsInteger("Crop"))));
        labels << QStringLiteral("Field # %1 ").arg(position) +
                      (known ? Q(lists.crops.AsString("CropName")) : QStringLiteral("n/a"));
    }
    return labels;
}

} // namespace

void WriteReport(const ReportJob& job) {
    // The Qt application object must exist before anything is painted into the PDF.
    EnsureGuiApplication();
    TComparisonGrid grid;
    // runs is indexed by scenario number; only scenarios that were run get a column in the grid.
    for (int s = 1; s <= kScenarioCount; ++s)
        if (job.runs[std::size_t(s)])
            grid.WriteRunColumn(s, *job.runs[std::size_t(s)]);
    TAnalysisReportData data;
    data.summaries = job.summaries;
    for (int s = 1; s <= kScenarioCount; ++s)
        data.descriptions[std::size_t(s - 1)] =
            Q(job.state->values.descriptions[std::size_t(s - 1)]);
    data.shownDescriptions = data.descriptions;
    // The grid is a local, so data must not be used after this call returns.
    data.grid = &grid;
    data.charts = TChartData{job.charts.CM, job.charts.GM, job.charts.GMMean, job.charts.GMStd,
                             kChartScenarioCount};
    data.stamps = job.stamps;
    data.referenceEdition = Q(job.referenceEdition);
    data.today = Q(FormatToday("MMM D, YYYY"));
    data.netWorth = job.netWorth;
    data.certainty = CertaintyCurves(*job.summaries, job.netWorth);
    // The window's print adds the drivers page for a scenario that was run; so does this one.
    if (job.kind == "scenario" && job.runs[std::size_t(job.scenario)])
        data.drivers = DriverBars(job.summaries->Risk.at(std::size_t(job.scenario)),
                                  RunFieldLabels(job, job.scenario));

    // Orientation, target and file name are set before Start. The report kind then picks the
    // composer: any kind other than input, scenario or summary gets the comparison print, and its
    // failure reason is thrown.
    TReportPrinter printer(nullptr);
    printer.PageOrientation = TPageOrientation::Landscape;
    printer.OutputTarget = TOutputTarget::PdfFile;
    printer.PdfFileName = Q(job.out);
    // The title names the kind, e.g. "Tillwise$ summary report".
    printer.DocumentTitle = QStringLiteral("Tillwise$ %1 report").arg(Q(job.kind));
    printer.Start();
    if (job.kind == "input") {
        ComposeInputSummary(printer, InputHeader(job, data.today, data.referenceEdition),
                            InputColumns(job));
    } else if (job.kind == "scenario") {
        ComposeScenarioPrint(printer, data, job.scenario);
    } else if (job.kind == "summary") {
        ComposeSummaryReport(printer, data);
    } else {
        std::string error;
        if (!ComposeComparisonPrint(printer, data, &error))
            throw std::runtime_error(error);
    }
    // Quit finishes the PDF; a false result means the file was not written.
    if (!printer.Quit())
        throw std::runtime_error("the report could not be written to " + job.out +
                                 "; any file there is left as it was");
}

} // namespace tillwise::cli

// The module's entry point for reports, looked up by this name.
extern "C" [[gnu::visibility("default")]] void
TillwiseWriteReport(const tillwise::cli::ReportJob& job) {
    tillwise::cli::WriteReport(job);
}
