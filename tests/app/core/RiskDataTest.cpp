/*
 * Tests TRiskData's scenario files: saving a FarmState and opening it back, and the byte layout on
 * disk. The file is a 256-byte plain header followed by a complemented body holding the legacy
 * value block, soil and risk area words, location, 51-byte description slots and the store packet.
 * Files of versions 907, 908 and 910 are built by hand with BuildFile. The tests check how their
 * legacy blocks become store records, using a unit lookup that records the risk area it is asked
 * for. Damaged or foreign files must throw ScenarioFileError, with a kind and message, while
 * leaving the live state byte for byte as it was.
 */
#include "app/core/RiskData.h"
#include "app/core/ProgramPaths.h"
#include "data/DataPacket.h"

#include "testsupport/ScenarioFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>

using namespace tillwise;
using namespace tillwise::testing;
namespace fs = std::filesystem;

namespace {

// Bushels for every crop, but only where the risk area index is 8 (risk area 9); records the
// risk area it was asked for.
struct UnitLookup {
    // Each risk area index the lookup is called with. This proves that conversion of older files
    // uses the file's own risk area.
    std::vector<int> askedRiskAreas;
    // The lambda captures this, so it is only valid while this UnitLookup lives. As a fixture
    // member, it outlives every Open call. It returns "pounds" for crop 1 and "bushels" for other
    // crops, but only at index 8.
    TRiskData::CropUnitLookup Function() {
        return [this](int crop, int riskAreaIndex) -> std::string {
            askedRiskAreas.push_back(riskAreaIndex);
            if (riskAreaIndex != 8)
                return "";
            return crop == 1 ? "pounds" : "bushels";
        };
    }
};

class RiskDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Named from gtest's random seed and the test's name. Removing first clears leftovers of
        // an earlier run.
        folder = fs::temp_directory_path() /
                 ("tillwise-riskdata-" +
                  std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        file.FileName = folder / "farm.crs";
    }
    // Owner permissions are added back before removal, so a folder whose permissions were cut can
    // still be deleted. The error_code overloads keep TearDown from throwing.
    void TearDown() override {
        std::error_code ec;
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(folder, ec);
    }

    // Opens `bytes` as a file; returns what Open gave.
    std::optional<OpenedScenarioFile> openBytes(const std::vector<std::uint8_t>& bytes,
                                                FarmState& into) {
        // Writes the bytes as the fixture's file and opens it. A refusal propagates as
        // ScenarioFileError; an empty optional comes only from a missing file.
        WriteAll(file.FileName, bytes);
        return file.Open(into, units.Function());
    }

    // Bare file names, in directory_iterator's unspecified order. Comparing against one name is
    // only reliable for a folder holding a single file.
    std::vector<fs::path> filesInFolder() const {
        std::vector<fs::path> names;
        for (const auto& e : fs::directory_iterator(folder))
            names.push_back(e.path().filename());
        return names;
    }

    fs::path folder;
    TRiskData file;
    UnitLookup units;
};

// Scans rows in the store's Order() for ScenarioID (field 0) and FieldID (field 1). It returns the
// whole record, or an empty vector when no record has that key.
std::vector<TValue> recordOf(const TTable& store, int scenario, int field) {
    for (int row : store.Order())
        if (store.IntAt(row, 0) == scenario && store.IntAt(row, 1) == field) {
            std::vector<TValue> values;
            for (int f = 0; f < store.FieldCount(); ++f)
                values.push_back(store.ValueAt(row, f));
            return values;
        }
    return {};
}

// A missing record and a null field both give TValue{}, so tests that need to tell them apart also
// check keysOf.
TValue fieldOf(const TTable& store, int scenario, int field, const std::string& name) {
    const auto record = recordOf(store, scenario, field);
    return record.empty() ? TValue{} : record[store.FieldIndex(name)];
}

// Keys in the store's Order(). Tests compare exact sequences, so both which records exist and
// their order matter.
std::vector<std::pair<int, int>> keysOf(const TTable& store) {
    std::vector<std::pair<int, int>> keys;
    for (int row : store.Order())
        keys.emplace_back(store.IntAt(row, 0), store.IntAt(row, 1));
    return keys;
}

// Complements only whole 4-byte words after the 256-byte header. The header and a 1 to 3 byte tail
// stay as they are. For example, a file of 41699 bytes has 10360 whole words, so bytes 256 to
// 41695 are complemented and the last three are not.
std::vector<std::uint8_t> uncomplemented(std::vector<std::uint8_t> file) {
    const std::size_t words = (file.size() - 256) / 4;
    for (std::size_t i = 256; i < 256 + 4 * words; ++i)
        file[i] = static_cast<std::uint8_t>(~file[i]);
    return file;
}

// Little-endian signed 32-bit read. The top byte is widened to uint32 before shifting 24, so a
// byte of 0x80 or more is not shifted into the sign bit of an int.
std::int32_t int32At(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::int32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 |
                                     static_cast<std::uint32_t>(b[at + 3]) << 24);
}

