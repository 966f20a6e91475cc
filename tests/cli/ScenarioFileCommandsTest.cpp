// `tillwise-cli info` and `tillwise-cli convert`, run as a user runs them.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <string>

#include "CliProcess.h"
#include "app/core/RiskData.h"
#include "testsupport/ScenarioFiles.h"

namespace tillwise {
namespace {

namespace fs = std::filesystem;
using namespace tillwise::testing;

using Result = CliResult;

// Every test in this fixture places its files under the fixture's `dir` and names them on the
// command line through `Path`, so each command runs on files the test itself wrote.
class ScenarioFileCommands : public TempFolderTest {};

// Writes a sample farm with TRiskData::Save, then reads it back through the CLI twice: as JSON,
// where field names, nulls and exact values are checked, and as text, where only the presence of
// certain lines is checked.
TEST_F(ScenarioFileCommands, InfoJsonShowsTheWholeStateUnderTheSystemsNames) {
    FarmState state;
    FillSample(state);
    TRiskData file;
    file.FileName = dir / "farm.crs";
    file.Save(state);

    const Result r = RunCli("info --json " + Path("farm.crs"));
    ASSERT_EQ(r.exitCode, 0) << r.All();
    const auto j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["version"], 911);
    EXPECT_EQ(j["TRW"], 401023);
    EXPECT_EQ(j["Location"]["Township"], 23);
    // Every one of the eight slots holds stored soil 0 and risk area 8; the text checks below show
    // these as "Soil type: Brown" and "Risk area: 9", so the text form names the soil and counts
    // risk areas from one.
    EXPECT_EQ(j["SoilType"], nlohmann::json(std::vector<int>(8, 0)));
    EXPECT_EQ(j["RiskArea"], nlohmann::json(std::vector<int>(8, 8)));
    EXPECT_EQ(j["Descriptions"][2], "More canola — wet year");
    ASSERT_EQ(j["Records"].size(), 4u);
    const auto& first = j["Records"][0];
    // A record lists all 52 fields, and unset ones appear as JSON null instead of being left out,
    // as D1 here and Acres of the third record show.
    EXPECT_EQ(first.size(), 52u);
    EXPECT_EQ(first["ScenarioID"], 1);
    EXPECT_EQ(first["Crop"], 32);
    // Compared with ==, so the double must come through the JSON text to its last digit.
    EXPECT_EQ(first["CM"], 51.123456789);
    EXPECT_EQ(first["Insurance"], true);
    EXPECT_TRUE(first["D1"].is_null());
    EXPECT_EQ(j["Records"][1]["Description"], "Café field");
    EXPECT_EQ(j["Records"][2]["FieldID"], 5);
    EXPECT_TRUE(j["Records"][2]["Acres"].is_null());

