// Reading reference tables from CSV files: what is refused (file, line, field and why), what is
// read, and what only warns.

#include "app/core/ReferenceTableImport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "data/refdata/EmbeddedTables.h"

namespace tillwise {
namespace {

namespace fs = std::filesystem;

const char* const kRatesHeader =
    "CropCode,TRW,NormalYield,Base50,Base60,Base70,Base80,SPE50,SPE60,SPE70,SPE80\n";
// The three-field price header that most refusal cases build on. A single price row such as "1,,2"
// leaves FloorPrice empty, and that is accepted.
const char* const kPriceHeader = "CropCode,FloorPrice,SpringPrice\n";
// Pairs of crop codes with their price and yield correlations. A correlation must lie in -1 to 1,
// and a crop's Price with itself must be exactly 1, or the file is refused.
const char* const kMatrixHeader =
    "Code1,Code2,Price,YieldA,YieldBD,YieldBI,YieldBID,YieldC,YieldD\n";
// Code, name and unit, then one true/false column per risk area: RA1 to RA22. This matches the 1
// to 22 range that the reader enforces for RiskArea in cdsTRWRA.csv.
const char* const kCropsHeader = "Code,CropName,Unit,RA1,RA2,RA3,RA4,RA5,RA6,RA7,RA8,RA9,RA10,"
                                 "RA11,RA12,RA13,RA14,RA15,RA16,RA17,RA18,RA19,RA20,RA21,RA22\n";
// Crop, soil and land use keys, then V1 to V16. CostRow fills those sixteen, so a cost case only
// varies its three keys.
const char* const kCostHeader =
    "CropCode,SoilCode,SFI,V1,V2,V3,V4,V5,V6,V7,V8,V9,V10,V11,V12,V13,V14,V15,V16\n";
// Two land locations, and a rate file of crop 1 and irrigated crop 1 covering both.
const char* const kTwoLocations = "TRW,RiskArea\n401001,4\n401002,4\n";
// Crop 1 and crop 1001 each have a row for both locations of kTwoLocations. This lets the check
// that a crop's rates cover every imported location pass. SPE50 is left empty in every row, and
// ReadsASubsetWithItsValuesAndNulls expects it back as null, not as 0.
const std::string kTwoLocationRates = std::string(kRatesHeader) +
                                      "1,401001,30.5,100,200,300,400,,500,600,700\n"
                                      "1,401002,31,100,200,300,400,,500,600,700\n"
                                      "1001,401001,50,90,180,270,360,,450,540,630\n"
                                      "1001,401002,51,90,180,270,360,,450,540,630\n";

// Each test gets its own folder under the temp directory, named from the process id and the test's
// name. Concurrent processes and different tests therefore never read each other's CSV files.
class ReferenceTableImportTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("tillwise-import-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Removing first clears files left by an earlier run that crashed with the same process id
        // and test name.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    // Binary mode keeps CR LF line ends and the byte order mark exactly as given. The temporary
    // stream is flushed and closed at the end of the statement, before any Read looks at the file.
    void Write(const std::string& file, const std::string& text) {
        std::ofstream(dir / file, std::ios::binary) << text;
    }
    // Reads the folder against BuiltInTablePacket. Where a cross-table check needs a table the
    // folder lacks, the built-in one is used. The "in use" cases below show this for cdsTRWRA and
    // for the crop list.
    ReferenceImport Read() { return ReadReferenceTables(dir, BuiltInTablePacket); }

    // Recreated for every test, and emptied again for every case of the refusal test.
    fs::path dir;
};

std::string CropRow(const std::string& code, const std::string& name, const std::string& ra1) {
    std::string row = code + "," + name + ",bushels," + ra1;
    for (int i = 2; i <= 22; ++i)
        row += ",true";
    return row + "\n";
}

// Appends V1 to V16 as the numbers 1 to 16, so only the crop, soil and land use keys differ
// between cost cases.
std::string CostRow(const std::string& keys) {
    return keys + ",1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16\n";
}

TEST_F(ReferenceTableImportTest, RefusesAFaultNamingFileLineAndField) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;
        std::string file;
        int line;
        std::string field;
        std::string reason;
    };
    // Held as std::string so that the case list can append rows with +, which does not work on two
    // C string literals.
    const std::string price = kPriceHeader;
    const std::string matrix = kMatrixHeader;
    const std::string cost = kCostHeader;
    const Case cases[] = {
        {"fields out of order",
         {{"cdsCIPrice.csv", "CropCode,SpringPrice,FloorPrice\n1,,2\n"}},
         "cdsCIPrice.csv",
         1,
         "FloorPrice",
         "the header names \"SpringPrice\" where FloorPrice belongs"},
        {"header short of a field",
         {{"cdsCIPrice.csv", "CropCode,FloorPrice\n"}},
         "cdsCIPrice.csv",
         1,
         "SpringPrice",
         "ends before SpringPrice"},
        {"header with a field too many",
         {{"cdsCIPrice.csv", "CropCode,FloorPrice,SpringPrice,Note\n"}},
         "cdsCIPrice.csv",
         1,
         "Note",
         "a field the table does not have"},
        {"empty file", {{"cdsTRWRA.csv", ""}}, "cdsTRWRA.csv", 1, "", "empty"},
        {"a record short of a cell",
         {{"cdsCIPrice.csv", price + "1,,2\n2,3\n"}},
         "cdsCIPrice.csv",
         3,
         "SpringPrice",
         "2 cells where the header has 3"},
        {"a record with a cell too many",
         {{"cdsCIPrice.csv", price + "1,,2,9\n"}},
         "cdsCIPrice.csv",
         2,
         "SpringPrice",
         "4 cells where the header has 3"},
        {"text where a number belongs",
         {{"cdsCIPrice.csv", price + "1,,2\n2,,abc\n"}},
         "cdsCIPrice.csv",
         3,
         "SpringPrice",
         "\"abc\" is no number"},
        {"a negative price",
         {{"cdsCIPrice.csv", price + "1,-0.5,2\n"}},
         "cdsCIPrice.csv",
         2,
         "FloorPrice",
         "-0.5 is below 0"},
        {"a crop code beyond the crops",
         {{"cdsCIPrice.csv", price + "41,,2\n"}},
         "cdsCIPrice.csv",
         2,
         "CropCode",
         "41 is outside 1 to 40"},
        {"a fraction in a whole-number field",
         {{"cdsTRWRA.csv", "TRW,RiskArea\n401001,4.5\n"}},
         "cdsTRWRA.csv",
         2,
         "RiskArea",
         "\"4.5\" is no whole number"},
        {"a key left empty",
         {{"cdsTRWRA.csv", "TRW,RiskArea\n,4\n"}},
         "cdsTRWRA.csv",
         2,
         "TRW",
         "is empty"},
        {"an unknown risk area",
         {{"cdsTRWRA.csv", "TRW,RiskArea\n401001,23\n"}},
         "cdsTRWRA.csv",
         2,
         "RiskArea",
         "23 is outside 1 to 22"},
        {"no land location",
         {{"cdsTRWRA.csv", "TRW,RiskArea\n701001,4\n"}},
         "cdsTRWRA.csv",
         2,
         "TRW",
         "701001 is no land location"},
        {"a township beyond the grid",
         {{"cdsTRWRA.csv", "TRW,RiskArea\n401127,4\n"}},
         "cdsTRWRA.csv",
         2,
         "TRW",
         "401127 is no land location"},
        {"a location twice",
         {{"cdsTRWRA.csv", "TRW,RiskArea\n401001,4\n401002,4\n401001,5\n"}},
         "cdsTRWRA.csv",
         4,
         "TRW",
         "(TRW 401001) is already on line 2"},
        {"a pair of crops twice",
         {{"cdsPYMatrix.csv", matrix + "1,2,0.5,,,,,,\n2,1,0.5,,,,,,\n1,2,0.4,,,,,,\n"}},
         "cdsPYMatrix.csv",
         4,
         "Code2",
         "(Code1 1, Code2 2) is already on line 2"},
        {"a correlation beyond 1",
         {{"cdsPYMatrix.csv", matrix + "1,2,0.5,,,,,1.2,\n"}},
         "cdsPYMatrix.csv",
         2,
         "YieldC",
         "1.2 is outside -1 to 1"},
        {"a crop's price not fully correlated with itself",
         {{"cdsPYMatrix.csv", matrix + "3,3,0.9,,,,,,\n"}},
         "cdsPYMatrix.csv",
         2,
         "Price",
         "price of crop 3 with itself must be 1, not 0.9"},
        {"a crop offered as \"yes\"",
         {{"cdsCrops.csv", kCropsHeader + CropRow("1", "wheat", "yes")}},
         "cdsCrops.csv",
         2,
         "RA1",
         "\"yes\" is neither true nor false"},
        {"a crop name too long",
         {{"cdsCrops.csv", kCropsHeader + CropRow("1", "a_crop_name_of_21_chr", "true")}},
         "cdsCrops.csv",
         2,
         "CropName",
         "longer than 20 characters"},
        {"a crop name the tables cannot store",
         {{"cdsCrops.csv", kCropsHeader + CropRow("1", "wheat \xE2\x86\x92 durum", "true")}},
         "cdsCrops.csv",
         2,
         "CropName",
         "a character the tables cannot store"},
        {"a quote never closed",
         {{"cdsCrops.csv", kCropsHeader + CropRow("1", "wheat", "") + "2,\"barley,bushels\n"}},
         "cdsCrops.csv",
         3,
         "CropName",
         "no closing quote"},
        {"the line after a cell that spans two lines",
         {{"cdsCrops.csv",
           kCropsHeader + CropRow("1", "\"spring\nwheat\"", "") + CropRow("2", "oats", "no")}},
         "cdsCrops.csv",
         4,
         "RA1",
         "\"no\" is neither true nor false"},
        {"an unknown soil",
         {{"cdsVCost.csv", cost + CostRow("1,7,1")}},
         "cdsVCost.csv",
         2,
         "SoilCode",
         "7 is outside 1 to 6"},
        {"a land use the imported list lacks",
         {{"cdsSFI.csv", "Code,Description\n1,Stubble\n2,Fallow\n"},
          {"cdsVCost.csv", cost + CostRow("1,1,1") + CostRow("1,6,3")}},
         "cdsVCost.csv",
         3,
         "SFI",
         "3 is no land use code of cdsSFI.csv"},
        {"a rate crop code that is no crop",
         {{"cdsCIRates.csv", kRatesHeader + std::string("1041,401001,30,1,2,3,4,,5,6,7\n")}},
         "cdsCIRates.csv",
         2,
         "CropCode",
         "1041 is no crop code"},
        {"a rate beyond 100 %",
         {{"cdsCIRates.csv", kRatesHeader + std::string("1,401001,30,1,2,3,10001,,5,6,7\n")}},
         "cdsCIRates.csv",
         2,
         "Base80",
         "10001 is outside 0 to 10000"},
        {"rates of a location the imported locations lack",
         {{"cdsTRWRA.csv", kTwoLocations},
          {"cdsCIRates.csv", kTwoLocationRates + "1,401003,30,1,2,3,4,,5,6,7\n"}},
         "cdsCIRates.csv",
         6,
         "TRW",
         "401003 is no land location of cdsTRWRA.csv"},
        {"rates of a location the locations in use lack",
         {{"cdsCIRates.csv", kRatesHeader + std::string("1,401099,30,1,2,3,4,,5,6,7\n")}},
         "cdsCIRates.csv",
         2,
         "TRW",
         "401099 is no land location of the cdsTRWRA in use"},
        {"a crop's rates missing a location",
         {{"cdsTRWRA.csv", kTwoLocations},
          {"cdsCIRates.csv", std::string(kRatesHeader) +
                                 "1,401001,30,1,2,3,4,,5,6,7\n1,401002,30,1,2,3,4,,5,6,7\n"
                                 "5,401002,30,1,2,3,4,,5,6,7\n1001,401001,30,1,2,3,4,,5,6,7\n"}},
         "cdsCIRates.csv",
         4,
         "TRW",
         "crop 5 has rates for 1 of the 2 land locations of cdsTRWRA.csv; 401001 is missing"},
    };
    // The folder is emptied for every case, so tables written by an earlier case cannot feed this
    // case's cross-table checks.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir);
        fs::create_directories(dir);
        for (const auto& [file, text] : c.files)
            Write(file, text);
        // Read must throw. If it returns, the case was accepted, and that is recorded as a
        // failure.
        try {
            Read();
            ADD_FAILURE() << "accepted";
        } catch (const ImportRefusal& e) {
            EXPECT_EQ(e.File(), c.file) << e.what();
            EXPECT_EQ(e.Line(), c.line) << e.what();
            EXPECT_EQ(e.Field(), c.field) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
            const std::string where =
                c.file + ", line " + std::to_string(c.line) +
                (c.field.empty() ? std::string(": ") : ", field " + c.field + ": ");
            // rfind with start position 0 can only match at the beginning, so this checks for a
            // prefix.
            EXPECT_EQ(std::string(e.what()).rfind(where, 0), 0u) << e.what();
        }
    }
}