// ----------------------------------------------------------------------------- save and open

TEST_F(RiskDataTest, CreateNamesTheProgramsScenarioFile) {
    // The file name is the program path with the .crs extension.
    TRiskData created(ProgramPaths(folder / "tillwise"));
    EXPECT_EQ(created.FileName, folder / "tillwise.crs");
    EXPECT_EQ(TRiskData::HeaderSize, 256);
}

// The opened state first holds another farm's TRW and a record (5,1). Open must replace both, and
// keysOf shows that (5,1) is gone.
TEST_F(RiskDataTest, SaveThenOpenRestoresTheWholeState) {
    FarmState saved;
    FillSample(saved);
    file.Save(saved);

    FarmState opened;
    opened.values.TRW = 777; // a different farm was open before
    AddRecord(opened.store, 5, 1, {{"Acres", 1.0}});
    const auto result = file.Open(opened, units.Function());

    ASSERT_TRUE(result);
    EXPECT_EQ(result->version, 911);
    EXPECT_TRUE(result->hasLocation);
    EXPECT_EQ(StoreBytes(opened.store), StoreBytes(saved.store));
    EXPECT_EQ(opened.values, saved.values);
    // A few values spelled out, so a symmetric fault in writer and reader still shows.
    EXPECT_EQ(fieldOf(opened.store, 1, 1, "CM"), TValue(51.123456789));
    EXPECT_EQ(fieldOf(opened.store, 1, 1, "Insurance"), TValue(true));
    // A null field stays null, and an Acres of 0.0 stays 0.0 rather than becoming null.
    EXPECT_EQ(fieldOf(opened.store, 1, 1, "D1"), TValue{});
    EXPECT_EQ(fieldOf(opened.store, 1, 2, "Description"), TValue(std::string("Café field")));
    EXPECT_EQ(fieldOf(opened.store, 8, 32, "Acres"), TValue(0.0));
    EXPECT_EQ(keysOf(opened.store),
              (std::vector<std::pair<int, int>>{{1, 1}, {1, 2}, {3, 5}, {8, 32}}));
    EXPECT_EQ(opened.values.soilTypeIndex[0], 0);
    EXPECT_EQ(opened.values.riskAreaIndex[7], 8);
    EXPECT_EQ(opened.values.TRW, 401023);
    EXPECT_EQ(opened.values.descriptions[2], "More canola — wet year");
    EXPECT_EQ(opened.values.legacy.At(2, 7, 3), 12.5f);
    EXPECT_EQ(opened.values.legacy.At(4, 1, 11), -1.0f);
}

// The slots are packed end to end: 8 description slots of 51 bytes from 41284 end at 41284 + 408 =
// 41692. That is where the packet length word sits, so the packet begins at 41696.
TEST_F(RiskDataTest, WrittenFileFollowsTheLayout) {
    FarmState state;
    FillSample(state);
    file.Save(state);
    const auto bytes = ReadAll(file.FileName);
    const auto packet = WriteDataPacket(state.store);

    ASSERT_EQ(bytes.size(), 41696 + packet.size());
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 4),
              (std::vector<std::uint8_t>{0x5A, 0x65, 0x2B, 0x01}));
    // The version and packet length words lie in the header, which is stored plainly, so they are
    // read without complementing.
    EXPECT_EQ(int32At(bytes, 4), 911);
    EXPECT_EQ(int32At(bytes, 8), static_cast<std::int32_t>(packet.size()));
    for (std::size_t i = 12; i < 256; ++i)
        ASSERT_EQ(bytes[i], 0) << "header byte " << i;

    // The body on disk is complemented: soil type index 0 is stored as FF FF FF FF.
    EXPECT_EQ(int32At(bytes, kSoilOffset911), -1);
    const auto body = uncomplemented(bytes);
    // The twelfth word of the body, at byte 300, reads back as the float -1.0 once uncomplemented.
    EXPECT_EQ(std::bit_cast<float>(static_cast<std::uint32_t>(int32At(body, 256 + 4 * 11))), -1.0f);
    EXPECT_EQ(int32At(body, kSoilOffset911), 0);
    // The word at 41248 is the first of the eight risk area words that follow the eight soil words
    // from 41216.
    EXPECT_EQ(int32At(body, 41248), 8);
    EXPECT_EQ(int32At(body, 41280), 401023);
    // Each description slot is a length byte followed by up to 50 characters. "Base plan" is 9
    // long and fills bytes 41285 to 41293. The fourth slot starts at 41284 + 3 * 51 and holds a
    // full 50.
    EXPECT_EQ(body[41284], 9);
    EXPECT_EQ(std::string(body.begin() + 41285, body.begin() + 41294), "Base plan");
    EXPECT_EQ(body[41284 + 3 * 51], 50);
    EXPECT_EQ(int32At(body, kPacketLengthOffset911), static_cast<std::int32_t>(packet.size()));
    // The store packet: 52 fields, four rows, 872 bytes of metadata.
    EXPECT_EQ(body[41696 + 12] | body[41696 + 13] << 8, 52);
    EXPECT_EQ(int32At(body, 41696 + 14), 4);
    EXPECT_EQ(body[41696 + 22] | body[41696 + 23] << 8, 872);
}

