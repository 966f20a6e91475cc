// `tillwise-cli tables export DIR` and its CSV writer.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "TablesCommand.h"
#include "data/Table.h"

namespace tillwise {
namespace {

namespace fs = std::filesystem;

// Lines come from getline, so line endings are dropped, and a file that cannot be opened gives an
// empty vector, which then fails the row count check.
std::vector<std::string> Lines(const fs::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

class TablesExport : public ::testing::Test {
protected:
    void SetUp() override {
        // The gtest random seed together with the fixture's address gives each fixture object its
        // own folder, and remove_all clears anything a previous run left there.
        dir = fs::temp_directory_path() /
              ("tillwise-export-" +
               std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
               std::to_string(reinterpret_cast<std::uintptr_t>(this)));
        fs::remove_all(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    int Run(const std::string& args) {
        // Output is thrown away and only the status from std::system is checked, which is 0 only
        // when the command succeeds.
        return std::system((std::string(TILLWISE_CLI) + " " + args + " > /dev/null 2>&1").c_str());
    }
    fs::path dir;
};

// Checks that exactly eight .csv files appear, and for each table its line count (header plus
// rows), the start of its header and the start of one data line.
TEST_F(TablesExport, WritesEveryBuiltInTableAsCsv) {
    ASSERT_EQ(Run("tables export " + (dir / "out").string()), 0);
    const fs::path out = dir / "out";
    struct Expect {
        const char* table;
        std::size_t rows;
        const char* header;
        const char* someLine;
    };
    const Expect expected[] = {
        {"cdsCrops", 40, "Code,CropName,Unit,RA1,",
         "12,fescue_seed,pounds,,,,,,,,,,,,,,,,,true,true,true,true,true,true"},
        {"cdsSFI", 3, "Code,Description", "3,Irrigated"},
        {"cdsCLevel", 4, "Code,Description", "4,80%"},
        {"cdsCIPrice", 40, "CropCode,FloorPrice,SpringPrice", "1,,1.3"},
        {"cdsPYMatrix", 1600, "Code1,Code2,Price,YieldA,YieldBD,YieldBI,YieldBID,YieldC,YieldD",
         "1,2,-0.4576,,,0.2,0.1,0.3,0.3"},
        {"cdsVCost", 316, "CropCode,SoilCode,SFI,V1,",
         "2,1,2,23.95,50.45,26,0,11.5,14.55,0,10.75,1.2,7.8,2.25,6.3,7.65,6,4.5,6.65"},
        {"cdsCIRates", 294800,
         "CropCode,TRW,NormalYield,Base50,Base60,Base70,Base80,SPE50,SPE60,SPE70,SPE80",
         "1032,401001,78.962856,"},
        {"cdsTRWRA", 3685, "TRW,RiskArea", "614070,18"},
    };
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(out))
        files += entry.path().extension() == ".csv";
    EXPECT_EQ(files, 8u);
    for (const Expect& e : expected) {
        const auto lines = Lines(out / (std::string(e.table) + ".csv"));
        ASSERT_EQ(lines.size(), e.rows + 1) << e.table;
        // rfind(x, 0) == 0 is a starts-with test, so only a prefix of each header or line has to
        // match.
        EXPECT_EQ(lines[0].rfind(e.header, 0), 0u) << e.table << ": " << lines[0];
        bool found = false;
        for (const auto& l : lines)
            found = found || l.rfind(e.someLine, 0) == 0;
        EXPECT_TRUE(found) << e.table << " lacks " << e.someLine;
    }
}

TEST_F(TablesExport, RefusesAMissingFolderArgumentAndAnUnwritableFolder) {
    EXPECT_NE(Run("tables export"), 0);
    EXPECT_NE(Run("tables"), 0);
    fs::create_directories(dir);
    std::ofstream(dir / "file") << "x";
    // A folder cannot be made under a regular file, so this export must fail.
    EXPECT_NE(Run("tables export " + (dir / "file" / "sub").string()), 0);
}

// Texts with commas or quotes are quoted and their quotes doubled, nulls are written as nothing,
// and doubles are written in the shortest form that reads back exactly: 0.1 + 0.2 gives
// 0.30000000000000004, and 100.0 gives 100.
TEST(CsvWriter, QuotesTextsAndWritesNullsAndShortestNumbers) {
    TTable t("t", {{"Name", FieldType::Text, 20, {}, {}},
                   {"Value", FieldType::Float64, 0, {}, {}},
                   {"Flag", FieldType::Bool, 0, {}, {}}});
    t.AppendRow({std::string("Cash Rent, \"net\""), 0.1 + 0.2, true});
    t.AppendRow({TValue(), 1e-7, TValue()});
    t.AppendRow({std::string("plain"), 100.0, false});
    std::ostringstream out;
    cli::WriteCsv(t, out);
    EXPECT_EQ(out.str(), "Name,Value,Flag\n"
                         "\"Cash Rent, \"\"net\"\"\",0.30000000000000004,true\n"
                         ",1e-07,\n"
                         "plain,100,false\n");
}

} // namespace
} // namespace tillwise