// Neither file is named after a reference table, so the folder holds no table at all and is
// refused. A path that does not exist is refused with the same exception type.
TEST_F(ReferenceTableImportTest, RefusesAFolderWithoutTablesOrThatIsNone) {
    Write("notes.txt", "nothing here");
    Write("prices.csv", kPriceHeader);
    EXPECT_THROW(Read(), ImportRefusal);
    EXPECT_THROW(ReadReferenceTables(dir / "missing", BuiltInTablePacket), ImportRefusal);
}

// The asserted table order is cdsSFI, cdsCIRates, cdsTRWRA. This is neither the order the files
// were written in nor alphabetical order, so it is fixed by the reader.
TEST_F(ReferenceTableImportTest, ReadsASubsetWithItsValuesAndNulls) {
    Write("cdsTRWRA.csv", kTwoLocations);
    Write("cdsCIRates.csv", kTwoLocationRates);
    // Quoted cells, CR LF line ends, a byte order mark and blank lines at the end.
    Write("cdsSFI.csv", "\xEF\xBB\xBF"
                        "Code,Description\r\n1,\"Stub, \"\"o\"\"\"\r\n2,Fallow\r\n"
                        "3,Irrigated\r\n\r\n\r\n");
    const ReferenceImport read = Read();
    ASSERT_EQ(read.tables.size(), 3u);
    EXPECT_EQ(read.tables[0].name, "cdsSFI");
    EXPECT_EQ(read.tables[1].name, "cdsCIRates");
    EXPECT_EQ(read.tables[2].name, "cdsTRWRA");

    // The two trailing blank lines add no rows, so three rows remain. The quoted cell keeps its
    // comma, and each doubled quote inside it reads back as a single quote.
    const TTable& sfi = *read.tables[0].table;
    ASSERT_EQ(sfi.StoredRowCount(), 3);
    EXPECT_EQ(sfi.TextAt(0, 1), "Stub, \"o\"");
    EXPECT_EQ(sfi.TextAt(2, 1), "Irrigated");

    // Rows keep file order. Row 2 is crop 1001 at 401001, and row 3 is crop 1001 at 401002, whose
    // Base80 is 360.
    const TTable& rates = *read.tables[1].table;
    ASSERT_EQ(rates.StoredRowCount(), 4);
    EXPECT_EQ(rates.IntAt(2, 0), 1001);
    EXPECT_EQ(rates.IntAt(1, 1), 401002);
    EXPECT_DOUBLE_EQ(rates.FloatAt(0, 2), 30.5);
    EXPECT_EQ(rates.IntAt(3, rates.FieldIndex("Base80")), 360);
    // An empty numeric cell is stored as null, while a filled neighbour in the same row is not.
    EXPECT_TRUE(rates.IsNullAt(0, rates.FieldIndex("SPE50")));
    EXPECT_FALSE(rates.IsNullAt(0, rates.FieldIndex("SPE60")));

    // Crops 2 to 40 of the crop list in use have no rates in the file: a warning, no refusal.
    ASSERT_EQ(read.warnings.size(), 1u);
    // All crops lacking rates are reported in one warning. Dryland codes such as 2 and irrigated
    // codes such as 1002 to 1040 appear in it. Crops 1 and 1001 have rates, so they must be
    // absent.
    EXPECT_NE(read.warnings[0].find("no rates for crop 2 ("), std::string::npos);
    EXPECT_NE(read.warnings[0].find(", 1002 ("), std::string::npos);
    EXPECT_NE(read.warnings[0].find(", 1040 ("), std::string::npos);
    EXPECT_EQ(read.warnings[0].find("crop 1 ("), std::string::npos);
    EXPECT_EQ(read.warnings[0].find(" 1001 ("), std::string::npos);
}

