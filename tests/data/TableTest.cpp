/*
 * Tests TTable's behaviour for callers: null reads, writes only while editing or appending, text
 * cutting, Locate, filtering, deleting during a walk, ordered unique indexes, range bounds, change
 * notices and parsing numbers from text. The second half builds LocationTable, which combines an
 * index, a lookup key, a range and a filter that can throw. Each case prepares two identical
 * LocationTables the same way but runs the operation under test on only one of them. TablePicture
 * renders both as text, and equal pictures show that the refused call left nothing observable
 * changed.
 */
#include "data/Table.h"

#include "TablePicture.h"

#include <gtest/gtest.h>

#include <functional>

#include <string>
#include <vector>

using namespace tillwise;

namespace {

// Five fields, one per type the tests use; Name is cut at 12 characters. The two trailing empty
// entries leave a field without range bounds, as the bounds given in later tables show.
std::vector<FieldDef> cropFields() {
    return {{"Code", FieldType::Int32, 0, {}, {}},
            {"Name", FieldType::Text, 12, {}, {}},
            {"Area", FieldType::Int16, 0, {}, {}},
            {"Price", FieldType::Float64, 0, {}, {}},
            {"Offered", FieldType::Bool, 0, {}, {}}};
}

// Appends and posts one crop; Price and Offered stay null.
void addCrop(TTable& t, int code, const std::string& name, int area) {
    t.Append();
    t.FieldByName("Code").SetInteger(code);
    t.FieldByName("Name").SetString(name);
    t.FieldByName("Area").SetInteger(area);
    t.Post();
}

// Collects the Code of each record the walk shows, in walk order, so records hidden by a filter
// are skipped. The cursor ends past the last record.
std::vector<int> walkCodes(TTable& t) {
    std::vector<int> codes;
    for (t.First(); !t.Eof(); t.Next())
        codes.push_back(t.AsInteger("Code"));
    return codes;
}

} // namespace

TEST(Table, NullFieldsReadAsEmptyValuesAndCanBeTested) {
    // Only Code is written, so the other four fields stay null and read as an empty string, zero
    // or false.
    TTable t("t", cropFields());
    t.Append();
    t.FieldByName("Code").SetInteger(7);
    t.Post();
    EXPECT_FALSE(t.IsNull("Code"));
    for (const char* f : {"Name", "Area", "Price", "Offered"})
        EXPECT_TRUE(t.IsNull(f)) << f;
    EXPECT_EQ(t.AsString("Name"), "");
    EXPECT_EQ(t.AsInteger("Area"), 0);
    EXPECT_EQ(t.AsFloat("Price"), 0.0);
    EXPECT_FALSE(t.AsBoolean("Offered"));
    EXPECT_EQ(t.Fields(0).AsInteger(), 7); // by position too
}

TEST(Table, WritingOutsideEditModeIsRefused) {
    TTable t("t", cropFields());
    addCrop(t, 1, "barley", 1);
    // addCrop's Post returned the table to browse state, so this write throws and the stored 1 is
    // kept.
    EXPECT_THROW(t.FieldByName("Code").SetInteger(2), TableError);
    EXPECT_EQ(t.AsInteger("Code"), 1);
    t.Edit();
    t.FieldByName("Code").SetInteger(2);
    t.Post();
    EXPECT_EQ(t.AsInteger("Code"), 2);
}

TEST(Table, TextLongerThanItsFieldIsCut) {
    TTable t("t", cropFields());
    // canola_argentine has 16 characters; the 12-character field keeps the first 12.
    addCrop(t, 1, "canola_argentine", 1);
    EXPECT_EQ(t.AsString("Name"), "canola_argen");
}

TEST(Table, LocateMovesOnlyWhenARecordMatches) {
    TTable t("t", cropFields());
    addCrop(t, 1, "alfalfa", 1);
    addCrop(t, 2, "barley", 3);
    addCrop(t, 3, "barley", 5);
    t.First();
    // Both fields must match, and barley with area 5 is only code 3.
    EXPECT_TRUE(t.Locate({"Name", "Area"}, {std::string("barley"), 5}));
    EXPECT_EQ(t.AsInteger("Code"), 3);
    EXPECT_FALSE(t.Locate({"Name", "Area"}, {std::string("barley"), 4}));
    EXPECT_EQ(t.AsInteger("Code"), 3) << "cursor stays where it was";
}

