/*
 * Runs scenarios of a scenario file for the run subcommand and prints their results. Run opens the
 * file and loads the reference tables into a TRunContext. For each chosen scenario it fills
 * RunInputs with that scenario's fields in use and a seed shared by all runs. It then copies the
 * outcome, the main engine's means and quantile curves, the risk data and the chance texts into a
 * ScenarioRun. After the loop it may write chart files, then prints either one JSON document or a
 * text block per scenario followed by the comparison grid. FieldsInUse and ScenarioIsBlank find
 * records with Locate on the store.
 */
#include "RunCommand.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BuiltInLists.h"
#include "ChartFiles.h"
#include "OptionChecks.h"
#include "ScenarioFileCommands.h"
#include "TablesCommand.h"
#include "TerminalText.h"
#include "app/core/FarmState.h"
#include "app/core/RiskData.h"
#include "data/Conversions.h"
#include "data/DataPacket.h"
#include "data/NumberFormat.h"
#include "data/RiskTables.h"
#include "data/refdata/EmbeddedTables.h"
#include "engine/CertaintyEquivalent.h"
#include "engine/Clock.h"
#include "engine/PlainChances.h"
#include "engine/RiskDrivers.h"
#include "engine/RiskSimulation.h"
#include "engine/RunContext.h"
#include "engine/RunDriver.h"
#include "engine/WorkPool.h"