TEST_F(RiskDataTest, AThreeByteTailIsLeftUncomplemented) {
    // Lengthen one description until the packet length modulo 4 is 3.
    FarmState state;
    FillSample(state);
    AddRecord(state.store, 2, 1, {{"Description", std::string()}});
    const int description = state.store.FieldIndex("Description");
    // Each pass appends one character to record (2,1)'s description and rewrites the packet, until
    // its length modulo 4 is 3. That leaves a tail too short to form a whole word.
    for (std::string text = "a"; WriteDataPacket(state.store).size() % 4 != 3; text += "a") {
        // Edit, SetString and Post act on the current record, so Locate must first position the
        // store on key (2,1).
        ASSERT_TRUE(state.store.Locate({"ScenarioID", "FieldID"}, {TValue(2), TValue(1)}));
        state.store.Edit();
        state.store.Fields(description).SetString(text);
        state.store.Post();
    }
    const auto packet = WriteDataPacket(state.store);
    file.Save(state);
    const auto bytes = ReadAll(file.FileName);
    // The last three bytes on disk equal the packet's last three bytes: they were not
    // complemented.
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.end() - 3, bytes.end()),
              std::vector<std::uint8_t>(packet.end() - 3, packet.end()));

    // A hand-built version 910 file with such a packet opens too.
    FileLayout layout;
    layout.version = 910;
    layout.packet = packet;
    FarmState opened;
    ASSERT_TRUE(openBytes(BuildFile(layout), opened));
    EXPECT_EQ(StoreBytes(opened.store), packet);
}

// Descriptions are cut to 50 bytes in the code page. A character outside it becomes '?'.
// Forty-nine e's and two é's are 51 bytes there, so one é is dropped. The slot byte "\xE9" reads
// back as the UTF-8 "Café".
TEST_F(RiskDataTest, DescriptionsAreStoredInTheSingleByteCodePageCutTo50) {
    EXPECT_EQ(StoredDescription(std::string(60, 'd')), std::string(50, 'd'));
    EXPECT_EQ(StoredDescription("Wheat ✓ 2020 – €"), "Wheat ? 2020 – €");
    EXPECT_EQ(StoredDescription(std::string(49, 'e') + "éé"), std::string(49, 'e') + "é");

    FileLayout layout;
    layout.version = 910;
    layout.descriptions[0] = std::string(50, 'z');
    layout.descriptions[1] = "Caf\xE9";
    layout.packet = WriteDataPacket(FarmState().store);
    FarmState opened;
    ASSERT_TRUE(openBytes(BuildFile(layout), opened));
    EXPECT_EQ(opened.values.descriptions[0], std::string(50, 'z'));
    EXPECT_EQ(opened.values.descriptions[1], "Café");
}

// ----------------------------------------------------------------------------- older versions

TEST_F(RiskDataTest, Version910KeepsSoilTypeAndRiskAreaAndHasNoLocation) {
    FarmState source;
    FillSample(source);
    FileLayout layout;
    layout.version = 910;
    layout.soil.fill(2);
    layout.risk.fill(12);
    layout.descriptions[7] = "eight";
    layout.packet = WriteDataPacket(source.store);

    FarmState opened;
    opened.values.TRW = 401001;
    const auto result = openBytes(BuildFile(layout), opened);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->version, 910);
    EXPECT_FALSE(result->hasLocation);
    EXPECT_EQ(opened.values.TRW, 0);
    EXPECT_EQ(opened.values.soilTypeIndex, layout.soil);
    EXPECT_EQ(opened.values.riskAreaIndex, layout.risk);
    EXPECT_EQ(opened.values.descriptions[7], "eight");
    EXPECT_EQ(StoreBytes(opened.store), StoreBytes(source.store));
}

