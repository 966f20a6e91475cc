// `tillwise-cli tables import`, `tables status` and `tables reset`, run as a user runs them, with
// the user's data folder in a folder of the test's own.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "CliProcess.h"
#include "TablesCommand.h"
#include "app/core/InstalledTables.h"
#include "app/core/ReferenceTableImport.h"
#include "data/DataPacket.h"
#include "data/RiskTables.h"
#include "data/refdata/EmbeddedTables.h"

namespace tillwise {
namespace {

namespace fs = std::filesystem;
using testing::RunCli;

// TILLWISE_DATA_HOME is pointed at `data` inside the test folder; `new` is the folder the tests
// write CSV files into for import.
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
        // Binary mode writes the CSV bytes unchanged, with \n line ends on every platform.
        std::ofstream(dir / "new" / file, std::ios::binary) << text;
    }
    // The status line of one table.
    std::string StatusOf(const std::string& table) {
        // Looks for a line with two spaces, the table name and a space, then returns what follows
        // the padding spaces up to the line end; for example "  cdsTRWRA   built-in" gives
        // "built-in".
        const auto status = RunCli("tables status");
        EXPECT_EQ(status.exitCode, 0) << status.All();
        const auto at = status.out.find("  " + table + " ");
        // A message is returned instead of a failure, so the caller's EXPECT_EQ prints the whole
        // status output.
        if (at == std::string::npos)
            return "no line for " + table + " in: " + status.out;
        const auto begin = status.out.find_first_not_of(' ', at + 2 + table.size());
        // On a last line without a newline, find returns npos and substr takes the rest of the
        // output.
        return status.out.substr(begin, status.out.find('\n', at) - begin);
    }
};

// Only cdsCIPrice is imported; every other table must still report "built-in".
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
    // The second import holds only cdsTRWRA, and cdsCIPrice stays at its earlier edition, so an
    // import replaces only the tables it contains.
    fs::remove(dir / "new" / "cdsCIPrice.csv");
    const auto second = RunCli("tables import " + Path("new"));
    ASSERT_EQ(second.exitCode, 0) << second.All();
    // The rate table in use has rates for many more locations than the one imported: no warning
    // is due for that, only for the other way round.
    EXPECT_EQ(second.err, "");
    EXPECT_EQ(StatusOf("cdsTRWRA"), "imported, edition \"" + TodayText() + "\" of " + TodayText());
    EXPECT_EQ(StatusOf("cdsCIPrice"), "imported, edition \"2027 prices\" of " + TodayText());

    // Reset removes every imported table at once, and a second reset reports that there is nothing
    // to remove.
    const auto reset = RunCli("tables reset");
    EXPECT_EQ(reset.exitCode, 0) << reset.All();
    EXPECT_NE(reset.out.find("Removed the imported tables"), std::string::npos) << reset.out;
    EXPECT_EQ(StatusOf("cdsCIPrice"), "built-in");
    EXPECT_EQ(StatusOf("cdsTRWRA"), "built-in");
    EXPECT_NE(RunCli("tables reset").out.find("No tables were imported"), std::string::npos);
}

// After one good import, a second import with one bad value in cdsCIPrice installs neither of its
// files, including the good cdsTRWRA, so the first edition stays in use.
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
    // Exit code 2 marks a bad command line argument; exit code 1 marks refused data, as in the
    // folder check below.
    EXPECT_EQ(empty.exitCode, 2);
    EXPECT_NE(empty.err.find("--edition"), std::string::npos) << empty.err;
    EXPECT_NE(empty.err.find("the edition name is empty"), std::string::npos) << empty.err;

    const auto none = RunCli("tables import " + Path("missing"));
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_NE(none.err.find("there is no such folder"), std::string::npos) << none.err;
    EXPECT_EQ(StatusOf("cdsTRWRA"), "built-in");
}

// What `tables export` writes, the import reads back as exactly the built-in tables: every
// value, every null, every text, every number to its last bit.
TEST_F(TablesImport, ReadsBackEveryExportedTableExactly) {
    // Export runs in this process, and ReadReferenceTables is given BuiltInTablePacket, the same
    // packet source the built-in tables load from.
    cli::ExportBuiltInTables(dir / "all");
    const ReferenceImport read = ReadReferenceTables(dir / "all", BuiltInTablePacket);
    ASSERT_EQ(read.tables.size(), kBuiltInTables.size());
    for (const ImportedTable& imported : read.tables) {
        SCOPED_TRACE(imported.name);
        TTable builtIn{imported.name};
        DefineBuiltInTable(builtIn, imported.name);
        ReadDataPacket(builtIn, BuiltInTablePacket(imported.name));
        const TTable& t = *imported.table;
        ASSERT_EQ(t.StoredRowCount(), builtIn.StoredRowCount());
        int differences = 0;
        for (int i = 0; i < t.StoredRowCount(); ++i) {
            // Row i of the import is compared with the built-in table's i-th row in Order(), so
            // the export must write rows in that order.
            const int row = builtIn.Order()[static_cast<std::size_t>(i)];
            for (int f = 0; f < t.FieldCount(); ++f)
                if (t.ValueAt(i, f) != builtIn.ValueAt(row, f) && differences++ < 3)
                    ADD_FAILURE() << "row " << i << ", field " << t.Def(f).name;
        }
        EXPECT_EQ(differences, 0);
    }
}