namespace tillwise::cli {

namespace {

// CLI11 fills this from the run subcommand's options before the callback calls Run; targets and
// chance keep their text as typed, since their checks do not rewrite it.
struct RunOptions {
    std::string file;
    int scenario = 1;
    bool all = false;
    int iterations = 10000;
    std::optional<std::uint64_t> seed;
    std::vector<std::string> targets; // two money targets
    std::optional<std::string> chance;
    bool json = false;
    bool time = false;
    std::optional<std::string> charts; // folder for the chart pictures
    double netWorth = kDefaultNetWorth;
};

// One scenario's run as the command reports it.
struct ScenarioRun {
    int scenario = 0;
    std::string description;
    std::optional<std::string> warning; // refused
    std::vector<RunField> fields;
    RunResults results;
    double CMMean = 0, CMStd = 0, GMMean = 0, GMStd = 0;
    std::vector<double> CM, GM; // the quantile curves, 1000 points, block 1 first
    // The risk data that the context's summaries hold for this scenario; the drivers, certainty
    // equivalents and preferred plans are all computed from it.
    ScenarioRisk risk;
    std::array<std::string, 2> chances;
};

// Column 0 of the comparison grid as the comparison window composes its labels.
std::string GridLabel(int row, const std::array<std::string, 3>& targets) {
    static const char* const kFixed[] = {"Expected Contribution Margin",
                                         "Standard Deviation of CM",
                                         "Coefficient of Variation of CM",
                                         "Expected Gross Margin",
                                         "Standard Deviation of GM",
                                         "Coefficient of Variation of GM",
                                         "The chance of Gross Margin below $0 is:"};
    // Rows 3 to 9 have fixed labels; rows 10 and 11 read the two money targets and row 12 the
    // chance, so row must lie in 3..12.
    if (row <= 9)
        return kFixed[row - 3];
    const std::string& text = targets[static_cast<std::size_t>(row - 10)];
    // A target that NumberFromText reads is shown formatted: "20000" becomes "$20,000" in row 10,
    // and "10" becomes "10%" in row 12. Text it cannot read appears as typed.
    const std::optional<double> number = NumberFromText(text);
    if (row <= 11)
        return "The chance of GM below " + (number ? FormatFloat("$#,##0", *number) : text) +
               " is:";
    return "There is a " + (number ? FormatFloat("0", *number) : text) + "% chance of a GM below:";
}

std::string SummaryLabel(int item) {
    // Items 19, 29 and 30 carry no label, and item 31 is the acreage.
    if (item == 31)
        return "Total Acres";
    if (item == 19 || item == 29 || item == 30)
        return "(not used)";
    // Items 1..18 and 20..28 carry the 27 report labels in order.
    const int label = item <= 18 ? item - 1 : item - 2;
    // Item 18 reads label index 17, item 20 index 18 and item 28 index 26, the last of them.
    return std::string(kReportRowLabels[static_cast<std::size_t>(label)]);
}

std::string Money(double v) {
    // Two decimals with thousands separators, as the field columns and the summary show money.
    return FormatFloat("#,##0.00", v);
}

void PrintScenario(const ScenarioRun& run, const ScenarioSummaries& summaries,
                   const RunOptions& options, BuiltInLists& lists, std::ostream& out) {
    out << "Scenario " << run.scenario;
    if (!run.description.empty())
        out << ": " << TerminalText(run.description);
    out << "\n";
    char line[200];
    // Each line is formatted into the 200-character buffer; the crop text pads to 32 characters
    // and the numbers right-align in fixed widths.
    std::snprintf(line, sizeof line, "  %5s  %-32s %10s %12s %12s %12s %12s\n", "Field",
                  "Crop, land use", "Acres", "CM/acre", "CMSD", "GM/acre", "GMSD");
    out << line;
    for (std::size_t p = 0; p < run.fields.size(); ++p) {
        const RunField& f = run.fields[p];
        // run.results.fields is read at the same position as run.fields, so the run must return
        // one result per field.
        const FieldResult& r = run.results.fields[p];
        std::snprintf(line, sizeof line, "  %5d  %-32s %10s %12s %12s %12s %12s\n", f.FieldID,
                      lists.CropAndLandUse(f.Crop, f.SFI).c_str(),
                      FormatFloat("#,##0.##", f.Acres.value_or(0)).c_str(), Money(r.CM).c_str(),
                      Money(r.CMSD).c_str(), Money(r.GM).c_str(), Money(r.GMSD).c_str());
        out << line;
    }
    // The summaries are indexed by scenario number and their items from 1, so slot 0 of each is
    // never printed.
    const auto& item = summaries.ScenarioSummary[static_cast<std::size_t>(run.scenario)];
    out << "  Summary (whole farm)\n";
    for (int k = 1; k <= ScenarioSummaries::kItems; ++k) {
        std::snprintf(line, sizeof line, "  %4d  %-52s %16s\n", k, SummaryLabel(k).c_str(),
                      Money(item[static_cast<std::size_t>(k)]).c_str());
        out << line;
    }
    out << "  " << run.chances[0] << "\n  " << run.chances[1] << "\n";
    // The targets built from the correlation table were no correlation matrix and were moved.
    const CorrelationAdjustment& adjustment = run.results.correlationAdjustment;
    // The line appears only when the yield or the price correlations were changed.
    if (adjustment.Yield != 0 || adjustment.Price != 0) {
        std::snprintf(line, sizeof line,
                      "  Correlations adjusted to a valid matrix, largest change: yield %.4g, "
                      "price %.4g\n",
                      adjustment.Yield, adjustment.Price);
        out << line;
    }
    if (options.time)
        out << "  " << run.results.time << "\n";
    out << "\n";
}

// The comparison grid rows 3 to 12 with a column per scenario run.
void PrintGrid(const std::vector<ScenarioRun>& runs, const std::array<std::string, 3>& targets,
               std::ostream& out) {
    char cell[64];
    // A blank 44-character label column heads the scenario columns, each 14 wide; a label longer
    // than the 63 characters the cell holds is cut.
    std::snprintf(cell, sizeof cell, "%-44s", "");
    out << cell;
    for (const ScenarioRun& run : runs) {
        std::snprintf(cell, sizeof cell, " %14s",
                      ("Scenario " + std::to_string(run.scenario)).c_str());
        out << cell;
    }
    out << "\n";
    for (int row = RunResults::kFirstGridRow; row <= RunResults::kLastGridRow; ++row) {
        std::snprintf(cell, sizeof cell, "%-44s", GridLabel(row, targets).c_str());
        out << cell;
        for (const ScenarioRun& run : runs) {
            // A row the run left empty prints as a blank cell, which keeps the columns aligned.
            const std::optional<std::string>& text = run.results.GridRow(row);
            std::snprintf(cell, sizeof cell, " %14s", text ? text->c_str() : "");
            out << cell;
        }
        out << "\n";
    }
}

// The ten inputs that drive the farm gross margin most, by rank correlation.
nlohmann::ordered_json DriversJson(const ScenarioRun& run) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    // Drivers need each field's samples, which the run keeps only when --json is given, and this
    // function is reached only from the JSON output. d.field indexes run.fields from 0.
    for (const RiskDriver& d : TopDrivers(run.risk.Drivers(&SharedWorkPool()))) {
        const RunField& f = run.fields[static_cast<std::size_t>(d.field)];
        list.push_back({{"FieldID", f.FieldID},
                        {"Crop", f.Crop},
                        {"Variable", DriverInputName(d.input)},
                        {"RankCorrelation", d.rankCorrelation},
                        {"Share", d.share}});
    }
    return list;
}

nlohmann::ordered_json CertaintyEquivalentsJson(const ScenarioRun& run, const RunOptions& options) {
    const std::vector<double> steps = RelativeAversionSteps();
    // One certainty equivalent per relative aversion step, at the net worth from --net-worth;
    // steps and values pair by index.
    const std::vector<double> values =
        CertaintyEquivalents(run.risk.GrossMargins(), options.netWorth, steps);
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (std::size_t k = 0; k < steps.size(); ++k)
        list.push_back({{"RelativeAversion", steps[k]}, {"CertaintyEquivalent", values[k]}});
    return list;
}

// The plan each named attitude prefers among the scenarios run.
nlohmann::ordered_json PreferredPlansJson(const std::vector<ScenarioRun>& runs,
                                          const RunOptions& options) {
    // Each possible scenario has a slot at scenario - 1; scenarios that were not run or were
    // refused keep an empty list.
    std::vector<std::vector<double>> margins(kScenarioCount);
    for (const ScenarioRun& run : runs)
        margins[static_cast<std::size_t>(run.scenario - 1)] = run.risk.GrossMargins();
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const RiskAttitude& attitude : kRiskAttitudes) {
        const std::optional<int> best =
            PreferredScenario(margins, attitude.relativeAversion, options.netWorth);
        // An attitude for which PreferredScenario returns no scenario is left out of the list.
        if (best)
            list.push_back({{"Attitude", attitude.name},
                            {"RelativeAversion", attitude.relativeAversion},
                            {"Scenario", *best}});
    }
    return list;
}