// Old crop numbers are mapped: 11 becomes 32, 3 becomes 10, and an unknown 99 becomes 1. The land
// use index becomes SFI index + 1, so 0 gives 1 and 2 gives 3. The coverage index becomes level
// index + 1, so 2 gives 3. A record without a coverage index gets a null CoverageLevel. Insurance
// 1.0 reads as true, and SPE 0.5 reads as false. Unset values such as YieldLow become null.
TEST_F(RiskDataTest, Version908RebuildsTheStoreFromTheLegacyBlock) {
    FileLayout layout;
    layout.version = 908;
    layout.risk.fill(8); // the file's own risk area: 9
    layout.soil.fill(1);
    layout.legacy = {
        // Old wheat number 11, land use 0, no coverage level, crop insurance yes, SPE 0.5.
        {2,
         4,
         {{0, 11.0f}, {1, 0.0f}, {2, 160.0f}, {5, 40.5f}, {9, 1.0f}, {10, 0.5f}, {39, 7.25f}}},
        // Old number 3 (canola), irrigated, coverage index 2, an uninsured 0.
        {1, 1, {{0, 3.0f}, {1, 2.0f}, {11, 2.0f}, {9, 0.0f}}},
        // An unknown old number becomes alfalfa seed; coverage index 0 becomes level 1.
        {8, 32, {{0, 99.0f}, {11, 0.0f}}},
    };

    FarmState opened;
    // If the old farm's risk area index 3 were used, the lookup would return no unit. The unit
    // checks below would then fail.
    opened.values.riskAreaIndex.fill(3); // another farm, another risk area, was open before
    const auto result = openBytes(BuildFile(layout), opened);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->version, 908);
    EXPECT_FALSE(result->hasLocation);
    EXPECT_EQ(keysOf(opened.store), (std::vector<std::pair<int, int>>{{1, 1}, {2, 4}, {8, 32}}));

    const TTable& s = opened.store;
    EXPECT_EQ(fieldOf(s, 2, 4, "Crop"), TValue(32));
    EXPECT_EQ(fieldOf(s, 2, 4, "Description"), TValue(std::string("Field 4, Scenario 2")));
    EXPECT_EQ(fieldOf(s, 2, 4, "Unit"), TValue(std::string("bushels")));
    EXPECT_EQ(fieldOf(s, 2, 4, "SFI"), TValue(1));
    EXPECT_EQ(fieldOf(s, 2, 4, "CoverageLevel"), TValue{});
    EXPECT_EQ(fieldOf(s, 2, 4, "Acres"), TValue(160.0));
    EXPECT_EQ(fieldOf(s, 2, 4, "YieldMost"), TValue(40.5));
    EXPECT_EQ(fieldOf(s, 2, 4, "YieldLow"), TValue{});
    EXPECT_EQ(fieldOf(s, 2, 4, "Insurance"), TValue(true));
    EXPECT_EQ(fieldOf(s, 2, 4, "SPE"), TValue(false));
    EXPECT_EQ(fieldOf(s, 2, 4, "GMSD"), TValue(7.25));
    EXPECT_EQ(fieldOf(s, 2, 4, "D1"), TValue{});

    EXPECT_EQ(fieldOf(s, 1, 1, "Crop"), TValue(10));
    EXPECT_EQ(fieldOf(s, 1, 1, "SFI"), TValue(3));
    EXPECT_EQ(fieldOf(s, 1, 1, "CoverageLevel"), TValue(3));
    EXPECT_EQ(fieldOf(s, 1, 1, "Insurance"), TValue(false));

    EXPECT_EQ(fieldOf(s, 8, 32, "Crop"), TValue(1));
    EXPECT_EQ(fieldOf(s, 8, 32, "Unit"), TValue(std::string("pounds")));
    EXPECT_EQ(fieldOf(s, 8, 32, "CoverageLevel"), TValue(1));

    // Units came from the crop list as filtered by the file's risk area, not the old farm's.
    ASSERT_FALSE(units.askedRiskAreas.empty());
    for (int r : units.askedRiskAreas)
        EXPECT_EQ(r, 8);
    // The file's risk area replaces the open one. The raw legacy block is kept as read, next to
    // the records built from it.
    EXPECT_EQ(opened.values.riskAreaIndex[0], 8);
    EXPECT_EQ(opened.values.legacy.At(2, 4, 0), 11.0f);
    EXPECT_EQ(opened.values.TRW, 0);
}

// Risk area index 0 makes the lookup return "", which is stored as a null Unit, not an empty
// string. Old number 1 maps to crop 2.
TEST_F(RiskDataTest, ACropNotOfferedInTheFilesRiskAreaGetsNoUnit) {
    FileLayout layout;
    layout.version = 908;
    layout.risk.fill(0); // the lookup offers nothing in risk area 1
    layout.legacy = {{1, 1, {{0, 1.0f}}}};
    FarmState opened;
    ASSERT_TRUE(openBytes(BuildFile(layout), opened));
    EXPECT_EQ(fieldOf(opened.store, 1, 1, "Crop"), TValue(2));
    EXPECT_EQ(fieldOf(opened.store, 1, 1, "Unit"), TValue{});
}

// Version 907 stores 16 fields per scenario: 8 records at field 16 plus record (1,1) make 9. Old
// number 5 maps to crop 19, and Acres is the scenario number, so (6,16) has 6 acres.
TEST_F(RiskDataTest, Version907HasSixteenFieldsPerScenario) {
    FileLayout layout;
    layout.version = 907;
    layout.legacyFieldsPerScenario = 16;
    layout.risk.fill(8);
    for (int s = 1; s <= 8; ++s)
        layout.legacy.push_back({s, 16, {{0, 5.0f}, {2, static_cast<float>(s)}}});
    layout.legacy.push_back({1, 1, {{0, 1.0f}}});
    layout.descriptions[0] = "old plan";

    FarmState opened;
    opened.values.legacy.At(3, 20, 0) = 4.0f; // must not survive: fields 17..32 become 0
    const auto result = openBytes(BuildFile(layout), opened);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->version, 907);
    EXPECT_EQ(opened.store.RecordCount(), 9);
    for (auto [scenario, field] : keysOf(opened.store))
        EXPECT_LE(field, 16) << "scenario " << scenario;
    EXPECT_EQ(fieldOf(opened.store, 6, 16, "Crop"), TValue(19));
    EXPECT_EQ(fieldOf(opened.store, 6, 16, "Acres"), TValue(6.0));
    EXPECT_EQ(opened.values.descriptions[0], "old plan");
    for (int s = 1; s <= 8; ++s)
        for (int f = 17; f <= 32; ++f)
            for (int v = 0; v < 40; ++v)
                ASSERT_EQ(opened.values.legacy.At(s, f, v), 0.0f) << s << " " << f << " " << v;
    // A slot the file did not set keeps the start value of -1 for the coverage index.
    EXPECT_EQ(opened.values.legacy.At(1, 2, 11), -1.0f);
}

