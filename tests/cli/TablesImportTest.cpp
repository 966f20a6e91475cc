// `tillwise-cli tables import`, `tables status` and `tables reset`, run as a user runs them, with
// the user's data folder in a folder of the test's own.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "CliProcess.h"
#include "app/core/InstalledTables.h"

namespace tillwise {
namespace {

namespace fs = std::filesystem;
using testing::RunCli;

class TablesImport : public testing::TempFolderTest {
protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        ::setenv("TILLWISE_DATA_HOME", (dir / "data").c_str(), 1);
        fs::create_directories(dir / "new");
    }
    void TearDown() override {
        ::unsetenv("TILLWISE_DATA_HOME");
        TempFolderTest::TearDown();
    }
    void Write(const std::string& file, const std::string& text) {
        std::ofstream(dir / "new" / file, std::ios::binary) << text;
    }
    // The status line of one table.
    std::string StatusOf(const std::string& table) {
        const auto status = RunCli("tables status");
        EXPECT_EQ(status.exitCode, 0) << status.All();
        const auto at = status.out.find("  " + table + " ");
        if (at == std::string::npos)
            return "no line for " + table + " in: " + status.out;
        const auto begin = status.out.find_first_not_of(' ', at + 2 + table.size());
        return status.out.substr(begin, status.out.find('\n', at) - begin);
    }
};

TEST_F(TablesImport, ImportsASubsetShowsItsEditionAndResets) {
    Write("cdsCIPrice.csv", "CropCode,FloorPrice,SpringPrice\n1,,9.5\n2,3,4.25\n");
    const auto imported = RunCli("tables import " + Path("new") + " --edition '2027 prices'");
    ASSERT_EQ(imported.exitCode, 0) << imported.All();
    EXPECT_NE(imported.out.find("Imported cdsCIPrice as edition \"2027 prices\""),
              std::string::npos)
        << imported.out;
    EXPECT_EQ(StatusOf("cdsCIPrice"), "imported, edition \"2027 prices\" of " + TodayText());
    EXPECT_EQ(StatusOf("cdsCIRates"), "built-in");

    // Without a name the edition is named after the day of the import.
    Write("cdsTRWRA.csv", "TRW,RiskArea\n401001,4\n");
    fs::remove(dir / "new" / "cdsCIPrice.csv");
    const auto second = RunCli("tables import " + Path("new"));
    ASSERT_EQ(second.exitCode, 0) << second.All();
    // The rate table in use has rates for many more locations than the one imported: no warning
    // is due for that, only for the other way round.
    EXPECT_EQ(second.err, "");
    EXPECT_EQ(StatusOf("cdsTRWRA"), "imported, edition \"" + TodayText() + "\" of " + TodayText());
    EXPECT_EQ(StatusOf("cdsCIPrice"), "imported, edition \"2027 prices\" of " + TodayText());

    const auto reset = RunCli("tables reset");
    EXPECT_EQ(reset.exitCode, 0) << reset.All();
    EXPECT_NE(reset.out.find("Removed the imported tables"), std::string::npos) << reset.out;
    EXPECT_EQ(StatusOf("cdsCIPrice"), "built-in");
    EXPECT_EQ(StatusOf("cdsTRWRA"), "built-in");
    EXPECT_NE(RunCli("tables reset").out.find("No tables were imported"), std::string::npos);
}

TEST_F(TablesImport, ARefusedFileInstallsNothingAndNamesItsLine) {
    Write("cdsCIPrice.csv", "CropCode,FloorPrice,SpringPrice\n1,,9.5\n");
    ASSERT_EQ(RunCli("tables import " + Path("new") + " --edition first").exitCode, 0);

    Write("cdsCIPrice.csv", "CropCode,FloorPrice,SpringPrice\n1,,9.5\n2,,four\n");
    Write("cdsTRWRA.csv", "TRW,RiskArea\n401001,4\n");
    const auto refused = RunCli("tables import " + Path("new") + " --edition second");
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("cdsCIPrice.csv, line 3, field SpringPrice: \"four\" is no number"),
              std::string::npos)
        << refused.err;
    EXPECT_NE(refused.err.find("Nothing was imported."), std::string::npos) << refused.err;
    EXPECT_EQ(StatusOf("cdsCIPrice"), "imported, edition \"first\" of " + TodayText());
    EXPECT_EQ(StatusOf("cdsTRWRA"), "built-in");
}

TEST_F(TablesImport, RefusesABadEditionNameAndAFolderWithoutTables) {
    Write("cdsTRWRA.csv", "TRW,RiskArea\n401001,4\n");
    const auto empty = RunCli("tables import " + Path("new") + " --edition ''");
    EXPECT_EQ(empty.exitCode, 2);
    EXPECT_NE(empty.err.find("--edition"), std::string::npos) << empty.err;
    EXPECT_NE(empty.err.find("the edition name is empty"), std::string::npos) << empty.err;

    const auto none = RunCli("tables import " + Path("missing"));
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_NE(none.err.find("there is no such folder"), std::string::npos) << none.err;
    EXPECT_EQ(StatusOf("cdsTRWRA"), "built-in");
}

} // namespace
} // namespace tillwise