nlohmann::ordered_json ScenarioJson(const ScenarioRun& run, const ScenarioSummaries& summaries,
                                    const RunOptions& options) {
    nlohmann::ordered_json j;
    j["Scenario"] = run.scenario;
    j["Description"] = run.description;
    nlohmann::ordered_json fields = nlohmann::ordered_json::array();
    for (std::size_t p = 0; p < run.fields.size(); ++p) {
        const FieldResult& r = run.results.fields[p];
        fields.push_back({{"FieldID", run.fields[p].FieldID},
                          {"CM", r.CM},
                          {"CMSD", r.CMSD},
                          {"GM", r.GM},
                          {"GMSD", r.GMSD}});
    }
    j["Fields"] = fields;
    j["CMMean"] = run.CMMean;
    j["CMStd"] = run.CMStd;
    j["GMMean"] = run.GMMean;
    j["GMStd"] = run.GMStd;
    const auto& item = summaries.ScenarioSummary[static_cast<std::size_t>(run.scenario)];
    // Slot 0 of the summary array is skipped, so the JSON list starts at item 1.
    j["ScenarioSummary"] = std::vector<double>(item.begin() + 1, item.end());
    nlohmann::ordered_json grid;
    for (int row = RunResults::kFirstGridRow; row <= RunResults::kLastGridRow; ++row)
        grid[std::to_string(row)] = run.results.GridRow(row).value_or("");
    j["Grid"] = grid;
    j["CorrelationAdjustment"] = {{"Yield", run.results.correlationAdjustment.Yield},
                                  {"Price", run.results.correlationAdjustment.Price}};
    j["Drivers"] = DriversJson(run);
    j["CertaintyEquivalents"] = CertaintyEquivalentsJson(run, options);
    j["Chances"] = run.chances;
    j["CM"] = run.CM;
    j["GM"] = run.GM;
    if (options.time)
        j["Time"] = run.results.time;
    return j;
}