TEST(Table, FilterHidesRecordsFromWalkLocateAndKeyedLookup) {
    TTable t("t", cropFields());
    t.SetLookupKey({"Code"});
    // Area is the code modulo 3, so codes 1 to 6 get 1, 2, 0, 1, 2, 0.
    for (int c = 1; c <= 6; ++c)
        addCrop(t, c, "crop" + std::to_string(c), c % 3);
    int area = 1;
    // The filter reads area through a reference, so changing area later alters its answers without
    // the table noticing.
    t.SetFilter(
        [&](const TTable& tbl, int row) { return tbl.IntAt(row, tbl.FieldIndex("Area")) == area; });
    t.SetFiltered(true);
    EXPECT_EQ(walkCodes(t), (std::vector<int>{1, 4}));
    EXPECT_EQ(t.RecordCount(), 2);
    // Code 2 exists but is hidden, so neither Locate nor FindKey reaches it.
    EXPECT_FALSE(t.Locate("Code", 2));
    EXPECT_FALSE(t.FindKey(2));
    EXPECT_TRUE(t.FindKey(4));

    area = 2; // the filter's input changed: nothing moves until the refilter
    EXPECT_EQ(walkCodes(t), (std::vector<int>{1, 4}));
    t.Refilter();
    // Refilter judges every record again with area 2, which shows codes 2 and 5.
    EXPECT_EQ(walkCodes(t), (std::vector<int>{2, 5}));
    t.SetFiltered(false);
    EXPECT_EQ(t.RecordCount(), 6);
}