// Correlations that are readable but inconsistent only warn. Each case rewrites cdsPYMatrix.csv,
// so earlier cases leave nothing behind.
TEST_F(ReferenceTableImportTest, WarnsOfCorrelationsThatAreNoValidMatrix) {
    struct Case {
        const char* what;
        std::string rows;
        std::vector<std::string> warned; // columns warned of, in order
        const char* reason;
    };
    // For the three crops, the Price matrix [[1,.9,.9],[.9,1,-.9],[.9,-.9,1]] has determinant 0.19
    // - 1.539 - 1.539 = -2.888. A negative determinant means no set of prices can have these
    // correlations. In the last case the differing values sit in YieldBID, which may differ
    // between (1,2) and (2,1), while YieldC may not.
    const Case cases[] = {
        {"valid", "1,2,0.5,,,,,0.3,\n2,1,0.5,,,,,0.3,\n", {}, ""},
        {"three crops that cannot be so correlated",
         "1,2,0.9,,,,,,\n2,1,0.9,,,,,,\n1,3,0.9,,,,,,\n3,1,0.9,,,,,,\n2,3,-0.9,,,,,,\n"
         "3,2,-0.9,,,,,,\n",
         {"Price"},
         "no valid correlation matrix"},
        {"a pair read one way and the other differently",
         "1,2,0.5,,,,,0.3,\n2,1,0.5,,,,,0.2,\n",
         {"YieldC"},
         "differ between a pair"},
        {"irrigated with dryland may differ each way",
         "1,2,0.5,,,,0.1,,\n2,1,0.5,,,,0.2,,\n",
         {},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The self-pair 1,1,1 comes first, because a crop's Price with itself other than 1 would
        // be a refusal, not a warning.
        Write("cdsPYMatrix.csv", kMatrixHeader + std::string("1,1,1,,,,,,\n") + c.rows);
        const ReferenceImport read = Read();
        // One warning per column that is at fault, in the order listed in warned.
        ASSERT_EQ(read.warnings.size(), c.warned.size());
        for (std::size_t i = 0; i < c.warned.size(); ++i) {
            EXPECT_NE(read.warnings[i].find("the " + c.warned[i] + " correlations"),
                      std::string::npos)
                << read.warnings[i];
            EXPECT_NE(read.warnings[i].find(c.reason), std::string::npos) << read.warnings[i];
        }
    }
}

// Both table-named files count among the two tables read. The coverage level file is read but
// warned about, and prices2021.csv is left out with a warning.
TEST_F(ReferenceTableImportTest, WarnsOfFilesItLeavesOutAndOfCoverageLevels) {
    Write("cdsCLevel.csv", "Code,Description\n1,50%\n2,60%\n3,70%\n4,80%\n");
    Write("prices2021.csv", kPriceHeader);
    Write("cdsTRWRA.csv", kTwoLocations);
    const ReferenceImport read = Read();
    ASSERT_EQ(read.tables.size(), 2u);
    std::string all;
    for (const auto& w : read.warnings)
        all += w + "\n";
    EXPECT_NE(all.find("prices2021.csv is not named after a reference table"), std::string::npos)
        << all;
    EXPECT_NE(all.find("cdsCLevel.csv: the coverage levels are always"), std::string::npos) << all;
    // The two locations have rates in the built-in rate table.
    EXPECT_EQ(all.find("have no insurance rates"), std::string::npos) << all;

    // 601003 is a valid location, but the folder has no rate file, so the built-in rate table is
    // checked. It has no rates for 601003, so one location is reported, naming the first.
    Write("cdsTRWRA.csv", std::string(kTwoLocations) + "601003,20\n");
    std::string after;
    for (const auto& w : Read().warnings)
        after += w + "\n";
    EXPECT_NE(after.find("1 land locations (the first 601003) have no insurance rates"),
              std::string::npos)
        << after;
}

} // namespace
} // namespace tillwise