int Run(const RunOptions& options) {
    FarmState state;
    OpenScenarioFile(options.file, state, BuiltInCropUnits());
    const int riskAreaIndex = state.values.riskAreaIndex[0];

    SteadyClock clock;
    TRandom random;
    TRunContext context(clock, random);
    // Only the reference tables a run reads: the large insurance rate tables the data module
    // also loads take most of a process's time and play no part in a run.
    context.LoadReferenceTables(TablesInUse().Source());
    const TRiskSimulation& mainEngine = context.MainEngine();
    const ScenarioSummaries& summaries = context.Summaries();

    RunInputs inputs;
    inputs.iterations = options.iterations;
    inputs.riskArea = riskAreaIndex >= 0 ? riskAreaIndex + 1 : 0;
    // Without --targets the first two targets keep RunInputs' own values; the third is always kept
    // here and may be replaced by --chance below.
    if (options.targets.size() == 2)
        inputs.targets = {options.targets[0], options.targets[1], inputs.targets[2]};
    if (options.chance)
        inputs.targets[2] = *options.chance;
    // Every run is seeded alike, so the reported seed repeats the whole command's output.
    inputs.seed = options.seed.value_or(clock.TickCount());
    inputs.keepFieldSamples = options.json; // only the JSON names the drivers

    std::vector<int> scenarios;
    // --all takes every scenario with at least one record; otherwise the single --scenario, 1 by
    // default, is run even when it is blank.
    if (options.all) {
        for (int s = 1; s <= kScenarioCount; ++s)
            if (!ScenarioIsBlank(state.store, s))
                scenarios.push_back(s);
    } else {
        scenarios.push_back(options.scenario);
    }

    std::vector<ScenarioRun> runs;
    bool refused = false;
    for (const int s : scenarios) {
        ScenarioRun run;
        run.scenario = s;
        // Descriptions are indexed from 0, while the engine and summary arrays below are indexed
        // by the scenario number itself.
        run.description = state.values.descriptions[static_cast<std::size_t>(s - 1)];
        run.fields = FieldsInUse(state.store, s);
        inputs.scenario = s;
        inputs.fields = run.fields;
        RunOutcome outcome = context.Run(inputs);
        if (outcome.Refused()) {
            const RunRefusal& r = *outcome.refusal;
            run.warning = r.Warning("Field # " + std::to_string(r.field + 1));
            std::cerr << "Warning: scenario " << s << ": " << *run.warning << "\n";
            refused = true;
            // A refused scenario is not kept in runs, so it is missing from the text, the grid,
            // the JSON and the charts, and the command ends with code 1.
            continue;
        }
        run.results = std::move(outcome.results);
        run.CMMean = mainEngine.CMMean[s];
        run.CMStd = mainEngine.CMStd[s];
        run.GMMean = mainEngine.GMMean[s];
        run.GMStd = mainEngine.GMStd[s];
        // Each curve skips slot 0 of the engine's array.
        run.CM.assign(mainEngine.CM[s].begin() + 1, mainEngine.CM[s].end());
        run.GM.assign(mainEngine.GM[s].begin() + 1, mainEngine.GM[s].end());
        run.risk = summaries.Risk[static_cast<std::size_t>(s)];
        // PlainChances reads the whole gross margin array, slot 0 included, and gives the two
        // chance lines printed under the summary.
        run.chances = PlainChances(mainEngine.GM[s]);
        runs.push_back(std::move(run));
    }

    std::vector<std::string> chartFiles;
    // Charts are drawn only for the scenarios that ran; if writing them fails, the command ends
    // with code 1 before anything reaches standard output.
    if (options.charts) {
        std::vector<int> drawn;
        for (const ScenarioRun& run : runs)
            drawn.push_back(run.scenario);
        try {
            chartFiles = WriteChartFiles(
                *options.charts,
                {&mainEngine.CM, &mainEngine.GM, &mainEngine.GMMean, &mainEngine.GMStd}, drawn);
        } catch (const std::exception& e) {
            std::cerr << "tillwise-cli: " << TerminalText(e.what()) << "\n";
            return 1;
        }
    }

    if (options.json) {
        nlohmann::ordered_json j;
        j["Iterations"] = options.iterations;
        // The seed is written whether --seed gave it or the clock did.
        j["Seed"] = *inputs.seed;
        j["DataEdition"] = TablesInUse().Edition(BuiltInTablesEdition());
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const ScenarioRun& run : runs)
            list.push_back(ScenarioJson(run, summaries, options));
        j["Scenarios"] = list;
        j["NetWorth"] = options.netWorth;
        j["PreferredPlans"] = PreferredPlansJson(runs, options);
        if (options.charts)
            j["Charts"] = chartFiles;
        std::cout << j.dump(2) << "\n";
    } else {
        std::cout << "Iterations: " << options.iterations << ", seed: " << *inputs.seed << "\n\n";
        BuiltInLists lists;
        for (const ScenarioRun& run : runs)
            PrintScenario(run, summaries, options, lists, std::cout);
        // The grid is printed only when at least one scenario ran.
        if (!runs.empty())
            PrintGrid(runs, inputs.targets, std::cout);
        if (!chartFiles.empty()) {
            std::cout << "\nCharts:\n";
            for (const std::string& f : chartFiles)
                std::cout << "  " << f << "\n";
        }
    }
    WriteTableProblems(std::cerr);
    // Any refused scenario makes the exit code 1, even though the other scenarios' results were
    // printed.
    return refused ? 1 : 0;
}

} // namespace

