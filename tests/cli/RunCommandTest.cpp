// `tillwise-cli run`, run as a user runs it, checked against the run driver called directly.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "CliProcess.h"
#include "app/core/FarmState.h"
#include "app/core/RiskData.h"
#include "data/DataPacket.h"
#include "data/NumberFormat.h"
#include "data/RiskTables.h"
#include "data/refdata/EmbeddedTables.h"
#include "engine/CertaintyEquivalent.h"
#include "engine/Clock.h"
#include "engine/PlainChances.h"
#include "engine/RiskSimulation.h"
#include "engine/RunContext.h"
#include "engine/RunDriver.h"
#include "testsupport/BenchFarm.h"
#include "testsupport/ManualClock.h"

namespace tillwise {
namespace {

namespace fs = std::filesystem;

using testing::CliResult;

// Fixture whose SetUp puts two scenarios in the store. Save writes the store as it stands at that
// moment to a file in the test's folder and returns its shell-quoted path, so any edit or delete a
// test makes must come before Save to reach the command line.
class RunCommand : public testing::TempFolderTest {
protected:
    void SetUp() override {
        // The base SetUp must run first: it sets `dir` and creates the folder that every later
        // Save writes into.
        TempFolderTest::SetUp();
        // Scenario 1: the 32-field farm; scenario 2: its first 6 fields.
        testing::AppendBenchFarm(state.store, 1, 32);
        // Scenario 3 stays blank unless a test appends it, which is why the side-by-side run
        // expects no third column.
        testing::AppendBenchFarm(state.store, 2, 6);
        // The file stores one less than kBenchRiskArea, while ScenarioOneInputs passes
        // kBenchRiskArea itself to the direct run; the exact JSON comparisons expect both runs to
        // use the same area.
        state.values.riskAreaIndex.fill(testing::kBenchRiskArea - 1);
    }
    // Quoting the path with single quotes keeps spaces in the temporary folder's name from
    // splitting the shell command.
    std::string Save(const char* name) {
        TRiskData file;
        file.FileName = dir / name;
        file.Save(state);
        return "'" + file.FileName.string() + "'";
    }
    CliResult Cli(const std::string& args) { return testing::RunCli(args); }

    // Scenario 1's 32 fields as the command line reads them from the store, for the same run in
    // this process.
    RunInputs ScenarioOneInputs(int iterations, std::uint64_t seed) {
        RunInputs inputs;
        for (int p = 1; p <= 32; ++p) {
            EXPECT_TRUE(state.store.Locate({"ScenarioID", "FieldID"}, {1, p}));
            inputs.fields.push_back(RunFieldFromRecord(state.store));
        }
        inputs.riskArea = testing::kBenchRiskArea;
        inputs.iterations = iterations;
        inputs.seed = seed;
        return inputs;
    }

    // Removes field `fieldId` of `scenario` from the store.
    void DeleteField(int scenario, int fieldId) {
        // ASSERT stops the test here if the field is missing, so Delete never removes whichever
        // record happens to be current.
        ASSERT_TRUE(state.store.Locate({"ScenarioID", "FieldID"}, {scenario, fieldId}));
        state.store.Delete();
    }

    FarmState state;
};

// Every comparison in this test uses exact double equality, so the command line and the direct run
// must take the same random sequence from seed 42 and the same inputs.
TEST_F(RunCommand, JsonMatchesTheRunDriverCalledDirectly) {
    const std::string file = Save("farm.crs");
    const CliResult r = Cli("run " + file + " --seed 42 --iterations 5000 --json");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["Iterations"], 5000);
    EXPECT_EQ(j["Seed"], 42);
    ASSERT_EQ(j["Scenarios"].size(), 1u);
    const auto& s = j["Scenarios"][0];
    EXPECT_EQ(s["Scenario"], 1);