// 8 scenarios × 32 fields = 256 slots. Value 11 of each slot starts at -1, and all other values
// start at 0.
TEST_F(RiskDataTest, LegacyStartStateIsZeroExceptTheCoverageLevelIndex) {
    const LegacyValueBlock block;
    int minusOnes = 0;
    for (int s = 1; s <= 8; ++s)
        for (int f = 1; f <= 32; ++f)
            for (int v = 0; v < 40; ++v) {
                const float x = block.At(s, f, v);
                if (v == 11)
                    minusOnes += x == -1.0f;
                else
                    ASSERT_EQ(x, 0.0f);
            }
    EXPECT_EQ(minusOnes, 256);
}

// ----------------------------------------------------------------------------- refused files

struct RefusedCase {
    const char* name;
    std::function<std::vector<std::uint8_t>(std::vector<std::uint8_t> valid)> make;
    ScenarioFileError::Kind kind;
    const char* says = nullptr; // a part of the message that tells what is wrong
};

// Every case is opened into the same live state. After each refusal, that state must be unchanged
// byte for byte, with no reset between cases.
TEST_F(RiskDataTest, RefusedFilesLeaveTheStateExactlyAsItWas) {
    FarmState sample;
    FillSample(sample);
    const std::vector<std::uint8_t> valid = EncodeScenarioFile(sample.store, sample.values);
    // Body words are stored complemented, so the value is written as its complement,
    // little-endian. For example, setWord(b, 41248, 22) makes the reader see risk area index 22.
    auto setWord = [](std::vector<std::uint8_t> b, std::size_t at, std::int32_t stored) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<std::uint8_t>(~(static_cast<std::uint32_t>(stored) >> (8 * i)));
        return b;
    };
    // std::min keeps a cut longer than the file from padding it with zeros.
    auto cut = [](std::size_t length) {
        return [length](std::vector<std::uint8_t> b) {
            b.resize(std::min(length, b.size()));
            return b;
        };
    };
    // Ignores the valid file and builds a hand-made older-version file from the layout.
    auto old = [](FileLayout layout) {
        return [layout](std::vector<std::uint8_t>) { return BuildFile(layout); };
    };
    FileLayout nanLandUse;
    nanLandUse.version = 908;
    nanLandUse.legacy = {{1, 1, {{0, 1.0f}, {1, std::nanf("")}}}};
    FileLayout hugeCoverage;
    hugeCoverage.version = 908;
    hugeCoverage.legacy = {{1, 1, {{0, 1.0f}, {11, 3e9f}}}};

    // A version 910 file whose one stored record has the given key and values.
    auto withRecord = [](int scenario, int field,
                         const std::vector<std::pair<std::string, TValue>>& values = {}) {
        FarmState odd;
        AddRecord(odd.store, scenario, field, values);
        FileLayout layout;
        layout.version = 910;
        layout.packet = WriteDataPacket(odd.store);
        return [layout](std::vector<std::uint8_t>) { return BuildFile(layout); };
    };
    // A version 910 file of the sample whose store packet is changed by `damage`.
    auto withPacket = [&sample](std::function<void(std::vector<std::uint8_t>&)> damage) {
        FileLayout layout;
        layout.version = 910;
        layout.packet = WriteDataPacket(sample.store);
        damage(*layout.packet);
        return [layout](std::vector<std::uint8_t>) { return BuildFile(layout); };
    };
    // The 16-bit metadata size at packet offset 22 is also the offset of the first row's status
    // byte, which firstRowStatus overwrites.
    auto metadataOf = [](const std::vector<std::uint8_t>& packet) {
        return static_cast<std::size_t>(packet[22] | packet[23] << 8);
    };
    // The packet's row count set to `rows`, with blank rows (status, 13 null map bytes of 0x55)
    // appended up to `written` rows in all.
    auto blankRows = [&](std::int32_t rows, std::int32_t written) {
        // Appends rows from the sample's stored row count up to written, then patches the 32-bit
        // row count at packet offset 14. The 2^31 - 1 case claims far more rows than the 600000
        // actually appended.
        return withPacket([rows, written, &sample](std::vector<std::uint8_t>& p) {
            for (std::int32_t r = sample.store.StoredRowCount(); r < written; ++r) {
                p.push_back(0);
                p.insert(p.end(), 13, 0x55);
            }
            for (int i = 0; i < 4; ++i)
                p[14 + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(rows) >> (8 * i));
        });
    };
    auto firstRowStatus = [&](std::uint8_t status) {
        return withPacket([&, status](std::vector<std::uint8_t>& p) { p[metadataOf(p)] = status; });
    };
    // The version word is in the plain header, so it is written uncomplemented at offset 4.
    auto version = [&](std::int32_t v) {
        return [v](std::vector<std::uint8_t> b) {
            for (int i = 0; i < 4; ++i)
                b[4 + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i));
            return b;
        };
    };
    auto appended = [](std::size_t count) {
        return [count](std::vector<std::uint8_t> b) {
            b.insert(b.end(), count, 0);
            return b;
        };
    };
    FileLayout nanCrop;
    nanCrop.version = 908;
    nanCrop.legacy = {{2, 3, {{0, std::nanf("")}}}};
    FileLayout negativeLandUse;
    negativeLandUse.version = 908;
    negativeLandUse.legacy = {{1, 4, {{0, 5.0f}, {1, -2.0f}}}};
    FileLayout landUseFour;
    landUseFour.version = 908;
    // Valid land use indexes are 0 to 2 (land uses 1 to 3), so index 3 is refused. Valid coverage
    // indexes are 0 to 3 (levels 1 to 4), so index 4 is refused.
    landUseFour.legacy = {{1, 4, {{0, 5.0f}, {1, 3.0f}}}};
    FileLayout coverageFive = landUseFour;
    coverageFive.legacy = {{1, 4, {{0, 5.0f}, {11, 4.0f}}}};
    // A well-formed 909 file, relabelled 908, has bytes beyond the 908 layout and is refused for
    // them.
    FileLayout v909;
    v909.version = 909;
    v909.packet = WriteDataPacket(sample.store);
    FileLayout old908WithTail;
    old908WithTail.version = 908;
    old908WithTail.legacy = {{1, 1, {{0, 1.0f}}}};

    using K = ScenarioFileError::Kind;
    // Fewer than four bytes, or a wrong magic, gives NotAScenarioFile. With the magic present,
    // every shortfall is Damaged. Cuts at 200, 20000, 41500 and 41692 fall in the header, the
    // legacy block, the descriptions and just before the packet length word. A description length
    // of 51 exceeds the 50-byte slot. 257 records exceed the 8 × 32 = 256 the store can hold.
    const std::vector<RefusedCase> cases = {
        {"empty file", cut(0), K::NotAScenarioFile},
        {"three bytes", cut(3), K::NotAScenarioFile},
        {"wrong magic",
         [](auto b) {
             b[0] ^= 1;
             return b;
         },
         K::NotAScenarioFile},
        {"text file",
         [](auto) {
             return std::vector<std::uint8_t>{'h', 'e', 'l', 'l', 'o'};
         },
         K::NotAScenarioFile},
        {"magic only", cut(4), K::Damaged},
        {"header cut", cut(200), K::Damaged},
        {"legacy block cut", cut(20000), K::Damaged},
        {"descriptions cut", cut(41500), K::Damaged},
        {"no packet length", cut(41692), K::Damaged},
        {"packet cut", [&](auto b) { return cut(b.size() - 1)(b); }, K::Damaged},
        {"negative packet length", [&](auto b) { return setWord(b, 41692, -5); }, K::Damaged},
        {"huge packet length", [&](auto b) { return setWord(b, 41692, 0x7FFFFFFF); }, K::Damaged},
        {"short packet length", [&](auto b) { return setWord(b, 41692, 100); }, K::Damaged},
        {"packet magic damaged",
         [](auto b) {
             b[41696] ^= 0x10;
             return b;
         },
         K::Damaged},
        {"description length 51",
         [](auto b) {
             b[41284] = static_cast<std::uint8_t>(~51u);
             return b;
         },
         K::Damaged},
        {"risk area index 22", [&](auto b) { return setWord(b, 41248, 22); }, K::Damaged},
        {"soil type index -2", [&](auto b) { return setWord(b, 41216 + 12, -2); }, K::Damaged},
        {"908 land use NaN", old(nanLandUse), K::Damaged},
        {"908 coverage level beyond any index", old(hugeCoverage), K::Damaged},
        {"record of scenario 9", withRecord(9, 1), K::Damaged},
        {"record of field 33", withRecord(1, 33), K::Damaged},
        {"record of field 0", withRecord(1, 0), K::Damaged},
        // The store holds at most 8 x 32 records: a larger count is refused before anything is
        // allocated for its rows.
        {"257 records", blankRows(257, 257), K::Damaged, "claims 257 records, more than the 256"},
        {"600 000 blank rows (8 MB)", blankRows(600000, 600000), K::Damaged,
         "claims 600000 records, more than the 256"},
        {"row count 2^31 - 1", blankRows(0x7FFFFFFF, 600000), K::Damaged,
         "claims 2147483647 records"},
        // Only the known versions, each exactly as long as its layout says.
        {"version 909 read as 908", [&](auto) { return version(908)(BuildFile(v909)); }, K::Damaged,
         "bytes after the end of its layout"},
        {"version 912", version(912), K::Damaged,
         "format version 912 is not one of the versions 907 to 911"},
        {"version 0", version(0), K::Damaged, "format version 0 is not"},
        {"version -1", version(-1), K::Damaged, "format version -1 is not"},
        {"version 2147483647", version(0x7FFFFFFF), K::Damaged, "format version 2147483647 is not"},
        {"version 906", version(906), K::Damaged, "format version 906 is not"},
        {"a byte after the packet", appended(1), K::Damaged,
         "length of the stored scenarios does not match the file"},
        {"four bytes after the packet", appended(4), K::Damaged,
         "length of the stored scenarios does not match the file"},
        {"bytes after a 908 file", [&](auto) { return appended(8)(BuildFile(old908WithTail)); },
         K::Damaged, "it has 8 bytes after the end of its layout"},
        {"header's packet length differs",
         [](auto b) {
             b[8] ^= 0x01;
             return b;
         },
         K::Damaged, "header's length of the stored scenarios differs"},
        // Rows the program never writes: a change log's deleted or modified rows.
        {"deleted row", firstRowStatus(0x02), K::Damaged,
         "the record ScenarioID 1, FieldID 1 is marked as changed or deleted (row status 0x02)"},
        {"modified row", firstRowStatus(0x08), K::Damaged,
         "the record ScenarioID 1, FieldID 1 is marked as changed or deleted (row status 0x08)"},
        {"superseded row", firstRowStatus(0x01), K::Damaged, "(row status 0x01)"},
        // Values the program can never write, named with their scenario and field.
        {"crop 999", withRecord(2, 3, {{"Crop", 999}}), K::Damaged,
         "field 3 of scenario 2 has Crop 999, which is not a crop code of the crop list (1 to 40)"},
        {"crop -5", withRecord(2, 3, {{"Crop", -5}}), K::Damaged,
         "field 3 of scenario 2 has Crop -5, which is not a crop code"},
        {"crop 0", withRecord(2, 3, {{"Crop", 0}}), K::Damaged, "has Crop 0"},
        {"land use 77", withRecord(4, 1, {{"SFI", 77}}), K::Damaged,
         "field 1 of scenario 4 has SFI 77, which is not a land use (1 to 3)"},
        {"coverage level 9", withRecord(4, 2, {{"CoverageLevel", 9}}), K::Damaged,
         "field 2 of scenario 4 has CoverageLevel 9, which is not a coverage level (1 to 4)"},
        {"908 land use -2", old(negativeLandUse), K::Damaged,
         "field 4 of scenario 1 has no valid land use index (-2)"},
        {"908 land use index 3", old(landUseFour), K::Damaged,
         "field 4 of scenario 1 has no valid land use index (3)"},
        {"908 coverage level index 4", old(coverageFive), K::Damaged,
         "field 4 of scenario 1 has no valid coverage level index (4)"},
        {"908 crop number NaN", old(nanCrop), K::Damaged,
         "field 3 of scenario 2 has no valid old crop number (nan)"},
    };

    // The TRW and a legacy value differ from the sample, so an open that overwrote only part of
    // the state would show.
    FarmState live;
    FillSample(live);
    live.values.TRW = 514070;
    live.values.legacy.At(1, 1, 0) = 7.0f;
    const auto storeBefore = StoreBytes(live.store);
    const FarmValues valuesBefore = live.values;

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            openBytes(c.make(valid), live);
            ADD_FAILURE() << "opened";
        } catch (const ScenarioFileError& e) {
            EXPECT_EQ(e.GetKind(), c.kind);
            // NotAScenarioFile always carries the fixed text "Invalid Data File". Damaged messages
            // quote the file's path and say "damaged or incomplete".
            if (c.kind == K::NotAScenarioFile) {
                EXPECT_STREQ(e.what(), "Invalid Data File");
            } else {
                EXPECT_NE(std::string(e.what()).find("\"" + file.FileName.string() + "\""),
                          std::string::npos)
                    << e.what();
                EXPECT_NE(std::string(e.what()).find("damaged or incomplete"), std::string::npos);
                if (c.says)
                    EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
            }
            EXPECT_STREQ(ScenarioFileError::Title(), "Error");
        }
        // Checked whether or not the open threw, so an accepted file that changed the state also
        // fails.
        EXPECT_EQ(StoreBytes(live.store), storeBefore);
        EXPECT_TRUE(live.values == valuesBefore);
    }
}

