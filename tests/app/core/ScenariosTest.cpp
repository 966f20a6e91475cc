// The scenario bar's data rules: the blank-scenario preset, copy and clear over the store and the
// farm values, the description store, the location lookup, and where the settings file goes.

#include "app/core/Scenarios.h"
#include "app/core/FarmLocation.h"
#include "app/core/ProgramPaths.h"
#include "app/core/RecentFiles.h"
#include "app/core/SettingsLocation.h"
#include "data/DmRisk.h"
#include "data/refdata/EmbeddedTables.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <unistd.h>

using namespace tillwise;

namespace {

// The fixture builds TdmRisk with a loader that serves each named table from BuiltInTablePacket,
// and keeps a default FarmValues next to it.
class ScenariosTest : public ::testing::Test {
protected:
    ScenariosTest() : dm([](std::string_view name) { return BuiltInTablePacket(name); }) {}

    // Fields 1..count of `scenario`, each with its acres telling scenario and field apart.
    void AddFields(int scenario, int count) {
        // Acres are 100 × scenario + field, so 302 is field 2 of scenario 3 and a value found
        // after a copy shows where it came from.
        for (int f = 1; f <= count; ++f) {
            dm.AppendFieldRecord(scenario, f);
            // Edit right after AppendFieldRecord relies on the new record being the current one.
            dm.cdsRisk.Edit();
            dm.cdsRisk.FieldByName("Acres").SetFloat(100.0 * scenario + f);
            dm.cdsRisk.Post();
        }
    }
    // Acres of every field of the scenario, in field order.
    std::vector<double> AcresOf(int scenario) {
        std::vector<double> acres;
        // Only field numbers 1 to 32 are looked up; each successful find makes that record
        // current, so AsFloat reads it.
        for (int f = 1; f <= 32; ++f)
            if (dm.FindFieldRecord(scenario, f))
                acres.push_back(dm.cdsRisk.AsFloat("Acres"));
        return acres;
    }