    // The same run in this process, from the records of the same store.
    ManualClock clock;
    TRandom random;
    TRunContext context(clock, random);
    context.LoadReferenceTables(BuiltInTablePacket);
    // These are references into the context, taken before Run and read after it, so they see the
    // results Run leaves behind.
    const TRiskSimulation& mainEngine = context.MainEngine();
    const ScenarioSummaries& summaries = context.Summaries();
    const RunOutcome direct = context.Run(ScenarioOneInputs(5000, 42));
    ASSERT_FALSE(direct.Refused());

    ASSERT_EQ(s["Fields"].size(), 32u);
    for (std::size_t p = 0; p < 32; ++p) {
        EXPECT_EQ(s["Fields"][p]["FieldID"], p + 1);
        EXPECT_EQ(s["Fields"][p]["CM"].get<double>(), direct.results.fields[p].CM);
        EXPECT_EQ(s["Fields"][p]["GMSD"].get<double>(), direct.results.fields[p].GMSD);
    }
    // The engine's arrays are read at index 1 for scenario 1, and iterations run from 1 to 1000.
    EXPECT_EQ(s["CMMean"].get<double>(), mainEngine.CMMean[1]);
    EXPECT_EQ(s["GMStd"].get<double>(), mainEngine.GMStd[1]);
    // JSON item k-1 holds summary item k, because the summaries are indexed from 1 and the JSON
    // list from 0.
    ASSERT_EQ(s["ScenarioSummary"].size(), 31u);
    for (std::size_t k = 1; k <= 31; ++k)
        EXPECT_EQ(s["ScenarioSummary"][k - 1].get<double>(), summaries.ScenarioSummary[1][k])
            << "item " << k;
    // Rows 3 to 12 are compared. A row that GridRow does not give must appear in the JSON as an
    // empty string.
    for (int row = 3; row <= 12; ++row)
        EXPECT_EQ(s["Grid"][std::to_string(row)], direct.results.GridRow(row).value_or(""));
    // The farm's price block is no correlation matrix: the run moved it.
    EXPECT_GT(direct.results.correlationAdjustment.Price, 0.0);
    EXPECT_EQ(s["CorrelationAdjustment"]["Yield"].get<double>(),
              direct.results.correlationAdjustment.Yield);
    EXPECT_EQ(s["CorrelationAdjustment"]["Price"].get<double>(),
              direct.results.correlationAdjustment.Price);
    // The JSON list holds 1000 margins although 5000 iterations ran. Its first entry must equal
    // GM[1][1], and entry 999 of the CM list must equal CM[1][1000].
    ASSERT_EQ(s["GM"].size(), 1000u);
    EXPECT_EQ(s["GM"][0].get<double>(), mainEngine.GM[1][1]);
    EXPECT_EQ(s["CM"][999].get<double>(), mainEngine.CM[1][1000]);
}

// The risk analysis of each scenario: its drivers and chances as the run kept them, its
// certainty equivalents at the net worth given, and the plan each attitude prefers.
TEST_F(RunCommand, JsonCarriesDriversCertaintyEquivalentsAndChances) {
    const std::string file = Save("farm.crs");
    // The net worth "250,000" has a thousands separator and must reach the JSON as 250000.
    const CliResult r =
        Cli("run " + file + " --all --seed 42 --iterations 1000 --net-worth 250,000 --json");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["NetWorth"], 250000.0);
    ASSERT_EQ(j["Scenarios"].size(), 2u);

    ManualClock clock;
    TRandom random;
    TRunContext context(clock, random);
    context.LoadReferenceTables(BuiltInTablePacket);
    const RunInputs inputs = ScenarioOneInputs(1000, 42);
    // Only scenario 1 is run directly; it is also the first entry of the --all output.
    ASSERT_FALSE(context.Run(inputs).Refused());
    const ScenarioRisk& risk = context.Summaries().Risk[1];