// Any TRW is saved and read back unchanged. For example, 401023 reads as meridian 4, range 1,
// township 23. Township 0, range 31 and meridian 3 do not decode.
TEST_F(RiskDataTest, AnyLocationIsKeptButOnlyARealOneIsShownAsALocation) {
    // The program saves whatever location the user typed, found or not.
    const std::pair<std::int32_t, const char*> cases[] = {
        {0, "none"},
        {401023, "township 23, range 1, meridian 4 (TRW 401023)"},
        {626126, "township 126, range 26, meridian 6 (TRW 626126)"},
        {-5, "TRW -5 (not a land location)"},
        {-401023, "TRW -401023 (not a land location)"},
        {401000, "TRW 401000 (not a land location)"}, // township 0
        {431023, "TRW 431023 (not a land location)"}, // range 31
        {301023, "TRW 301023 (not a land location)"}, // meridian 3
        {2147483647, "TRW 2147483647 (not a land location)"},
    };
    for (const auto& [trw, shown] : cases) {
        SCOPED_TRACE(trw);
        FarmState state;
        FillSample(state);
        state.values.TRW = trw;
        FarmState opened;
        ASSERT_TRUE(openBytes(EncodeScenarioFile(state.store, state.values), opened));
        EXPECT_EQ(opened.values.TRW, trw);
        EXPECT_EQ(LocationText(opened.values.TRW), shown);
        // DecodeTRW succeeds exactly where the text starts with "township". A TRW of 0 shows
        // "none" and does not decode.
        EXPECT_EQ(DecodeTRW(trw).has_value(), std::string(shown).starts_with("township"));
    }
}