    TdmRisk dm;
    FarmValues values;
};

TEST(BlankScenarioPreset, IsTheScenarioBeforeOrTheFirst) {
    // Each pair is a blank scenario and its preset: the one before it, except that scenario 1 gets
    // 1; 0 and 9 throw, so 1 to 8 are valid.
    const std::pair<int, int> cases[] = {{1, 1}, {2, 1}, {3, 2}, {5, 4}, {8, 7}};
    for (auto [blank, preset] : cases)
        EXPECT_EQ(BlankScenarioPreset(blank), preset) << blank;
    EXPECT_THROW(BlankScenarioPreset(0), std::out_of_range);
    EXPECT_THROW(BlankScenarioPreset(9), std::out_of_range);
}

// Scenario 3 has two fields, 6 has four and 1 has one; descriptions are indexed from 0, so index 2
// belongs to scenario 3 and index 5 to scenario 6.
TEST_F(ScenariosTest, CopyReplacesEveryFieldTheInputValuesAndTheDescription) {
    AddFields(3, 2);
    AddFields(6, 4);
    AddFields(1, 1);
    values.descriptions[2] = "More canola";
    values.descriptions[5] = "Old plan";
    values.legacy.At(3, 2, 0) = 11.0f;     // crop
    values.legacy.At(3, 2, 35) = 40.0f;    // fixed cost total: the last input value
    values.legacy.At(3, 2, 36) = 99.0f;    // a result: not copied
    values.legacy.At(6, 4, 2) = 160.0f;    // field 4 of 6 has no counterpart in 3: emptied
    ASSERT_TRUE(dm.FindFieldRecord(3, 2)); // a result of the last run of 3: not copied
    dm.cdsRisk.Edit();
    for (const char* result : {"CM", "CMSD", "GM", "GMSD"})
        dm.cdsRisk.FieldByName(result).SetFloat(55.5);
    dm.cdsRisk.Post();

    // Source first, then target: 3 is copied onto 6.
    CopyScenario(dm, values, 3, 6);

    // The target's four fields are replaced by the source's two, while the source and scenario 1
    // are untouched.
    EXPECT_EQ(AcresOf(6), (std::vector<double>{301, 302}));
    EXPECT_EQ(AcresOf(3), (std::vector<double>{301, 302}));
    EXPECT_EQ(AcresOf(1), (std::vector<double>{101}));
    for (const char* result : {"CM", "CMSD", "GM", "GMSD"}) {
        // Each read needs its own find, because FindFieldRecord moves the current record between
        // the two scenarios.
        ASSERT_TRUE(dm.FindFieldRecord(6, 2));
        EXPECT_TRUE(dm.cdsRisk.IsNull(result)) << result;
        ASSERT_TRUE(dm.FindFieldRecord(3, 2));
        EXPECT_EQ(dm.cdsRisk.AsFloat(result), 55.5) << result;
    }
    EXPECT_EQ(values.descriptions[5], "More canola");
    EXPECT_EQ(values.legacy.At(6, 2, 0), 11.0f);
    EXPECT_EQ(values.legacy.At(6, 2, 35), 40.0f);
    // Value 36 reads 0 in the target rather than the source's 99.
    EXPECT_EQ(values.legacy.At(6, 2, 36), 0.0f);
    EXPECT_EQ(values.legacy.At(6, 4, 2), 0.0f);
    EXPECT_EQ(values.legacy.At(6, 4, 11), -1.0f); // "no coverage level" came from scenario 3
}

TEST_F(ScenariosTest, CopyOntoItselfChangesNothing) {
    AddFields(1, 3);
    values.descriptions[0] = "Base";
    // The whole FarmValues is copied so it can be compared field by field afterwards.
    const FarmValues before = values;
    CopyScenario(dm, values, 1, 1);
    EXPECT_EQ(AcresOf(1), (std::vector<double>{101, 102, 103}));
    EXPECT_EQ(values, before);
}

TEST_F(ScenariosTest, CopyFromABlankScenarioLeavesTheTargetBlank) {
    AddFields(2, 2);
    // Scenario 4 has no fields, so copying it onto 2 removes 2's fields.
    CopyScenario(dm, values, 4, 2);
    EXPECT_TRUE(dm.ScenarioIsBlank(2));
}

TEST_F(ScenariosTest, ClearLeavesTheScenarioBlankAndItsInputsZero) {
    AddFields(2, 3);
    AddFields(1, 1);
    values.descriptions[1] = "Cash rent";
    for (int v : {0, 2, 9, 10, 11})
        values.legacy.At(2, 1, v) = 5.0f;

    // Clearing scenario 2 must remove its fields, leave scenario 1 alone, and empty description
    // index 1.
    ClearScenario(dm, values, 2);

    EXPECT_TRUE(dm.ScenarioIsBlank(2));
    EXPECT_FALSE(dm.ScenarioIsBlank(1));
    EXPECT_EQ(values.descriptions[1], "");
    EXPECT_EQ(values.legacy.At(2, 1, 0), 0.0f);
    EXPECT_EQ(values.legacy.At(2, 1, 9), 0.0f);
    // Values from the spring price endorsement on are kept as they were.
    EXPECT_EQ(values.legacy.At(2, 1, 10), 5.0f);
    EXPECT_EQ(values.legacy.At(2, 1, 11), 5.0f);
}

TEST(StoreDescription, IsCutToFiftySingleByteCharacters) {
    FarmValues values;
    const std::string sixty(60, 'x');
    // Sixty characters are cut to fifty, and the stored description equals the returned one;
    // scenario 4 lands at index 3.
    EXPECT_EQ(StoreDescription(values, 4, sixty), std::string(50, 'x'));
    EXPECT_EQ(values.descriptions[3], std::string(50, 'x'));
    // A character the single-byte code page has counts as one; one it lacks becomes "?".
    EXPECT_EQ(StoreDescription(values, 1, "Blé \xe2\x82\xac \xe4\xb8\xad"), "Blé € ?");
    // Each é takes two bytes here, so this is 51 characters cut to 50 by characters, not bytes,
    // keeping one é whole.
    EXPECT_EQ(StoreDescription(values, 1, std::string(49, 'a') + "éé"), std::string(49, 'a') + "é");
}

TEST_F(ScenariosTest, LocationGivesTheCodeRiskAreaAndDefaultSoilType) {
    struct Case {
        const char *township, *range, *meridian;
        int TRW, riskArea, soilType;
    };
    const Case cases[] = {
        {"1", "1", "4", 401001, 4, 0},   // Brown
        {"23", "1", "4", 401023, 9, 1},  // Dark Brown
        {"50", "3", "5", 503050, 10, 3}, // Grey Wooded
        {"050", "03", "5", 503050, 10, 3},
    };
    // The code is meridian × 100000 + range × 1000 + township, so 5, 3, 50 gives 503050, and
    // leading zeros change nothing; risk areas in the table count from 1, while the entry's index
    // counts from 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.TRW);
        const auto entry = EnterLocation(dm, c.township, c.range, c.meridian);
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->TRW, c.TRW);
        EXPECT_TRUE(entry->Found());
        EXPECT_EQ(entry->riskAreaIndex, c.riskArea - 1);
        EXPECT_EQ(entry->soilTypeIndex, c.soilType);
    }
}