    const auto& s = j["Scenarios"][0];
    ASSERT_EQ(s["Drivers"].size(), 10u);
    for (std::size_t k = 0; k < 10; ++k) {
        const RiskDriver& d = risk.Drivers().ranked[k];
        const auto& row = s["Drivers"][k];
        // `d.field` indexes `inputs.fields` from 0, so the driver's FieldID is taken from the
        // inputs, not from the index itself.
        EXPECT_EQ(row["FieldID"], inputs.fields[std::size_t(d.field)].FieldID) << k;
        EXPECT_EQ(row["Crop"], inputs.fields[std::size_t(d.field)].Crop) << k;
        EXPECT_EQ(row["Variable"], d.input == DriverInput::Yield ? "yield" : "price") << k;
        EXPECT_EQ(row["RankCorrelation"].get<double>(), d.rankCorrelation) << k;
        EXPECT_EQ(row["Share"].get<double>(), d.share) << k;
    }

    const auto& ce = s["CertaintyEquivalents"];
    // The 17 entries run from relative aversion 0 to 4 in steps of 0.25, so entry 16 is 4.0; the
    // `steps` below pick entries 0, 4, 8 and 16 for 0, 1, 2 and 4.
    ASSERT_EQ(ce.size(), 17u);
    EXPECT_EQ(ce[0]["RelativeAversion"], 0.0);
    EXPECT_EQ(ce[16]["RelativeAversion"], 4.0);
    // At zero aversion the certainty equivalent equals the mean gross margin, compared within a
    // relative tolerance of 1e-9.
    EXPECT_NEAR(ce[0]["CertaintyEquivalent"].get<double>(), s["GMMean"].get<double>(),
                1e-9 * std::fabs(s["GMMean"].get<double>()));
    // The absolute aversion is the relative aversion divided by the net worth: 4 / 250000 =
    // 0.000016.
    EXPECT_EQ(ce[16]["CertaintyEquivalent"].get<double>(),
              CertaintyEquivalent(risk.GrossMargins(), 4.0 / 250000));
    EXPECT_LT(ce[16]["CertaintyEquivalent"].get<double>(),
              ce[0]["CertaintyEquivalent"].get<double>());
    // The chances must serialise exactly as nlohmann::json serialises the PlainChances result for
    // scenario 1's margins.
    const auto chances = PlainChances(context.MainEngine().GM[1]);
    EXPECT_EQ(s["Chances"], nlohmann::json(chances));

    // Each attitude prefers the scenario with the higher certainty equivalent at its aversion.
    ASSERT_EQ(j["PreferredPlans"].size(), 4u);
    const char* names[] = {"neutral", "slightly averse", "averse", "strongly averse"};
    const std::size_t steps[] = {0, 4, 8, 16}; // relative aversions 0, 1, 2 and 4
    for (std::size_t a = 0; a < 4; ++a) {
        const auto& plan = j["PreferredPlans"][a];
        EXPECT_EQ(plan["Attitude"], names[a]);
        const double first = ce[steps[a]]["CertaintyEquivalent"].get<double>();
        const double second =
            j["Scenarios"][1]["CertaintyEquivalents"][steps[a]]["CertaintyEquivalent"]
                .get<double>();
        EXPECT_EQ(plan["RelativeAversion"], ce[steps[a]]["RelativeAversion"]);
        // Only a strictly higher certainty equivalent picks scenario 2; a tie goes to scenario 1.
        EXPECT_EQ(plan["Scenario"], second > first ? 2 : 1) << names[a];
    }
}

TEST_F(RunCommand, AllRunsEveryNonBlankScenarioSideBySide) {
    const std::string file = Save("farm.crs");
    const CliResult r = Cli("run " + file + " --all --seed 3 --iterations 1000 --time");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("Iterations: 1000, seed: 3"), std::string::npos);
    // The grid's first row starts a line; the line before it names the scenario columns.
    const std::size_t grid = r.out.find("\nExpected Contribution Margin ");
    ASSERT_NE(grid, std::string::npos) << r.out;
    // `grid` points at the newline before the grid's first row, so searching back from grid-1
    // finds the start of the header line. With no earlier newline, npos+1 wraps to 0 and the
    // header starts the output.
    const std::size_t headerStart = r.out.rfind('\n', grid - 1) + 1;
    const std::string header = r.out.substr(headerStart, grid - headerStart);
    EXPECT_NE(header.find("Scenario 1"), std::string::npos) << header;
    EXPECT_NE(header.find("Scenario 2"), std::string::npos) << header;
    EXPECT_EQ(header.find("Scenario 3"), std::string::npos) << header;
    EXPECT_NE(r.out.find("Time: "), std::string::npos);
    // Each field is named by its crop and land use, not by their codes.
    EXPECT_NE(r.out.find("      1  barley_malt, Stubble "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("      3  canola_arg, Fallow "), std::string::npos) << r.out;

    // A fixed seed repeats the output; the time is the only thing that may differ.
    const CliResult again = Cli("run " + file + " --all --seed 3 --iterations 1000");
    EXPECT_EQ(again.out, Cli("run " + file + " --all --seed 3 --iterations 1000").out);
}