// Open returns an empty optional for a missing file and leaves the store and TRW as FillSample set
// them.
TEST_F(RiskDataTest, AMissingFileChangesNothing) {
    FarmState live;
    FillSample(live);
    const auto before = StoreBytes(live.store);
    file.FileName = folder / "absent.crs";
    EXPECT_FALSE(file.Open(live, units.Function()));
    EXPECT_EQ(StoreBytes(live.store), before);
    EXPECT_EQ(live.values.TRW, 401023);
}

TEST_F(RiskDataTest, A64MegabyteFileOfNoiseIsRefused) {
    // 64 MiB filled four bytes at a time from a fixed-seed generator, so every run opens the same
    // noise.
    std::vector<std::uint8_t> noise(64u << 20);
    std::mt19937 random(1234);
    for (std::size_t i = 0; i < noise.size(); i += 4) {
        const std::uint32_t r = random();
        std::memcpy(&noise[i], &r, 4);
    }
    FarmState live;
    FillSample(live);
    const auto before = StoreBytes(live.store);
    try {
        openBytes(noise, live);
        ADD_FAILURE() << "opened";
    } catch (const ScenarioFileError& e) {
        EXPECT_EQ(e.GetKind(), ScenarioFileError::Kind::NotAScenarioFile);
    }
    // The same noise behind a valid magic number: the layout reads only what it needs, and the
    // lengths in the noise do not fit the file.
    noise[0] = 0x5A, noise[1] = 0x65, noise[2] = 0x2B, noise[3] = 0x01;
    noise[4] = 0x8F, noise[5] = 0x03, noise[6] = 0, noise[7] = 0; // version 911
    try {
        openBytes(noise, live);
        ADD_FAILURE() << "opened";
    } catch (const ScenarioFileError& e) {
        EXPECT_EQ(e.GetKind(), ScenarioFileError::Kind::Damaged);
    }
    EXPECT_EQ(StoreBytes(live.store), before);
}