TEST(Table, DeletingWhileWalkingVisitsEveryRemainingRecordOnce) {
    TTable t("t", cropFields());
    for (int c = 1; c <= 9; ++c)
        addCrop(t, c, "x", c % 3 == 0 ? 0 : 1);
    std::vector<int> visited;
    t.First();
    while (!t.Eof()) {
        visited.push_back(t.AsInteger("Code"));
        if (t.AsInteger("Area") == 1)
            t.Delete(); // the cursor now stands on the following record
        else
            t.Next();
    }
    // Each code is seen exactly once. Next runs only when nothing was deleted, so no record is
    // skipped or revisited.
    EXPECT_EQ(visited, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(walkCodes(t), (std::vector<int>{3, 6, 9}));
}

TEST(Table, UniqueIndexOrdersRecordsAndRefusesDuplicates) {
    TTable t("malt", {{"Percentage", FieldType::Float64, 0, {}, {}},
                      {"FieldID", FieldType::Int32, 0, {}, {}}});
    // Records walk in order of Percentage, then FieldID, whatever order they were added in.
    t.SetIndex({"Percentage", "FieldID"}, false);
    auto add = [&](double p, int f) {
        t.Append();
        t.FieldByName("Percentage").SetFloat(p);
        t.FieldByName("FieldID").SetInteger(f);
        t.Post();
    };
    add(60, 4);
    add(20, 9);
    add(60, 2);
    add(100, 1);
    std::vector<std::pair<double, int>> walked;
    for (t.First(); !t.Eof(); t.Next())
        walked.emplace_back(t.AsFloat("Percentage"), t.AsInteger("FieldID"));
    // The two records at 60 are ordered by FieldID, 2 before 4.
    EXPECT_EQ(walked, (std::vector<std::pair<double, int>>{{20, 9}, {60, 2}, {60, 4}, {100, 1}}));
    // (60,2) is already held, so the refused append leaves four records.
    EXPECT_THROW(add(60, 2), TableError);
    EXPECT_EQ(t.RecordCount(), 4);
}

TEST(Table, RangeConstraintRefusesValuesWithTheFieldsMessage) {
    TTable t("loc", {{"Meridian", FieldType::Int32, 0, 4.0, 6.0},
                     {"Township", FieldType::Int16, 0, 1.0, 126.0}});
    t.Append();
    // The message names the field's own bounds, also for a value that would not even fit the
    // field's integer type.
    const struct {
        const char* field;
        TValue value;
        const char* message;
    } refused[] = {
        {"Meridian", 7, "7 is not a valid value for field 'Meridian'. The allowed range is 4 to 6"},
        {"Township", 127,
         "127 is not a valid value for field 'Township'. The allowed range is 1 to 126"},
        {"Township", 40000,
         "40000 is not a valid value for field 'Township'. The allowed range is 1 to 126"},
        {"Township", std::string("-50000"),
         "-50000 is not a valid value for field 'Township'. The allowed range is 1 to 126"},
    };
    // Each refused write throws with the exact message and leaves the field null in the record
    // that is still being appended.
    for (const auto& c : refused) {
        try {
            t.FieldByName(c.field).SetValue(c.value);
            ADD_FAILURE() << c.message << ": the value was accepted";
        } catch (const TableError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        EXPECT_TRUE(t.IsNull(c.field));
    }
    // A value inside the bounds is then accepted in the same open record.
    t.FieldByName("Meridian").SetInteger(5);
    t.Post();
    EXPECT_EQ(t.AsInteger("Meridian"), 5);
}

TEST(Table, EveryChangeOfAValueReachesEverySubscriberOfThatField) {
    TTable t("t", cropFields());
    std::vector<std::string> seen;
    // The two Price subscribers are called in the order they subscribed. The Code subscriber never
    // runs, because Code is never written.
    t.Subscribe("Price", [&](TField f) { seen.push_back("a" + f.AsString()); });
    t.Subscribe("Price", [&](TField f) { seen.push_back("b" + f.AsString()); });
    t.Subscribe("Code", [&](TField) { seen.push_back("code"); });
    t.Append();
    t.FieldByName("Price").SetFloat(2.5);
    t.FieldByName("Price").SetFloat(2.5); // no change, no notice
    // Clearing counts as a change, and the now-null field reads as an empty string, which gives
    // the plain "a" and "b".
    t.FieldByName("Price").Clear();
    t.Post();
    EXPECT_EQ(seen, (std::vector<std::string>{"a2.5", "b2.5", "a", "b"}));
}

TEST(Table, HandlersMayWriteOtherFieldsOfTheRecord) {
    TTable t("t", cropFields());
    // The Area handler writes Price in the same open record, so area 3 gives Price 30.
    t.Subscribe("Area", [&](TField f) { t.FieldByName("Price").SetFloat(f.AsInteger() * 10.0); });
    t.Append();
    t.FieldByName("Area").SetInteger(3);
    t.Post();
    EXPECT_EQ(t.AsFloat("Price"), 30.0);
}

TEST(Table, KeyedLookupOnTwoFields) {
    TTable t("rates", {{"Code", FieldType::Int32, 0, {}, {}},
                       {"TRW", FieldType::Int32, 0, {}, {}},
                       {"Rate", FieldType::Float64, 0, {}, {}}});
    t.SetLookupKey({"Code", "TRW"});
    // Six records. Each Rate is the code plus the TRW in millionths, so code 1032 with TRW 401001
    // gives 1032.401001.
    for (int code : {1, 2, 1032})
        for (int trw : {401001, 401002}) {
            t.Append();
            t.FieldByName("Code").SetInteger(code);
            t.FieldByName("TRW").SetInteger(trw);
            t.FieldByName("Rate").SetFloat(code + trw / 1e6);
            t.Post();
        }
    ASSERT_TRUE(t.FindKey(1032, 401001));
    EXPECT_DOUBLE_EQ(t.AsFloat("Rate"), 1032.401001);
    // A failed FindKey leaves the cursor on the record found before it.
    EXPECT_FALSE(t.FindKey(1032, 401099));
    EXPECT_DOUBLE_EQ(t.AsFloat("Rate"), 1032.401001);
    // Deletes (1032, 401001); the lookup then no longer finds it, while the other keys still
    // resolve.
    t.Delete();
    EXPECT_FALSE(t.FindKey(1032, 401001));
    ASSERT_TRUE(t.FindKey(1, 401002));
    EXPECT_DOUBLE_EQ(t.AsFloat("Rate"), 1.401002);
}

TEST(Table, EmptyDataSetRemovesEveryRecord) {
    TTable t("t", cropFields());
    addCrop(t, 1, "a", 1);
    addCrop(t, 2, "b", 1);
    // After emptying, First lands at the end and the fields read as null.
    t.EmptyDataSet();
    EXPECT_EQ(t.RecordCount(), 0);
    t.First();
    EXPECT_TRUE(t.Eof());
    EXPECT_TRUE(t.IsNull("Code"));
}

TEST(Table, NonNumberWrittenToANumberFieldIsRefused) {
    TTable t("t", cropFields());
    t.Append();
    EXPECT_THROW(t.FieldByName("Price").SetString("12,5x"), TableError);
    // The comma is taken as a thousands separator, giving 1234.5, while the trailing x made 12,5x
    // no number.
    t.FieldByName("Price").SetString("1,234.5");
    EXPECT_DOUBLE_EQ(t.AsFloat("Price"), 1234.5);
}

// ------------------------------------------------------------------------ refused operations

namespace {

// Land locations: index on Code, lookup on TRW, a range on Area, and a filter that hides the
// records of area 9 and fails on area 7 (as a filter reading a damaged record would).
struct LocationTable {
    // Area is bounded to the range 0 to 9.
    TTable t{"locations",
             {{"Code", FieldType::Int32, 0, {}, {}},
              {"TRW", FieldType::Int32, 0, {}, {}},
              {"Zone", FieldType::Int32, 0, {}, {}},
              {"Name", FieldType::Text, 12, {}, {}},
              {"Area", FieldType::Int16, 0, 0.0, 9.0},
              {"Price", FieldType::Float64, 0, {}, {}}}};
    LocationTable() {
        t.SetIndex({"Code"});
        t.SetLookupKey({"TRW"});
        const int area = t.FieldIndex("Area");
        t.SetFilter([area](const TTable& tbl, int row) {
            if (tbl.IntAt(row, area) == 7)
                throw TableError("area 7 cannot be shown");
            return tbl.IntAt(row, area) != 9;
        });
        t.SetFiltered(true);
        // Appended out of key order; the record of area 9 is hidden.
        t.AppendRow({3, 300, 2, std::string("c"), 3, 3.5});
        t.AppendRow({1, 100, 1, std::string("a"), 1, 1.5});
        // Code 4 has area 9 and is hidden, so the shown walk is codes 1, 2, 3.
        t.AppendRow({4, 400, 2, std::string("d"), 9, 4.5});
        t.AppendRow({2, 200, 1, std::string("b"), 2, 2.5});
        // Code 2 is second in Code order among the shown records.
        t.Locate("Code", 2); // the cursor on the second record
    }
};

// Opens an edit on the current record and writes one field, leaving the edit unposted for the
// case's next step.
void edit(TTable& t, const char* field, const TValue& v) {
    t.Edit();
    t.FieldByName(field).SetValue(v);
}

// Opens an append with Code, TRW and Area and leaves it unposted; Zone, Name and Price stay null.
void append(TTable& t, int code, int trw, int area) {
    t.Append();
    t.FieldByName("Code").SetInteger(code);
    t.FieldByName("TRW").SetInteger(trw);
    t.FieldByName("Area").SetInteger(area);
}

// Compares lookups by TRW and Locate on Code, Name and Zone.
std::string picture(TTable& t) {
    return tillwise::testing::TablePicture(t, {"TRW"}, {"Code", "Name", "Zone"});
}

} // namespace

TEST(Table, ARefusedOperationLeavesTheWholeTableAsItWas) {
    struct Case {
        const char* name;
        std::function<void(TTable&)> before;  // brings the table to the state under test
        std::function<void(TTable&)> refused; // the operation the table must refuse
        const char* message;
    };
    auto none = [](TTable&) {};
    const std::vector<Case> cases = {
        {"post of an edit onto another record's lookup key",
         [](TTable& t) {
             // Code 1 holds TRW 100; changing it to 200 takes the value that code 2 holds.
             t.First();
             edit(t, "TRW", 200);
         },
         [](TTable& t) { t.Post(); }, "key violation"},
        {"post of an edit onto another record's index key", [](TTable& t) { edit(t, "Code", 3); },
         [](TTable& t) { t.Post(); }, "key violation"},
        {"post of an edit the filter cannot judge", [](TTable& t) { edit(t, "Area", 7); },
         [](TTable& t) { t.Post(); }, "area 7 cannot be shown"},
        {"moving away from an edit that cannot be posted", [](TTable& t) { edit(t, "Code", 1); },
         [](TTable& t) { t.Next(); }, "key violation"},
        {"append of another record's index key", [](TTable& t) { append(t, 2, 900, 1); },
         [](TTable& t) { t.Post(); }, "key violation"},
        {"append of another record's lookup key", [](TTable& t) { append(t, 8, 300, 1); },
         [](TTable& t) { t.Post(); }, "key violation"},
        {"append of a record the filter cannot judge", [](TTable& t) { append(t, 8, 800, 7); },
         [](TTable& t) { t.Post(); }, "area 7 cannot be shown"},
        {"whole-record append with a value out of range", none,
         [](TTable& t) {
             // Area 12 lies outside 0 to 9, so the whole record is refused.
             t.AppendRow({8, 800, 1, std::string("h"), 12, 0.0});
         },
         "12 is not a valid value for field 'Area'. The allowed range is 0 to 9"},
        {"write of a value out of range", [](TTable& t) { edit(t, "Price", 9.25); },
         [](TTable& t) { t.FieldByName("Area").SetInteger(12); },
         "12 is not a valid value for field 'Area'"},
        {"write of a text that is no number", [](TTable& t) { edit(t, "Name", std::string("x")); },
         [](TTable& t) { t.FieldByName("Price").SetString("cheap"); },
         "'cheap' is not a valid number for field 'Price'"},
        {"delete with no record shown",
         [](TTable& t) { t.SetFilter([](const TTable&, int) { return false; }); },
         [](TTable& t) { t.Delete(); }, "no current record"},
        {"index on a field with repeated values", none, [](TTable& t) { t.SetIndex({"Zone"}); },
         "key violation"},
        {"lookup key on a field with repeated values", none,
         [](TTable& t) { t.SetLookupKey({"Zone"}); }, "duplicate lookup key"},
        {"filter that fails on a record", none,
         [](TTable& t) {
             t.SetFilter([](const TTable& tbl, int row) -> bool {
                 // Field 0 is Code. With the filter switched on, setting this filter judges every
                 // record and fails on code 3.
                 if (tbl.IntAt(row, 0) == 3)
                     throw TableError("record 3 cannot be judged");
                 return true;
             });
         },
         "record 3 cannot be judged"},
        {"switching on a filter that fails",
         [](TTable& t) {
             // With filtering off, setting a failing filter judges no record, so it succeeds;
             // switching filtering on then has to judge them.
             t.SetFiltered(false);
             t.SetFilter([](const TTable&, int) -> bool { throw TableError("no filter today"); });
         },
         [](TTable& t) { t.SetFiltered(true); }, "no filter today"},
        {"taking records that repeat a lookup key", none,
         [](TTable& t) {
             TTable staging("staging");
             // Staging takes t's fields but its own lookup key, on Code. Both rows with TRW 500
             // are accepted there and clash only when t, which is keyed on TRW, takes them.
             staging.CopyStructure(t);
             staging.SetLookupKey({"Code"});
             staging.AppendRow({1, 500, 1, std::string("e"), 1, 0.0});
             staging.AppendRow({2, 500, 1, std::string("f"), 1, 0.0});
             t.TakeRecords(staging);
         },
         "duplicate lookup key"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both tables get the same preparation and only one gets the refused call. Each picture is
        // taken once, after the call, so cancelling an open edit cannot affect the comparison.
        LocationTable expected, refused;
        c.before(expected.t);
        c.before(refused.t);
        try {
            c.refused(refused.t);
            ADD_FAILURE() << "the operation was accepted";
        } catch (const TableError& e) {
            // The message has to contain the expected text, not equal it.
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
        EXPECT_EQ(picture(refused.t), picture(expected.t));
    }
}

TEST(Table, CancelAfterARefusedPostRestoresTheRecordAndEveryLookup) {
    LocationTable t;
    // The first record is code 1 with TRW 100, and moving it to TRW 200 clashes with code 2.
    t.t.First();
    edit(t.t, "TRW", 200);
    EXPECT_THROW(t.t.Post(), TableError);
    EXPECT_EQ(t.t.GetState(), TTable::State::Edit) << "the edit is still open";
    // The refused post keeps the buffer's 200.
    EXPECT_EQ(t.t.AsInteger("TRW"), 200);
    t.t.Cancel();
    LocationTable untouched;
    // Both cursors stand on the first record, so the pictures start from the same position.
    untouched.t.First();
    EXPECT_EQ(picture(t.t), picture(untouched.t));
    // After the refusal the index still refuses what it refused before.
    EXPECT_THROW(untouched.t.SetIndex({"Zone"}), TableError);
    // Code 1 is already held under the Code index, so posting this append is refused.
    append(untouched.t, 1, 900, 1);
    EXPECT_THROW(untouched.t.Post(), TableError);
}