    const Result text = RunCli("info " + Path("farm.crs"));
    ASSERT_EQ(text.exitCode, 0) << text.All();
    // Searched in stdout and stderr together, since All() joins both.
    for (const char* line :
         {"Format version: 911", "Location: township 23, range 1, meridian 4", "Risk area: 9",
          "Soil type: Brown", "Scenario 8: Last", "Scenario 3, field 5:"})
        EXPECT_NE(text.All().find(line), std::string::npos) << line << "\n" << text.All();
}

// Puts control bytes into a scenario description and a record description and stores a negative
// TRW, then checks that text output escapes the bytes while JSON output keeps them as stored.
TEST_F(ScenarioFileCommands, InfoShowsControlBytesEscapedAndANonLocationPlainly) {
    FarmState state;
    FillSample(state);
    state.values.descriptions[1] = "\x1b]0;owned\x07\x1b[2J";
    state.values.TRW = -5;
    AddRecord(state.store, 2, 1, {{"Description", std::string("two\nlines\\\xc2\x9d")}});
    TRiskData file;
    file.FileName = dir / "farm.crs";
    file.Save(state);

    const Result text = RunCli("info " + Path("farm.crs"));
    ASSERT_EQ(text.exitCode, 0) << text.All();
    for (const char* shown :
         {"Scenario 2: \\e]0;owned\\x07\\e[2J", "Description=\"two\\nlines\\\\\\u009D\"",
          "Location: TRW -5 (not a land location)"})
        EXPECT_NE(text.out.find(shown), std::string::npos) << shown << "\n" << text.out;
    // No byte below 0x20 other than newline may be written; the cast to unsigned char lets UTF-8
    // bytes above 0x7F pass.
    for (const char c : text.out)
        EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << int(c);

    const auto j = nlohmann::json::parse(RunCli("info --json " + Path("farm.crs")).out);
    EXPECT_EQ(j["TRW"], -5);
    EXPECT_TRUE(j["Location"].is_null());
    // JSON escapes by its own rules, so once parsed the description equals the stored text byte
    // for byte.
    EXPECT_EQ(j["Descriptions"][1], state.values.descriptions[1]);
}

// Builds a version 908 file by hand, converts it, and checks both the new header and how info
// presents the converted records.
TEST_F(ScenarioFileCommands, ConvertBringsAnOldFileToTheCurrentFormat) {
    FileLayout layout;
    layout.version = 908;
    layout.risk.fill(8); // risk area 9 offers hard red spring wheat (bushels) and alfalfa seed
    layout.soil.fill(1);
    layout.descriptions[0] = "Old plan";
    // The checks below show that the entry with 2 and 4 becomes the second record, described
    // "Field 4, Scenario 2" with 160 acres, while the other entry is listed first.
    layout.legacy = {{2, 4, {{0, 11.0f}, {2, 160.0f}}}, {1, 1, {{0, 42.0f}}}};
    WriteAll(dir / "old.crs", BuildFile(layout));

    const Result r = RunCli("convert " + Path("old.crs") + " " + Path("new.crs"));
    ASSERT_EQ(r.exitCode, 0) << r.All();
    const auto bytes = ReadAll(dir / "new.crs");
    ASSERT_GE(bytes.size(), 8u);
    // Bytes 4 and 5 hold the format version as a little-endian 16-bit number, and 911 is 0x038F.
    EXPECT_EQ(bytes[4] | bytes[5] << 8, 911);

    const Result info = RunCli("info --json " + Path("new.crs"));
    ASSERT_EQ(info.exitCode, 0) << info.All();
    const auto j = nlohmann::json::parse(info.out);
    EXPECT_EQ(j["version"], 911);
    EXPECT_EQ(j["TRW"], 0);
    EXPECT_EQ(j["Descriptions"][0], "Old plan");
    ASSERT_EQ(j["Records"].size(), 2u);
    EXPECT_EQ(j["Records"][0]["Crop"], 1);
    EXPECT_EQ(j["Records"][0]["Unit"], "pounds");
    EXPECT_EQ(j["Records"][1]["Crop"], 32);
    EXPECT_EQ(j["Records"][1]["Unit"], "bushels");
    EXPECT_EQ(j["Records"][1]["Description"], "Field 4, Scenario 2");
    EXPECT_EQ(j["Records"][1]["Acres"], 160.0);

    // Risk area 1 does not offer alfalfa seed: its record gets no unit.
    layout.risk.fill(0);
    // Info is run on the old file itself, not on a converted copy, so reading an old format does
    // not depend on convert.
    WriteAll(dir / "old.crs", BuildFile(layout));
    const Result other = RunCli("info --json " + Path("old.crs"));
    ASSERT_EQ(other.exitCode, 0) << other.All();
    EXPECT_TRUE(nlohmann::json::parse(other.out)["Records"][0]["Unit"].is_null());
}

TEST_F(ScenarioFileCommands, RefusedFilesExitWithTheProgramsMessage) {
    WriteAll(dir / "notes.crs", {'n', 'o', 't', 'e', 's'});
    FarmState state;
    FillSample(state);
    auto damaged = EncodeScenarioFile(state.store, state.values);
    // Resizing the valid encoding to 30000 bytes keeps a valid start with the wrong length, which
    // must be reported as damaged rather than as an invalid file.
    damaged.resize(30000);
    WriteAll(dir / "cut.crs", damaged);

    const Result invalid = RunCli("info " + Path("notes.crs"));
    EXPECT_NE(invalid.exitCode, 0);
    EXPECT_NE(invalid.All().find("Invalid Data File"), std::string::npos) << invalid.All();

    const Result cut = RunCli("convert " + Path("cut.crs") + " " + Path("out.crs"));
    EXPECT_NE(cut.exitCode, 0);
    EXPECT_NE(cut.All().find("is damaged or incomplete"), std::string::npos) << cut.All();
    // A refused convert must leave no output file behind.
    EXPECT_FALSE(fs::exists(dir / "out.crs"));

    const Result missing = RunCli("info " + Path("absent.crs"));
    EXPECT_NE(missing.exitCode, 0);
    // A missing file is reported with the system's error text.
    EXPECT_NE(missing.All().find("No such file or directory"), std::string::npos) << missing.All();
}

} // namespace
} // namespace tillwise