// ----------------------------------------------------------------------------- saving

TEST_F(RiskDataTest, SaveReplacesTheFileAndLeavesNoTemporaryFile) {
    // A 3-byte file is already in place. Save must replace it, and afterwards farm.crs must be the
    // folder's only file.
    WriteAll(file.FileName, {1, 2, 3});
    FarmState state;
    FillSample(state);
    file.Save(state);
    EXPECT_EQ(ReadAll(file.FileName), EncodeScenarioFile(state.store, state.values));
    EXPECT_EQ(filesInFolder(), std::vector<fs::path>{"farm.crs"});
}

// Saving into a folder that does not exist gives CannotWrite with the system's reason text, and
// the folder is not created.
TEST_F(RiskDataTest, SaveIntoAMissingFolderFailsWithTheSystemsReason) {
    file.FileName = folder / "no such folder" / "farm.crs";
    FarmState state;
    try {
        file.Save(state);
        ADD_FAILURE() << "saved";
    } catch (const ScenarioFileError& e) {
        EXPECT_EQ(e.GetKind(), ScenarioFileError::Kind::CannotWrite);
        EXPECT_NE(std::string(e.what()).find("No such file or directory"), std::string::npos)
            << e.what();
    }
    EXPECT_FALSE(fs::exists(file.FileName.parent_path()));
}

// Caption is the program title followed by the file name and, in parentheses, its folder. The
// panel text is the name without folder or extension.
TEST_F(RiskDataTest, CaptionNamesTheFileAndItsFolder) {
    file.FileName = "/home/farmer/plans/north.crs";
    EXPECT_EQ(file.Caption(),
              "Tillwise$ (Version 5.20 - March 12, 2020)  - north.crs (/home/farmer/plans)");
    EXPECT_EQ(file.FileNamePanelText(), "north");
}

} // namespace
