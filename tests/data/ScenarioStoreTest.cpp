// The scenario store cdsRisk: its record layout, copying and emptying scenarios, the blank test,
// keyed access from a per-column table and the data packet round trip.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "BuiltInTables.h"
#include "TablePicture.h"
#include "data/DataPacket.h"

#include <functional>

namespace tillwise {
namespace {

// Every test runs against the one data module that testing::LoadedDataModule() returns, held here
// by reference, so records left by one test would reach the next. SetUp and TearDown therefore
// empty the store on both sides of each test.
class ScenarioStore : public ::testing::Test {
protected:
    void SetUp() override { dm.ClearStore(); }
    void TearDown() override { dm.ClearStore(); }

    // A record with its key, a crop and the given CM; other fields null.
    void AddRecord(int scenario, int field, int crop, double cm) {
        // AppendFieldRecord gives the record its ScenarioID and FieldID. Crop and CM are then
        // written on that same current record through a separate Edit and Post, and every other
        // field stays null.
        dm.AppendFieldRecord(scenario, field);
        dm.cdsRisk.Edit();
        dm.cdsRisk.FieldByName("Crop").SetInteger(crop);
        dm.cdsRisk.FieldByName("CM").SetFloat(cm);
        dm.cdsRisk.Post();
    }
    // Walks cdsRisk from first to last and returns each record's (ScenarioID, FieldID) pair in
    // walk order. It leaves the cursor past the last record, so callers that need a record
    // afterwards look it up again.
    std::vector<std::pair<int, int>> Keys() {
        std::vector<std::pair<int, int>> keys;
        for (dm.cdsRisk.First(); !dm.cdsRisk.Eof(); dm.cdsRisk.Next())
            keys.emplace_back(dm.cdsRisk.AsInteger("ScenarioID"), dm.cdsRisk.AsInteger("FieldID"));
        return keys;
    }
    TdmRisk& dm = testing::LoadedDataModule();
};

TEST_F(ScenarioStore, RecordHasTheFixedFieldsInOrder) {
    const auto& defs = dm.cdsRisk.Defs();
    // The record has 52 fields in all. The probes pin names at chosen positions: B1 at 17 through
    // B14 at 30 fill fourteen consecutive positions, followed by B at 31 and C1 at 32.
    ASSERT_EQ(defs.size(), 52u);
    const std::vector<std::pair<int, std::string>> probes = {
        {0, "ScenarioID"}, {1, "FieldID"},    {2, "Description"},
        {4, "Crop"},       {13, "Insurance"}, {15, "CoverageLevel"},
        {17, "B1"},        {30, "B14"},       {31, "B"},
        {32, "C1"},        {39, "C"},         {40, "CM"},
        {43, "GMSD"},      {44, "D1"},        {48, "MaltBarley"},
        {51, "PriceMost2"}};
    for (const auto& [i, name] : probes)
        EXPECT_EQ(defs[i].name, name) << i;
    // Description is a 50-character text. Position 3 is checked only for its size of 8, and
    // positions 14 and 16 only for their types.
    EXPECT_EQ(defs[2].type, FieldType::Text);
    EXPECT_EQ(defs[2].size, 50);
    EXPECT_EQ(defs[3].size, 8);
    EXPECT_EQ(defs[14].type, FieldType::Bool);
    EXPECT_EQ(defs[16].type, FieldType::Float64);
    EXPECT_EQ(dm.cdsRisk.StoredRowCount(), 0) << "the store starts empty";
}

TEST_F(ScenarioStore, EmptyingAScenarioKeepsTheOthersInOrder) {
    // Nine records: scenarios 1, 3 and 5, each with fields 1 to 3. Crop is the scenario number and
    // CM is the field number.
    for (int s : {1, 3, 5})
        for (int f = 1; f <= 3; ++f)
            AddRecord(s, f, s, f);
    // Removes only the three records of scenario 3. The six that remain still walk in ascending
    // (scenario, field) order.
    dm.EmptyScenarioDataSet(3);
    EXPECT_EQ(Keys(),
              (std::vector<std::pair<int, int>>{{1, 1}, {1, 2}, {1, 3}, {5, 1}, {5, 2}, {5, 3}}));
    dm.EmptyScenarioDataSet(4); // blank: nothing changes
    EXPECT_EQ(Keys().size(), 6u);
    // Scenario 3 is blank once emptied, just like a scenario that never had records, while 5 keeps
    // its three.
    EXPECT_TRUE(dm.ScenarioIsBlank(3));
    EXPECT_FALSE(dm.ScenarioIsBlank(5));
}

TEST_F(ScenarioStore, CopyingAFullScenarioKeepsPositionsGapsNullsAndResults) {
    // Adds 31 records to scenario 2: fields 1 to 32 with 7 skipped, Crop 9, and CM ten times the
    // field number, so field 5 gets CM 50.
    for (int f = 1; f <= 32; ++f)
        if (f != 7) // a gap left by an old file
            AddRecord(2, f, 9, 10.0 * f);
    // Field 5 also gets values AddRecord never sets, including a negative one and SPE as false, so
    // the copy has to keep a false apart from a null.
    ASSERT_TRUE(dm.FindFieldRecord(2, 5));
    dm.cdsRisk.Edit();
    dm.cdsRisk.FieldByName("D3").SetFloat(-4.5);
    dm.cdsRisk.FieldByName("GMSD").SetFloat(12.25);
    dm.cdsRisk.FieldByName("SPE").SetBoolean(false);
    dm.cdsRisk.Post();

    // Copies scenario 2 into the empty scenario 6. Every check below compares a copy with the
    // source record that has the same field number.
    dm.CopyScenarioDataSet(2, 6);
    std::vector<int> copied;
    for (dm.cdsRisk.First(); !dm.cdsRisk.Eof(); dm.cdsRisk.Next()) {
        // Only the copies are compared; the walk also passes the 31 source records.
        if (dm.cdsRisk.AsInteger("ScenarioID") != 6)
            continue;
        const int f = dm.cdsRisk.AsInteger("FieldID");
        copied.push_back(f);
        ASSERT_TRUE(dm.FindFieldRecord(2, f));
        std::vector<TValue> source;
        // Position 0 is the ScenarioID, which is 2 in the source and 6 in the copy, so only
        // positions 1 to 51 are compared.
        for (int i = 1; i < 52; ++i)
            source.push_back(dm.cdsRisk.Get(i));
        // This lookup also returns the cursor to the copy the walk stands on, so the following
        // Next carries on the walk from there.
        ASSERT_TRUE(dm.FindFieldRecord(6, f));
        for (int i = 1; i < 52; ++i)
            EXPECT_EQ(dm.cdsRisk.Get(i), source[i - 1]) << "field " << f << " position " << i;
    }
    std::vector<int> expected;
    for (int f = 1; f <= 32; ++f)
        if (f != 7)
            expected.push_back(f);
    // The copies keep the source's field numbers, gap at 7 included, and are not renumbered 1 to
    // 31.
    EXPECT_EQ(copied, expected);
    ASSERT_TRUE(dm.FindFieldRecord(6, 5));
    EXPECT_EQ(dm.cdsRisk.AsFloat("D3"), -4.5);
    EXPECT_EQ(dm.cdsRisk.AsFloat("GMSD"), 12.25);
    // Fields that were never written stay null in the copy.
    EXPECT_TRUE(dm.cdsRisk.IsNull("Acres"));
    EXPECT_TRUE(dm.cdsRisk.IsNull("Description"));
    EXPECT_FALSE(dm.cdsRisk.IsNull("SPE"));
    // 31 source records plus 31 copies.
    EXPECT_EQ(dm.cdsRisk.StoredRowCount(), 62);
}

TEST_F(ScenarioStore, CopyingABlankScenarioAppendsNothing) {
    // Scenario 4 holds nothing, so copying it into 8 must leave only the record of scenario 1 and
    // create none for 8.
    AddRecord(1, 1, 2, 5);
    dm.CopyScenarioDataSet(4, 8);
    EXPECT_EQ(Keys(), (std::vector<std::pair<int, int>>{{1, 1}}));
    EXPECT_TRUE(dm.ScenarioIsBlank(8));
}

TEST_F(ScenarioStore, ARecordWithOnlyItsKeyIsNotBlank) {
    // The appended record holds only its key, yet scenario 4 already counts as not blank.
    dm.AppendFieldRecord(4, 1);
    EXPECT_FALSE(dm.ScenarioIsBlank(4));
    EXPECT_TRUE(dm.ScenarioIsBlank(3));
    EXPECT_THROW(dm.AppendFieldRecord(4, 1), TableError) << "the key is unique";
    // The refused record is gone: the store walks and takes new records as before.
    dm.AppendFieldRecord(4, 2);
    // Only (4,1) and the new (4,2) are present, so the refused duplicate left no record behind.
    EXPECT_EQ(Keys(), (std::vector<std::pair<int, int>>{{4, 1}, {4, 2}}));
}

TEST_F(ScenarioStore, KeyedAccessWithAPerColumnTable) {
    // A one-record table with the field-record layout, filled in as a column would be, then
    // written onto the store record under the cursor.
    TTable column("column");
    column.Define(FieldRecordFields());
    column.Append();
    column.FieldByName("ScenarioID").SetInteger(99); // positions 1 and 2 are not written back
    column.FieldByName("FieldID").SetInteger(99);
    column.FieldByName("Description").SetString("North quarter");
    column.FieldByName("Acres").SetFloat(160);
    column.FieldByName("PriceMost2").SetFloat(6.25);
    column.Post();

    // Appended out of order, (1,2) before (1,1), to show that the store orders records by key and
    // not by arrival.
    AddRecord(1, 2, 3, 1.5);
    AddRecord(1, 1, 2, 0.5);
    EXPECT_EQ(Keys(), (std::vector<std::pair<int, int>>{{1, 1}, {1, 2}})) << "ascending key order";
    ASSERT_TRUE(dm.FindFieldRecord(1, 2));
    // Copies the column's record onto the current store record (1,2). The 99s are not carried
    // over, since the record is still found under (1,2) below.
    dm.WriteFieldRecord(column);
    ASSERT_TRUE(dm.FindFieldRecord(1, 2));
    EXPECT_EQ(dm.cdsRisk.AsString("Description"), "North quarter");
    EXPECT_EQ(dm.cdsRisk.AsFloat("Acres"), 160);
    EXPECT_TRUE(dm.cdsRisk.IsNull("Crop")) << "a null in the column overwrites the store";
    EXPECT_TRUE(dm.cdsRisk.IsNull("CM"));

    TTable other("other");
    other.Define(FieldRecordFields());
    other.Append();
    ASSERT_TRUE(dm.FindFieldRecord(1, 1));
    // Reads the current store record (1,1) into other's open appended record, which is then
    // posted; its ScenarioID, Crop and CM come from the store.
    dm.ReadFieldRecord(other);
    other.Post();
    EXPECT_EQ(other.AsInteger("ScenarioID"), 1);
    EXPECT_EQ(other.AsInteger("Crop"), 2);
    EXPECT_EQ(other.AsFloat("CM"), 0.5);

    // No record exists for field 3 of scenario 1.
    EXPECT_FALSE(dm.FindFieldRecord(1, 3));
    ASSERT_TRUE(dm.FindFieldRecord(1, 1));
    // Deletes the record under the cursor, (1,1), leaving only the record the column was written
    // to.
    dm.DeleteFieldRecord();
    EXPECT_EQ(Keys(), (std::vector<std::pair<int, int>>{{1, 2}}));
}

TEST_F(ScenarioStore, PacketHasTheDocumentedHeaderAndRoundTrips) {
    AddRecord(1, 1, 2, 12.5);
    AddRecord(1, 2, 9, -3.25);
    ASSERT_TRUE(dm.FindFieldRecord(1, 2));
    dm.cdsRisk.Edit();
    dm.cdsRisk.FieldByName("Description").SetString("Home place");
    dm.cdsRisk.FieldByName("Insurance").SetBoolean(true);
    dm.cdsRisk.Post();
    const auto packet = dm.StoreToPacket();
    // At least 24 bytes, so every header byte read below lies inside the packet.
    ASSERT_GE(packet.size(), 24u);
    const std::uint8_t magic[] = {0x96, 0x19, 0xE0, 0xBD};
    // The first four bytes must equal these fixed values.
    EXPECT_EQ(std::memcmp(packet.data(), magic, 4), 0);
    // Low byte first: packet[12] plus 256 times packet[13] must give 52.
    EXPECT_EQ(packet[12] | packet[13] << 8, 52);
    EXPECT_EQ(packet[14], 2);
    // Read the same way from bytes 22 and 23, low byte first.
    EXPECT_EQ(packet[22] | packet[23] << 8, 872) << "metadata length of the store";

    // Emptying first makes the restore the only source of the two records.
    dm.ClearStore();
    EXPECT_TRUE(dm.ScenarioIsBlank(1));
    dm.StoreFromPacket(packet);
    EXPECT_EQ(Keys(), (std::vector<std::pair<int, int>>{{1, 1}, {1, 2}}));
    ASSERT_TRUE(dm.FindFieldRecord(1, 2));
    EXPECT_EQ(dm.cdsRisk.AsString("Description"), "Home place");
    EXPECT_TRUE(dm.cdsRisk.AsBoolean("Insurance"));
    EXPECT_EQ(dm.cdsRisk.AsFloat("CM"), -3.25);
    EXPECT_TRUE(dm.cdsRisk.IsNull("SPE"));

    auto damaged = packet;
    // Cutting off the last five bytes gives a packet that has to be refused.
    damaged.resize(damaged.size() - 5);
    // Added after the packet was taken, so the expected keys show that the store kept its current
    // contents and took nothing from the damaged packet.
    AddRecord(7, 1, 2, 0);
    EXPECT_THROW(dm.StoreFromPacket(damaged), DataPacketError);
    EXPECT_EQ(Keys(), (std::vector<std::pair<int, int>>{{1, 1}, {1, 2}, {7, 1}}))
        << "a damaged packet leaves the store as it was";
}

TEST_F(ScenarioStore, ARefusedOperationLeavesTheWholeStoreAsItWas) {
    // A column whose Acres hold a text that is no number, as a damaged column would.
    TTable badColumn("column");
    // Starts from the field-record layout and turns position 6, the Acres field that the SetString
    // below writes, into a 10-character text, so that a non-number can be stored there.
    std::vector<FieldDef> defs = FieldRecordFields();
    defs[6].type = FieldType::Text;
    defs[6].size = 10;
    badColumn.Define(defs);
    // A row of kStoreFieldCount nulls, then an edit that fills two fields; every other field stays
    // null.
    badColumn.AppendRow(std::vector<TValue>(kStoreFieldCount));
    badColumn.Edit();
    badColumn.FieldByName("Description").SetString("East half");
    badColumn.FieldByName("Acres").SetString("many");
    badColumn.Post();

    // Leaves an edit open that moves record (1,3) onto key (1,1), which is already held, so any
    // step that must post this edit first is refused.
    auto pendingKeyClash = [this] {
        ASSERT_TRUE(dm.FindFieldRecord(1, 3));
        dm.cdsRisk.Edit();
        dm.cdsRisk.FieldByName("FieldID").SetInteger(1);
    };
    struct Case {
        const char* name;
        std::function<void()> before;
        std::function<void()> refused;
        const char* message;
    };
    // Each case runs against the five records that fill adds. Copying scenario 1 into 2 clashes
    // with the (2,2) record, and appending (1,2) repeats a held key.
    const std::vector<Case> cases = {
        {"copy into a scenario that still holds a record", [] {},
         [this] { dm.CopyScenarioDataSet(1, 2); }, "key violation"},
        {"write of a value the store cannot take", [] {}, [&] { dm.WriteFieldRecord(badColumn); },
         "'many' is not a valid number for field 'Acres'"},
        {"append of a key the store holds", [] {}, [this] { dm.AppendFieldRecord(1, 2); },
         "key violation"},
        {"emptying while an edit that cannot be posted is open", pendingKeyClash,
         [this] { dm.EmptyScenarioDataSet(1); }, "key violation"},
        {"copying while an edit that cannot be posted is open", pendingKeyClash,
         [this] { dm.CopyScenarioDataSet(1, 5); }, "key violation"},
        {"opening a damaged packet", [] {},
         [this] {
             // Three bytes cannot form a packet. The expected message is empty, and find of an
             // empty string always succeeds, so any error text passes.
             dm.StoreFromPacket(std::vector<std::uint8_t>{1, 2, 3});
         },
         ""},
    };
    // Rebuilds the same five records with Crop s+f and CM s*10+f, so (2,2) gets Crop 4 and CM 22.
    // The cursor is left on (1,2).
    auto fill = [this] {
        dm.ClearStore();
        for (auto [s, f] : {std::pair{1, 1}, {1, 2}, {1, 3}, {2, 2}, {3, 1}})
            AddRecord(s, f, s + f, s * 10.0 + f);
        ASSERT_TRUE(dm.FindFieldRecord(1, 2));
    };
    // Compares the store through its two-field key and through Locate on ScenarioID and Crop.
    auto picture = [this] {
        return testing::TablePicture(dm.cdsRisk, {"ScenarioID", "FieldID"}, {"ScenarioID", "Crop"});
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Taking a picture cancels an open edit and moves the cursor. So the expected picture is
        // taken first, and the store is then rebuilt and brought to the same state before the
        // refused call.
        fill();
        c.before();
        const std::string expected = picture();
        fill();
        c.before();
        try {
            c.refused();
            ADD_FAILURE() << "the operation was accepted";
        } catch (const std::exception& e) {
            // The message has to contain the expected text, not equal it.
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
        // Whatever was refused, records, cursor and open edit must look exactly as before.
        EXPECT_EQ(picture(), expected);
    }
}

} // namespace
} // namespace tillwise