TEST_F(ScenariosTest, LocationOffTheTableKeepsItsCodeWithoutRiskArea) {
    // Values the bounds refuse later are still read as typed.
    const auto entry = EnterLocation(dm, "126", "30", "9");
    ASSERT_TRUE(entry);
    // 9 × 100000 + 30 × 1000 + 126 = 930126, kept even though no table row matches it.
    EXPECT_EQ(entry->TRW, 930126);
    EXPECT_FALSE(entry->Found());
    EXPECT_EQ(entry->soilTypeIndex, -1);
}

TEST_F(ScenariosTest, IncompleteLocationDerivesNothing) {
    // An empty township, an empty range, a blank meridian and a non-numeric range each give no
    // entry.
    const std::array<std::array<const char*, 3>, 4> cases = {
        {{"", "1", "4"}, {"1", "", "4"}, {"1", "1", " "}, {"1", "x", "4"}}};
    for (const auto& c : cases)
        EXPECT_FALSE(EnterLocation(dm, c[0], c[1], c[2])) << c[0] << "/" << c[1] << "/" << c[2];
}

TEST(RecentFiles, NewestFirstWithoutRepeatsAtMostFive) {
    std::vector<std::string> list;
    // After six additions only the newest five remain, newest first, so "a" is dropped; adding "c"
    // again moves it to the front.
    for (const char* f : {"a", "b", "c", "d", "e", "f"})
        list = WithRecentFile(list, f);
    EXPECT_EQ(list, (std::vector<std::string>{"f", "e", "d", "c", "b"}));
    list = WithRecentFile(list, "c");
    EXPECT_EQ(list, (std::vector<std::string>{"c", "f", "e", "d", "b"}));
    // An empty name is never kept: the existing empty entry is dropped and the new one is not
    // added.
    EXPECT_EQ(WithRecentFile({"", "a"}, ""), (std::vector<std::string>{"a"}));
}

TEST(SettingsLocation, BesideTheProgramUnlessThatCannotBeWritten) {
    const ProgramPaths paths("/opt/tillwise/bin/tillwise");
    std::set<std::filesystem::path> asked;
    auto choose = [&](bool writable) {
        // The writable check records each path it is asked about, so the test can see which places
        // were probed.
        return ChooseSettingsFile(paths, "/home/u/.config/tillwise", [&](const auto& p) {
            asked.insert(p);
            return writable;
        });
    };
    const SettingsFiles beside = choose(true);
    EXPECT_EQ(beside.file, "/opt/tillwise/bin/tillwise.ini");
    EXPECT_TRUE(beside.besideProgram);
    const SettingsFiles user = choose(false);
    EXPECT_EQ(user.file, "/home/u/.config/tillwise/tillwise.ini");
    EXPECT_FALSE(user.besideProgram);
    // Only the file beside the program is probed; the user's folder is taken as the fallback
    // without a check.
    EXPECT_EQ(asked, std::set<std::filesystem::path>{"/opt/tillwise/bin/tillwise.ini"});
}

TEST(SettingsLocation, CanWriteFileChecksTheFileOrItsFolder) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / "tillwise-settings-location";
    fs::remove_all(folder);
    fs::create_directories(folder);
    EXPECT_TRUE(CanWriteFile(folder / "new.ini"));
    EXPECT_FALSE(CanWriteFile(folder / "missing" / "new.ini"));
    // Write permission is put back afterwards so the folder can still be removed.
    if (::geteuid() != 0) { // the superuser may write anything
        fs::permissions(folder, fs::perms::owner_write, fs::perm_options::remove);
        EXPECT_FALSE(CanWriteFile(folder / "new.ini"));
        fs::permissions(folder, fs::perms::owner_write, fs::perm_options::add);
    }
    fs::remove_all(folder);
}

} // namespace