// Export, change the spring insurance prices, import, run: the run reads the changed prices and
// names their edition; after a reset the same run gives what it gave before the import.
TEST_F(TablesImport, RunsReadTheImportedTablesAndNameTheirEdition) {
    // A fixed scenario and seed make the run repeatable, so its JSON can be compared whole.
    const std::string run = std::string("run '") + TILLWISE_EXAMPLES +
                            "/brown-grain-farm.crs' --scenario 3 --seed 11 --json";
    const auto before = RunCli(run);
    ASSERT_EQ(before.exitCode, 0) << before.All();
    const auto builtIn = nlohmann::json::parse(before.out);
    EXPECT_EQ(builtIn["DataEdition"], BuiltInTablesEdition());

    ASSERT_EQ(RunCli("tables export " + Path("all")).exitCode, 0);
    std::ifstream in(dir / "all" / "cdsCIPrice.csv");
    std::string prices, line;
    std::getline(in, line);
    prices = line + "\n";
    // Keeps the header line and doubles the last column of each row, SpringPrice; std::to_string
    // prints six decimals, so 1.3 is written as 2.600000.
    while (std::getline(in, line)) {
        const auto comma = line.rfind(',');
        prices += line.substr(0, comma + 1) +
                  std::to_string(2 * std::stod(line.substr(comma + 1))) + "\n";
    }
    Write("cdsCIPrice.csv", prices);
    const auto imported = RunCli("tables import " + Path("new") + " --edition 'spring 2027'");
    ASSERT_EQ(imported.exitCode, 0) << imported.All();

    const auto after = RunCli(run);
    ASSERT_EQ(after.exitCode, 0) << after.All();
    EXPECT_EQ(after.err, "");
    const auto changed = nlohmann::json::parse(after.out);
    // An imported edition is named first and the built-in edition after it, joined by " + ".
    EXPECT_EQ(changed["DataEdition"], "spring 2027 + " + BuiltInTablesEdition());
    // Doubled spring prices raise what the endorsed insurance pays, so the margin rises.
    EXPECT_GT(changed["Scenarios"][0]["GMMean"].get<double>(),
              builtIn["Scenarios"][0]["GMMean"].get<double>());

    ASSERT_EQ(RunCli("tables reset").exitCode, 0);
    const auto reset = RunCli(run);
    ASSERT_EQ(reset.exitCode, 0) << reset.All();
    // After a reset the whole JSON output equals the run before the import.
    EXPECT_EQ(nlohmann::json::parse(reset.out), builtIn);
}

// Damaged imported tables never stop a run: it warns and reads the built-in tables.
TEST_F(TablesImport, ADamagedImportWarnsAndRunsOnTheBuiltInTables) {
    const std::string run = std::string("run '") + TILLWISE_EXAMPLES +
                            "/brown-grain-farm.crs' --scenario 3 --seed 11 --json";
    const auto before = RunCli(run);
    Write("cdsCIPrice.csv", "CropCode,FloorPrice,SpringPrice\n1,,9.5\n");
    ASSERT_EQ(RunCli("tables import " + Path("new")).exitCode, 0);
    // The installed cdsCIPrice.packet is cut to 5 bytes in every edition folder, so it can no
    // longer be read.
    for (const auto& e : fs::directory_iterator(dir / "data" / "reference-tables"))
        if (e.is_directory())
            fs::resize_file(e.path() / "cdsCIPrice.packet", 5);

    const auto after = RunCli(run);
    EXPECT_EQ(after.exitCode, 0) << after.All();
    EXPECT_NE(after.err.find("warning: The imported reference tables in"), std::string::npos)
        << after.err;
    EXPECT_NE(after.err.find("are damaged"), std::string::npos) << after.err;
    // The run gives the same output as before the import, so it has fallen back to the built-in
    // tables entirely.
    EXPECT_EQ(nlohmann::json::parse(after.out), nlohmann::json::parse(before.out));
    // Status also reports the damage, on stderr.
    EXPECT_NE(RunCli("tables status").err.find("are damaged"), std::string::npos);
}

} // namespace
} // namespace tillwise
