// `tillwise-cli report`, run as a user runs it: a PDF of each kind, the refusals, and a PDF that
// cannot be written.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "CliProcess.h"
#include "app/core/FarmState.h"
#include "app/core/RiskData.h"
#include "testsupport/BenchFarm.h"

namespace tillwise {
namespace {

namespace fs = std::filesystem;

// PDF pages as our PDF writer writes them: one page object each.
int PdfPages(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.rfind("%PDF", 0) != 0)
        return -1;
    int pages = 0;
    for (std::size_t at = bytes.find("/Type /Page"); at != std::string::npos;
         at = bytes.find("/Type /Page", at + 1))
        pages += bytes.compare(at, 12, "/Type /Pages") != 0;
    return pages;
}

class ReportCommand : public testing::TempFolderTest {
protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        // Scenario 1: the 32-field farm; scenario 3: its first 9 fields; scenario 2 blank.
        testing::AppendBenchFarm(state.store, 1, 32);
        testing::AppendBenchFarm(state.store, 3, 9);
        state.values.riskAreaIndex.fill(testing::kBenchRiskArea - 1);
        TRiskData file;
        file.FileName = dir / "farm.crs";
        file.Save(state);
        farm = "'" + file.FileName.string() + "'";
    }
    FarmState state;
    std::string farm;
};

#ifdef TILLWISE_CLI_HAS_CHARTS

TEST_F(ReportCommand, EachKindWritesItsPages) {
    // As in a batch job without a desktop session: nothing on the error stream when all is well.
    ::unsetenv("XDG_RUNTIME_DIR");
    struct Case {
        const char* args;
        int pages;
    };
    for (const Case& c : {Case{"--kind input", 4},                 // 32 fields, eight a page
                          Case{"--kind input --scenario 3", 2},    // nine fields
                          Case{"--kind scenario --scenario 3", 2}, // the summary, then the drivers
                          Case{"--kind summary", 1}, Case{"--kind comparison", 2}}) {
        SCOPED_TRACE(c.args);
        const fs::path out = dir / "report.pdf";
        fs::remove(out);
        const testing::CliResult r =
            testing::RunCli("report " + farm + " " + c.args +
                            " --iterations 1000 --seed 5 --out '" + out.string() + "'");
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(PdfPages(out), c.pages);
    }
}

TEST_F(ReportCommand, APdfThatCannotBeWrittenSaysSoAndAScenarioThatCannotRunPrintsEmptyCells) {
    // The target is a folder: nothing can be written there.
    const testing::CliResult toFolder = testing::RunCli(
        "report " + farm + " --kind summary --iterations 1000 --out '" + dir.string() + "'");
    EXPECT_EQ(toFolder.exitCode, 1);
    EXPECT_NE(toFolder.err.find("could not be written"), std::string::npos) << toFolder.err;
    // A scenario that cannot run: the warning, exit 1, and the old report is replaced only by a
    // complete new one (its empty cells, never another scenario's numbers).
    const fs::path out = dir / "old.pdf";
    std::ofstream(out) << "old report";
    const testing::CliResult blank = testing::RunCli(
        "report " + farm + " --kind scenario --scenario 2 --out '" + out.string() + "'");
    EXPECT_EQ(blank.exitCode, 1);
    EXPECT_NE(blank.err.find("Select at least 2 crops"), std::string::npos) << blank.err;
    EXPECT_EQ(PdfPages(out), 1);
}

#else

TEST_F(ReportCommand, ABuildWithoutQtSaysItWritesNoReports) {
    const testing::CliResult r = testing::RunCli("report " + farm + " --kind summary --out x.pdf");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("writes no reports"), std::string::npos) << r.err;
}

#endif

TEST_F(ReportCommand, AWrongKindOrMissingOutputIsAUsageError) {
    for (const std::string args : {"--kind pie --out x.pdf", "--kind summary"}) {
        const testing::CliResult r = testing::RunCli("report " + farm + " " + args);
        EXPECT_EQ(r.exitCode, 2) << args;
    }
}

} // namespace
} // namespace tillwise