TEST_F(RunCommand, TheTextNamesAnAdjustmentOfTheCorrelationsOnlyWhenThereIsOne) {
    // Scenario 3: the farm's first three fields, three crops whose targets are valid.
    testing::AppendBenchFarm(state.store, 3, 3);
    const std::string file = Save("farm.crs");
    const char* kLine = "  Correlations adjusted to a valid matrix, largest change: yield ";
    const CliResult adjusted = Cli("run " + file + " --scenario 1 --seed 5 --iterations 1000");
    ASSERT_EQ(adjusted.exitCode, 0) << adjusted.err;
    const std::size_t at = adjusted.out.find(kLine);
    ASSERT_NE(at, std::string::npos) << adjusted.out;
    const auto json = nlohmann::json::parse(
        Cli("run " + file + " --scenario 1 --seed 5 --iterations 1000 --json").out);
    const auto& adjustment = json["Scenarios"][0]["CorrelationAdjustment"];
    // The expected line is rebuilt from the JSON values with %.4g, so 0.0123456 prints as 0.01235.
    // Comparing the same length checks that the line ends with the newline right after the price
    // value.
    char expected[128];
    std::snprintf(expected, sizeof expected, "%s%.4g, price %.4g\n", kLine,
                  adjustment["Yield"].get<double>(), adjustment["Price"].get<double>());
    EXPECT_EQ(adjusted.out.substr(at, std::strlen(expected)), expected);

    const CliResult valid = Cli("run " + file + " --scenario 3 --seed 5 --iterations 1000");
    ASSERT_EQ(valid.exitCode, 0) << valid.err;
    EXPECT_EQ(valid.out.find("Correlations adjusted"), std::string::npos) << valid.out;
    const auto validJson = nlohmann::json::parse(
        Cli("run " + file + " --scenario 3 --seed 5 --iterations 1000 --json").out);
    // With nothing adjusted, both entries must be exactly 0.0.
    EXPECT_EQ(validJson["Scenarios"][0]["CorrelationAdjustment"],
              nlohmann::json({{"Yield", 0.0}, {"Price", 0.0}}));
}

TEST_F(RunCommand, FieldsInUseEndAtTheFirstMissingPosition) {
    // Deleting field 3 leaves fields 4 to 6 unused, because the fields in use stop at the first
    // missing position.
    DeleteField(2, 3); // scenario 2 keeps fields 1, 2, 4, 5, 6
    const std::string file = Save("gap.crs");
    const CliResult r = Cli("run " + file + " --scenario 2 --seed 1 --iterations 1000 --json");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["Scenarios"][0]["Fields"].size(), 2u);
    // Index 30 is summary item 31; its expected value adds the acres of two fields only.
    EXPECT_EQ(j["Scenarios"][0]["ScenarioSummary"][30].get<double>(), 90.0 + 100.0); // acres
}

