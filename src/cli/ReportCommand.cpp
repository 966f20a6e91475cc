/*
 * Registers the report subcommand, whose callback runs Report with the options CLI11 filled in.
 * Report opens the scenario file and loads the reference tables into a run context. It runs each
 * scenario the report kind needs, writes the fields' results back into the file's records, and
 * collects each run and its stamp in a ReportJob, which WriteReport turns into the PDF. The job
 * points at the engine's curves and the context's summaries, so it is usable only while Report's
 * locals live.
 */
#include "ReportCommand.h"

#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BuiltInLists.h"
#include "OptionChecks.h"
#include "ReportJob.h"
#include "RunCommand.h"
#include "ScenarioFileCommands.h"
#include "TablesCommand.h"
#include "TerminalText.h"
#include "data/refdata/EmbeddedTables.h"
#include "engine/CertaintyEquivalent.h"
#include "engine/Clock.h"
#include "engine/RiskSimulation.h"
#include "engine/RunContext.h"

namespace tillwise::cli {

namespace {

struct ReportOptions {
    std::string file;
    std::string kind;
    int scenario = 1;
    int iterations = 10000;
    std::optional<std::uint64_t> seed;
    std::string out;
    double netWorth = kDefaultNetWorth;
};

// The scenarios a report shows: the one asked for the input summary and the scenario print,
// every non-blank one for the comparisons.
std::vector<int> ScenariosToRun(const ReportOptions& options, TTable& store) {
    // The input summary and the scenario print need one run; the summary and comparison kinds run
    // every scenario from 1 to kScenarioCount that has any record.
    if (options.kind == "input" || options.kind == "scenario")
        return {options.scenario};
    std::vector<int> scenarios;
    for (int s = 1; s <= kScenarioCount; ++s)
        if (!ScenarioIsBlank(store, s))
            scenarios.push_back(s);
    return scenarios;
}

// The fields' results go into their records, as the program's columns show them after a run.
void WriteFieldResults(TTable& store, int scenario, const std::vector<RunField>& fields,
                       const std::vector<FieldResult>& results) {
    // fields and results are paired by position, so results must hold one entry per field. Locate
    // moves the store's cursor to the field's record, and Edit and Post write the four values that
    // the report then reads through job.state.
    for (std::size_t p = 0; p < fields.size(); ++p) {
        store.Locate({"ScenarioID", "FieldID"}, {scenario, fields[p].FieldID});
        store.Edit();
        store.FieldByName("CM").SetFloat(results[p].CM);
        store.FieldByName("CMSD").SetFloat(results[p].CMSD);
        store.FieldByName("GM").SetFloat(results[p].GM);
        store.FieldByName("GMSD").SetFloat(results[p].GMSD);
        store.Post();
    }
}

int Report(const ReportOptions& options) {
    FarmState state;
    OpenScenarioFile(options.file, state, BuiltInCropUnits());
    const int riskAreaIndex = state.values.riskAreaIndex[0];

    SteadyClock clock;
    TRandom random;
    TRunContext context(clock, random);
    context.LoadReferenceTables(TablesInUse().Source());
    const TRiskSimulation& engine = context.MainEngine();

    ReportJob job;
    job.kind = options.kind;
    job.scenario = options.scenario;
    job.out = options.out;
    job.state = &state;
    job.charts = {&engine.CM, &engine.GM, &engine.GMMean, &engine.GMStd};
    job.summaries = &context.Summaries();
    job.referenceEdition = TablesInUse().Edition(BuiltInTablesEdition());
    job.netWorth = options.netWorth;

    RunInputs inputs;
    inputs.iterations = options.iterations;
    // The file keeps a 0-based index that is negative when no area is set; the run takes 1-based
    // areas with 0 for none, so index 2 becomes area 3.
    inputs.riskArea = riskAreaIndex >= 0 ? riskAreaIndex + 1 : 0;
    // All scenarios share one seed: the clock's tick count unless --seed was given. It is recorded
    // in each run's stamp.
    inputs.seed = options.seed.value_or(clock.TickCount());
    bool refused = false;
    for (const int s : ScenariosToRun(options, state.store)) {
        inputs.scenario = s;
        inputs.fields = FieldsInUse(state.store, s);
        RunOutcome outcome = context.Run(inputs);
        // A refused scenario leaves its slot in job.runs empty and its records unchanged; the
        // report is still written, but the command ends with code 1.
        if (outcome.Refused()) {
            const RunRefusal& r = *outcome.refusal;
            std::cerr << "Warning: scenario " << s << ": "
                      << TerminalText(r.Warning("Field # " + std::to_string(r.field + 1))) << "\n";
            refused = true;
            continue;
        }
        WriteFieldResults(state.store, s, inputs.fields, outcome.results.fields);
        // Both arrays are indexed by the scenario number itself, so slot 0 is never filled.
        job.stamps[std::size_t(s)] = {inputs.iterations, *inputs.seed};
        job.runs[std::size_t(s)] = std::move(outcome.results);
    }
    try {
        WriteReport(job);
    } catch (const std::exception& e) {
        std::cerr << "tillwise-cli: " << TerminalText(e.what()) << "\n";
        return 1;
    }
    WriteTableProblems(std::cerr);
    return refused ? 1 : 0;
}

} // namespace

void AddReportCommand(CLI::App& app) {
    // The options live in a shared object because the callback runs after this function returns;
    // CLI11 writes into its fields while parsing.
    auto options = std::make_shared<ReportOptions>();
    CLI::App* report =
        app.add_subcommand("report", "Write a printed report of a scenario file as PDF");
    report->add_option("file", options->file, "Scenario file (.crs)")->required();
    report->add_option("--kind", options->kind, "input, scenario, summary or comparison")
        ->required()
        ->check(CLI::IsMember({"input", "scenario", "summary", "comparison"}));
    report
        ->add_option("--scenario", options->scenario,
                     "Scenario of the input summary and the scenario print (1..8)")
        ->check(CLI::Range(1, kScenarioCount));
    report->add_option("--iterations", options->iterations, "1000, 5000 or 10000")
        ->transform(IterationCount());
    report->add_option("--seed", options->seed, "Seed of the random generator (default: the clock)")
        ->check(Seed());
    report->add_option("--out", options->out, "The PDF file to write")->required();
    report
        ->add_option("--net-worth", options->netWorth,
                     "Net worth in dollars the comparison's certainty equivalents take risk "
                     "aversion relative to (default 1,000,000)")
        ->transform(NetWorth());
    // A non-zero code is thrown as CLI::RuntimeError, which carries it out of CLI11's parsing as
    // the exit code.
    report->callback([options] {
        const int code = Report(*options);
        if (code != 0)
            throw CLI::RuntimeError(code);
    });
}

} // namespace tillwise::cli