std::vector<RunField> FieldsInUse(TTable& store, int scenario) {
    std::vector<RunField> fields;
    // Positions are read in order from 1, and the first missing one ends the list, so a field
    // after a gap is not run.
    for (int position = 1; position <= kFieldsPerScenario; ++position) {
        if (!store.Locate({"ScenarioID", "FieldID"}, {scenario, position}))
            break;
        fields.push_back(RunFieldFromRecord(store));
    }
    return fields;
}

bool ScenarioIsBlank(TTable& store, int scenario) {
    // A scenario is blank when no record carries its ScenarioID.
    return !store.Locate("ScenarioID", scenario);
}

void AddRunCommand(CLI::App& app) {
    auto options = std::make_shared<RunOptions>();
    CLI::App* run = app.add_subcommand("run", "Simulate scenarios of a scenario file");
    run->add_option("file", options->file, "Scenario file (.crs)")->required();
    auto* scenario = run->add_option("--scenario", options->scenario, "Scenario to run (1..8)")
                         ->check(CLI::Range(1, kScenarioCount));
    // excludes makes CLI11 refuse a command line that gives both --all and --scenario.
    run->add_flag("--all", options->all, "Run every non-blank scenario")->excludes(scenario);
    run->add_option("--iterations", options->iterations, "1000, 5000 or 10000")
        ->transform(IterationCount());
    run->add_option("--seed", options->seed, "Seed of the random generator (default: the clock)")
        ->check(Seed());
    // Two values, not one split at commas: a target may carry thousands separators ("20,000").
    run->add_option("--targets", options->targets,
                    "Two gross margin targets, as typed into the comparison grid")
        ->expected(2)
        ->check(MoneyTarget());
    // check rather than transform: the chance text is kept as typed and becomes the third grid
    // target.
    run->add_option("--chance", options->chance, "Chance in percent for the gross margin level row")
        ->check(ChancePercent());
    run->add_flag("--json", options->json, "JSON with both quantile curves");
    run->add_option("--net-worth", options->netWorth,
                    "Net worth in dollars the certainty equivalents take risk aversion relative "
                    "to (default 1,000,000)")
        ->transform(NetWorth());
    run->add_flag("--time", options->time, "Print each run's own time");
    // The folder's check also accepts a new folder inside an existing one; WriteChartFiles
    // receives the text as given.
    run->add_option("--charts", options->charts,
                    "Folder for the charts of the run as PNG pictures and one PDF (made when its "
                    "parent folder exists)")
        ->check(ChartFolder());
    // A non-zero code from Run is thrown as CLI::RuntimeError, which carries it out as the exit
    // code.
    run->callback([options] {
        const int code = Run(*options);
        if (code != 0)
            throw CLI::RuntimeError(code);
    });
}

} // namespace tillwise::cli