TEST_F(RunCommand, TargetsAndChanceFillTheChanceRows) {
    const std::string file = Save("farm.crs");
    const CliResult r =
        Cli("run " + file + " --seed 9 --iterations 1000 --json --targets 0 -5000 --chance 100");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto s = nlohmann::json::parse(r.out)["Scenarios"][0];
    EXPECT_EQ(s["Grid"]["10"], s["Grid"]["9"]);
    EXPECT_NE(s["Grid"]["11"], "");
    // The amount is formatted in whole dollars with thousands separators, in the same format the
    // grid uses.
    EXPECT_EQ(s["Grid"]["12"], FormatFloat("$#,##0", s["GM"][999].get<double>()));

    // A target with thousands separators reads as the same number without them.
    const CliResult grouped =
        Cli("run " + file + " --seed 9 --iterations 1000 --json --targets 20,000 20000");
    ASSERT_EQ(grouped.exitCode, 0) << grouped.err;
    const auto g = nlohmann::json::parse(grouped.out)["Scenarios"][0]["Grid"];
    EXPECT_NE(g["10"], "");
    EXPECT_EQ(g["10"], g["11"]);
}

TEST_F(RunCommand, ARefusedRunPrintsTheWarningAndFails) {
    ASSERT_TRUE(state.store.Locate({"ScenarioID", "FieldID"}, {2, 2}));
    // Edit, the Clear calls and then Post are needed in this order for the cleared values to stay
    // in the record that Save writes.
    state.store.Edit();
    state.store.FieldByName("Acres").Clear();
    state.store.FieldByName("YieldHigh").Clear();
    state.store.Post();
    const std::string file = Save("blank.crs");

    const CliResult blank = Cli("run " + file + " --scenario 2 --seed 1");
    EXPECT_NE(blank.exitCode, 0);
    // Both Acres and YieldHigh are blank, but the test only requires the message for the best
    // possible yield.
    EXPECT_NE(blank.err.find("Blank value: Best Possible Yield in Field # 2"), std::string::npos)
        << blank.err;

    // Scenario 5 has no fields, so the run is refused with the crop-count warning.
    const CliResult empty = Cli("run " + file + " --scenario 5");
    EXPECT_NE(empty.exitCode, 0);
    EXPECT_NE(empty.err.find("Select at least 2 crops"), std::string::npos) << empty.err;

    // --all still runs the good scenario and reports the refused one.
    const CliResult all = Cli("run " + file + " --all --seed 1 --iterations 1000 --json");
    // --all fails overall, yet its JSON still lists scenario 1, the one that could run.
    EXPECT_NE(all.exitCode, 0);
    EXPECT_EQ(nlohmann::json::parse(all.out)["Scenarios"].size(), 1u);

    EXPECT_NE(Cli("run '" + (dir / "missing.crs").string() + "'").exitCode, 0);
}

} // namespace
} // namespace tillwise

namespace tillwise {
namespace {

// Reads up to n bytes and shrinks the string to what was read. A short or missing file gives a
// shorter or empty string, so the comparison fails instead of matching padding zeros.
std::string FileStart(const fs::path& path, std::size_t n) {
    std::ifstream in(path, std::ios::binary);
    std::string s(n, '\0');
    in.read(s.data(), static_cast<std::streamsize>(n));
    s.resize(static_cast<std::size_t>(in.gcount()));
    return s;
}

TEST_F(RunCommand, ChartsAreWrittenAsPicturesAndOnePdf) {
    const std::string file = Save("farm.crs");
    // The charts folder does not exist yet; the command must create it inside the test's existing
    // folder.
    const fs::path charts = dir / "charts";
    const CliResult r =
        Cli("run " + file + " --all --seed 7 --iterations 1000 --charts '" + charts.string() + "'");
#ifdef TILLWISE_CLI_HAS_CHARTS
    ASSERT_EQ(r.exitCode, 0) << r.err;
    for (const char* name : {"scenario-1-margins.png", "scenario-2-margins.png",
                             "gross-margins.png", "risk-return.png"}) {
        // Each picture must begin with the eight-byte PNG file signature.
        EXPECT_EQ(FileStart(charts / name, 8), "\x89PNG\r\n\x1a\n") << name;
        EXPECT_NE(r.out.find(name), std::string::npos) << "the output names " << name;
    }
    // The single PDF only needs to begin with the PDF header.
    EXPECT_EQ(FileStart(charts / "charts.pdf", 5), "%PDF-");
#else
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("draws no charts"), std::string::npos) << r.err;
#endif
}

// Every mistake on the command line is refused before anything runs, with one exit code and a
// message that names the option and what it takes; nothing is written.
TEST_F(RunCommand, CommandLineMistakesNameTheOptionAndWhatItTakes) {
    const std::string file = Save("farm.crs");
    // A plain file where a folder is expected, used both as the charts target and as the parent of
    // one.
    std::ofstream(dir / "not-a-folder") << "x";
    const std::string blocker = (dir / "not-a-folder").string();
    struct Case {
        std::string args;
        std::string says;
    };
    const Case cases[] = {
        {"run " + file + " --iterations text",
         "--iterations: \"text\" is not an iteration count; it takes 1000, 5000 or 10000"},
        {"run " + file + " --iterations ''", "--iterations: \"\" is not an iteration count"},
        {"run " + file + " --iterations 2000", "--iterations: \"2000\" is not an iteration count"},
        {"run " + file + " --seed -1",
         "--seed: \"-1\" is not a seed; it takes a whole number from 0 to 18446744073709551615"},
        {"run " + file + " --seed 18446744073709551616", "--seed: \"18446744073709551616\" is not"},
        {"run " + file + " --seed 1.5", "--seed: \"1.5\" is not a seed"},
        {"run " + file + " --chance abc",
         "--chance: \"abc\" is not a chance; it takes a percentage from 0 to 100"},
        {"run " + file + " --chance 150", "--chance: \"150\" is not a chance"},
        {"run " + file + " --chance -5", "--chance: \"-5\" is not a chance"},
        {"run " + file + " --chance nan", "--chance: \"nan\" is not a chance"},
        {"run " + file + " --targets abc def",
         "--targets: \"abc\" is not a gross margin target; it takes an amount in dollars"},
        {"run " + file + " --targets 0 1-2", "--targets: \"1-2\" is not a gross margin target"},
        {"run " + file + " --charts /nonexistent/dir",
         "--charts: the folder \"/nonexistent\" does not exist; it takes an existing folder, or a "
         "new one inside an existing folder"},
        {"run " + file + " --charts '" + blocker + "/sub'",
         "--charts: the folder \"" + blocker + "\" does not exist"},
        {"run " + file + " --charts '" + blocker + "'", "is not a folder"},
        {"run " + file + " --net-worth abc",
         "--net-worth: \"abc\" is not a net worth; it takes a positive amount in dollars"},
        {"run " + file + " --net-worth 0", "--net-worth: \"0\" is not a net worth"},
        {"run " + file + " --net-worth -5", "--net-worth: \"-5\" is not a net worth"},
        {"run " + file + " --scenario 9", "--scenario"},
        {"run " + file + " --all --scenario 1", "--all"},
        {"frobnicate " + file, "tillwise-cli: unknown command \"frobnicate\"; the commands are "
                               "tables, info, convert, run"},
        {"", "tillwise-cli: no command given; the commands are tables, info, convert, run"},
    };
    // Each mistake must exit with code 2, put the expected text on stderr and print nothing on
    // stdout.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const CliResult r = Cli(c.args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    // Refused --charts options must not create any folder, whether at the missing path or under
    // the blocking file.
    EXPECT_FALSE(fs::exists("/nonexistent"));
    EXPECT_FALSE(fs::exists(dir / "not-a-folder" / "sub"));

    // What each option takes is accepted.
    const CliResult good = Cli("run " + file + " --iterations 1,000 --seed 18446744073709551615 " +
                               "--chance 0 --targets 20,000 -5000 --net-worth '$2,500,000' --json");
    EXPECT_EQ(good.exitCode, 0) << good.err;
    EXPECT_EQ(nlohmann::json::parse(good.out)["Iterations"], 1000);
    EXPECT_EQ(nlohmann::json::parse(good.out)["NetWorth"], 2500000.0);
}

} // namespace
} // namespace tillwise
