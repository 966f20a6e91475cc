// The built-in reference tables as the program loads them: every published count, range,
// coverage rule and telling row, checked on the loaded tables.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <vector>

#include "BuiltInTables.h"
#include "data/DataPacket.h"

namespace tillwise {
namespace {

using testing::LoadedDataModule;

// Tests share the module returned by LoadedDataModule. SetUp turns the crop filter off so every
// stored crop is visible, and TearDown turns it back on so the next test using that module sees
// filtering as usual.
class ReferenceTables : public ::testing::Test {
protected:
    void SetUp() override {
        // An index of -1 selects no risk area; with the crop filter also off, lookups such as
        // FindCrop see every crop regardless of area.
        dm.SetRiskAreaIndexSource([] { return -1; });
        dm.cdsCrops.SetFiltered(false);
    }
    void TearDown() override { dm.cdsCrops.SetFiltered(true); }
    TdmRisk& dm = LoadedDataModule();
};

// Walks every stored row of a table (ignoring filters) in table order.
template <class F> void ForEachRow(const TTable& t, F f) {
    // Order() yields stored row indexes, so the callback reads by row number and never moves the
    // table's cursor.
    for (int row : t.Order())
        f(row);
}

// Expands inclusive spans into one set, e.g. {{2, 5}, {8, 9}} gives {2, 3, 4, 5, 8, 9}; a span
// whose start exceeds its end adds nothing.
std::set<int> Areas(std::initializer_list<std::pair<int, int>> spans) {
    std::set<int> s;
    for (auto [a, b] : spans)
        for (int i = a; i <= b; ++i)
            s.insert(i);
    return s;
}

// Published offering of each crop (risk areas), the base of several coverage rules below.
std::map<int, std::set<int>> PublishedOffering() {
    const auto all = Areas({{1, 22}});
    const auto south = Areas({{2, 5}});
    const auto pulses = Areas({{2, 5}, {8, 9}, {12, 13}});
    std::map<int, std::set<int>> o;
    // Every crop 1..40 starts with all 22 areas; each later assignment replaces a crop's whole set
    // rather than adding to it.
    for (int c = 1; c <= 40; ++c)
        o[c] = all;
    o[1] = Areas({{2, 5}, {8, 9}, {12, 13}, {15, 22}});
    for (int c : {4, 5, 6, 7, 8, 24, 35})
        o[c] = south;
    o[11] = Areas({{2, 5}, {9, 9}});
    o[12] = Areas({{17, 22}});
    for (int c : {14, 16, 17, 18, 29, 30})
        o[c] = pulses;
    o[25] = Areas({{1, 1}, {6, 22}});
    return o;
}

// cdsCrops stores one flag per risk area; the flag must be true exactly where the crop is offered
// and null, not merely false, where it is not.
TEST_F(ReferenceTables, CropListMatchesThePublishedOfferingAndPrices) {
    const auto offering = PublishedOffering();
    ASSERT_EQ(dm.cdsCrops.StoredRowCount(), 40);
    // RA1..RA22 are taken as consecutive fields, so area a sits at ra1 + a - 1, e.g. area 5 at ra1
    // + 4.
    const int ra1 = dm.cdsCrops.FieldIndex("RA1");
    ForEachRow(dm.cdsCrops, [&](int row) {
        const int code = dm.cdsCrops.IntAt(row, 0);
        for (int a = 1; a <= 22; ++a) {
            EXPECT_EQ(dm.cdsCrops.BoolAt(row, ra1 + a - 1), offering.at(code).count(a) == 1)
                << "crop " << code << " area " << a;
            if (!offering.at(code).count(a))
                EXPECT_TRUE(dm.cdsCrops.IsNullAt(row, ra1 + a - 1));
        }
    });
    struct Crop {
        int code;
        const char* name;
        const char* unit;
        double springPrice;
    };
    for (const Crop& c :
         {Crop{1, "alfalfa_seed", "pounds", 1.30}, Crop{21, "potatoes", "tonnes", 199.0},
          Crop{32, "wht_hrs", "bushels", 5.85}, Crop{40, "greenfeed", "tonnes", 129.0}}) {
        // FindCrop and FindCIPrice move each table's cursor to the found row, which AsString and
        // AsFloat then read.
        ASSERT_TRUE(dm.FindCrop(c.code));
        EXPECT_EQ(dm.cdsCrops.AsString("CropName"), c.name);
        EXPECT_EQ(dm.cdsCrops.AsString("Unit"), c.unit);
        ASSERT_TRUE(dm.FindCIPrice(c.code));
        EXPECT_DOUBLE_EQ(dm.cdsCIPrice.AsFloat("SpringPrice"), c.springPrice);
    }
    EXPECT_EQ(dm.cdsCIPrice.StoredRowCount(), 40);
    // Field 1 of the price table is null in every stored row.
    ForEachRow(dm.cdsCIPrice, [&](int row) { EXPECT_TRUE(dm.cdsCIPrice.IsNullAt(row, 1)); });
}

TEST_F(ReferenceTables, LandUseAndCoverageLevelLists) {
    std::vector<std::string> sfi, levels;
    ForEachRow(dm.cdsSFI, [&](int r) { sfi.push_back(dm.cdsSFI.TextAt(r, 1)); });
    ForEachRow(dm.cdsCLevel, [&](int r) {
        // Code and text are joined without a separator, so code 1 with "50%" reads as "150%".
        levels.push_back(std::to_string(dm.cdsCLevel.IntAt(r, 0)) + dm.cdsCLevel.TextAt(r, 1));
    });
    EXPECT_EQ(sfi, (std::vector<std::string>{"Stubble", "Fallow", "Irrigated"}));
    EXPECT_EQ(levels, (std::vector<std::string>{"150%", "260%", "370%", "480%"}));
}

// The packet holds only a made-up row (code 7, "99%"), yet the module ends up with the four
// standard levels, so construction rebuilds cdsCLevel instead of keeping what the packet held.
TEST(ReferenceTablesStartUp, CoverageLevelsAreRebuiltWhateverThePacketHeld) {
    TTable odd("cdsCLevel");
    DefineBuiltInTable(odd, "cdsCLevel");
    odd.AppendRow({7, std::string("99%")});
    const auto oddPacket = WriteDataPacket(odd);
    TdmRisk dm([&](std::string_view name) {
        return name == "cdsCLevel" ? oddPacket : BuiltInTablePacket(name);
    });
    std::vector<std::pair<int, std::string>> rows;
    for (dm.cdsCLevel.First(); !dm.cdsCLevel.Eof(); dm.cdsCLevel.Next())
        rows.emplace_back(dm.cdsCLevel.AsInteger("Code"), dm.cdsCLevel.AsString("Description"));
    EXPECT_EQ(rows, (std::vector<std::pair<int, std::string>>{
                        {1, "50%"}, {2, "60%"}, {3, "70%"}, {4, "80%"}}));
}

// A packet cut three bytes short makes the TdmRisk constructor itself throw, so no module is
// built.
TEST(ReferenceTablesStartUp, ADamagedPacketStopsTheStart) {
    EXPECT_THROW(TdmRisk([](std::string_view name) {
                     auto p = BuiltInTablePacket(name);
                     if (name == "cdsVCost")
                         p.resize(p.size() - 3);
                     return p;
                 }),
                 DataPacketError);
}

// ------------------------------------------------------------------------------ filters

std::vector<int> VisibleCrops(TdmRisk& dm) {
    // Unlike ForEachRow, the First/Next walk goes through the cursor and so sees only rows the
    // current filter lets through.
    std::vector<int> codes;
    for (dm.cdsCrops.First(); !dm.cdsCrops.Eof(); dm.cdsCrops.Next())
        codes.push_back(dm.cdsCrops.AsInteger("Code"));
    return codes;
}
std::vector<std::string> VisibleLandUses(TdmRisk& dm) {
    std::vector<std::string> uses;
    for (dm.cdsSFI.First(); !dm.cdsSFI.Eof(); dm.cdsSFI.Next())
        uses.push_back(dm.cdsSFI.AsString("Description"));
    return uses;
}
// Crop codes 1..40 in ascending order minus the excluded ones, matching the order VisibleCrops
// reports.
std::vector<int> AllBut(std::set<int> excluded) {
    std::vector<int> v;
    for (int c = 1; c <= 40; ++c)
        if (!excluded.count(c))
            v.push_back(c);
    return v;
}

// Uses the module without the fixture, so the crop filter stays on and follows the risk area
// source.
TEST(RiskAreaFilters, FollowTheCurrentRiskAreaAfterRefilter) {
    TdmRisk& dm = LoadedDataModule();
    int riskAreaIndex = -1;
    dm.SetRiskAreaIndexSource([&] { return riskAreaIndex; });

    // With no area chosen no crop shows, but Stubble and Fallow still do; Irrigated appears only
    // for areas that offer it.
    EXPECT_TRUE(VisibleCrops(dm).empty());
    EXPECT_EQ(VisibleLandUses(dm), (std::vector<std::string>{"Stubble", "Fallow"}));
    EXPECT_FALSE(dm.FindCrop(2));

    // The source gives a zero-based index, so 0 means risk area 1.
    riskAreaIndex = 0; // risk area 1
    dm.Refilter();
    // These 16 crops are those whose offering lacks area 1, leaving 40 - 16 = 24 visible; crop 25
    // includes area 1, which is why FindCrop(25) succeeds below.
    EXPECT_EQ(VisibleCrops(dm), AllBut({1, 4, 5, 6, 7, 8, 11, 12, 14, 16, 17, 18, 24, 29, 30, 35}));
    EXPECT_EQ(VisibleLandUses(dm), (std::vector<std::string>{"Stubble", "Fallow"}));
    EXPECT_FALSE(dm.FindCrop(1)) << "a crop the area does not offer is not found";
    // Locate respects the filter just as FindCrop does.
    EXPECT_FALSE(dm.cdsCrops.Locate("Code", 1));
    EXPECT_TRUE(dm.FindCrop(25));

    riskAreaIndex = 2; // risk area 3
    // The source now says area 3, but the 24 crops of area 1 remain until Refilter is called.
    EXPECT_EQ(VisibleCrops(dm).size(), 24u) << "the filter changes only on refilter";
    dm.Refilter();
    // Area 3 is missing only from crop 12 (areas 17..22) and crop 25 (areas 1 and 6..22).
    EXPECT_EQ(VisibleCrops(dm), AllBut({12, 25}));
    EXPECT_EQ(VisibleLandUses(dm), (std::vector<std::string>{"Stubble", "Fallow", "Irrigated"}));
    EXPECT_TRUE(dm.FindCrop(1));

    for (int index : {1, 4}) { // risk areas 2 and 5 offer irrigation; 6 does not
        riskAreaIndex = index;
        dm.Refilter();
        EXPECT_EQ(VisibleLandUses(dm).size(), 3u) << index;
    }
    riskAreaIndex = 5;
    dm.Refilter();
    EXPECT_EQ(VisibleLandUses(dm).size(), 2u);
    // Index 22 would mean area 23, beyond the 22 areas, so nothing is offered.
    riskAreaIndex = 22; // out of range: nothing offered
    dm.Refilter();
    EXPECT_TRUE(VisibleCrops(dm).empty());

    // Puts the source back to -1 so later tests on the shared module start with no area chosen.
    dm.SetRiskAreaIndexSource([] { return -1; });
}

// ------------------------------------------------------------------------------ TRWRA

int GridX(const LandLocation& l) {
    // Lays meridians side by side on one west-east axis: meridian 4 ranges 1..30 map to 0..29,
    // meridian 5 ranges 1..27 to 30..56, and meridian 6 ranges 1..14 to 57..70, so neighbouring
    // ranges across a meridian line stay adjacent.
    return l.meridian == 4 ? l.range - 1 : l.meridian == 5 ? 29 + l.range : 56 + l.range;
}

// The per-meridian counts 2012 + 1403 + 270 and the 22 per-area counts below each add up to the
// 3685 stored rows.
TEST_F(ReferenceTables, LandLocationsMatchThePublishedCountsAndBounds) {
    const TTable& t = dm.cdsTRWRA;
    ASSERT_EQ(t.StoredRowCount(), 3685);
    // An empty IndexFields list means lookups on this table cannot rely on a key index.
    EXPECT_TRUE(t.IndexFields().empty()) << "the table has no key property";
    std::map<int, int> perMeridian, perArea;
    std::map<int, std::pair<int, int>> rangeSpan, townshipSpan;
    int previous = 0;
    ForEachRow(t, [&](int row) {
        const int trw = t.IntAt(row, 0);
        // A strictly rising TRW also proves no location appears twice.
        EXPECT_GT(trw, previous) << "unique and ascending";
        previous = trw;
        const LandLocation l = UnpackTRW(trw);
        ++perMeridian[l.meridian];
        ++perArea[t.IntAt(row, 1)];
        // The first row of a meridian starts its span at that value; later rows only widen the
        // minimum and maximum.
        auto widen = [](std::pair<int, int>& s, int v, bool first) {
            s = first ? std::pair{v, v} : std::pair{std::min(s.first, v), std::max(s.second, v)};
        };
        // perMeridian was already incremented for this row, so a count of 1 marks the meridian's
        // first row.
        const bool first = perMeridian[l.meridian] == 1;
        widen(rangeSpan[l.meridian], l.range, first);
        widen(townshipSpan[l.meridian], l.township, first);
    });
    EXPECT_EQ(perMeridian, (std::map<int, int>{{4, 2012}, {5, 1403}, {6, 270}}));
    EXPECT_EQ(rangeSpan[4], std::pair(1, 30));
    EXPECT_EQ(townshipSpan[4], std::pair(1, 73));
    EXPECT_EQ(rangeSpan[5], std::pair(1, 27));
    EXPECT_EQ(townshipSpan[5], std::pair(3, 112));
    EXPECT_EQ(rangeSpan[6], std::pair(1, 14));
    EXPECT_EQ(townshipSpan[6], std::pair(69, 96));
    const int published[22] = {106, 175, 136, 392, 141, 76, 87, 106, 190, 141, 162,
                               129, 187, 336, 212, 136, 85, 85, 138, 326, 177, 162};
    for (int a = 1; a <= 22; ++a)
        EXPECT_EQ(perArea[a], published[a - 1]) << "risk area " << a;
}

// TRW packs the meridian, a two-digit range and a three-digit township, so 614070 splits as 6 | 14
// | 070 and {4, 1, 1} packs to 401001.
TEST_F(ReferenceTables, TellingLocationsAndAbsentCodes) {
    for (auto [trw, area] : std::vector<std::pair<int, int>>{
             {401001, 4}, {401023, 9}, {401041, 12}, {503050, 10}, {510070, 20}, {614070, 18}}) {
        ASSERT_TRUE(dm.FindTRWRA(trw)) << trw;
        EXPECT_EQ(dm.cdsTRWRA.AsInteger("RiskArea"), area) << trw;
    }
    // Positions the cursor on 401001 so the failed lookup that follows can be shown to leave it
    // there.
    dm.FindTRWRA(401001);
    EXPECT_FALSE(dm.FindTRWRA(401099));
    EXPECT_EQ(dm.cdsTRWRA.AsInteger("TRW"), 401001) << "a failed lookup leaves the cursor";
    EXPECT_EQ(UnpackTRW(614070), (LandLocation{6, 14, 70}));
    EXPECT_EQ(UnpackTRW(520101), (LandLocation{5, 20, 101}));
    EXPECT_EQ(PackTRW({4, 1, 1}), 401001);
}

// Each risk area's cells on the GridX-by-township grid must form one 4-connected region, and two
// groups of areas must lie in fixed parts of the province.
TEST_F(ReferenceTables, RiskAreasAreConnectedRegionsInTheirPlaces) {
    std::map<int, std::set<std::pair<int, int>>> cells;
    std::map<std::pair<int, int>, int> areaAt;
    ForEachRow(dm.cdsTRWRA, [&](int row) {
        const LandLocation l = UnpackTRW(dm.cdsTRWRA.IntAt(row, 0));
        const int area = dm.cdsTRWRA.IntAt(row, 1);
        cells[area].insert({GridX(l), l.township});
        if (area >= 2 && area <= 5) // irrigation districts: the south of meridian 4
            EXPECT_TRUE(l.meridian == 4 && l.township <= 40) << area;
        if (area >= 17) // Peace River country: the north-west
            EXPECT_TRUE(l.meridian == 6 || (l.meridian == 5 && l.township >= 66)) << area;
    });
    for (const auto& [area, set] : cells) {
        // Flood fill from the area's smallest cell; if fewer cells are reached than the area
        // holds, it has a detached piece.
        std::set<std::pair<int, int>> seen{*set.begin()};
        std::vector<std::pair<int, int>> stack{*set.begin()};
        while (!stack.empty()) {
            auto [x, t] = stack.back();
            stack.pop_back();
            for (auto n : {std::pair{x + 1, t}, std::pair{x - 1, t}, std::pair{x, t + 1},
                           std::pair{x, t - 1}})
                if (set.count(n) && seen.insert(n).second)
                    stack.push_back(n);
        }
        EXPECT_EQ(seen.size(), set.size()) << "risk area " << area << " is split";
    }
}

// ------------------------------------------------------------------------------ CIRates

TEST_F(ReferenceTables, InsuranceRatesCoverEveryCodeAndLocationWithThePublishedZeroCounts) {
    // The rate table is reached through a call rather than a member, as it is read on first use;
    // 294800 rows is 80 codes times 3685 locations.
    const TTable& t = dm.cdsCIRates();
    ASSERT_EQ(t.StoredRowCount(), 294800);
    std::map<int, int> areaOf;
    ForEachRow(dm.cdsTRWRA,
               [&](int r) { areaOf[dm.cdsTRWRA.IntAt(r, 0)] = dm.cdsTRWRA.IntAt(r, 1); });
    const auto offering = PublishedOffering();
    // The loop below reads eight consecutive fields starting at Base50 as the row's rates.
    const int ny = t.FieldIndex("NormalYield"), base50 = t.FieldIndex("Base50"),
              spe50 = t.FieldIndex("SPE50");
    std::map<int, int> rowsPerCode;
    int zeroYield = 0, zeroThroughout = 0, spe50NotNull = 0;
    ForEachRow(t, [&](int row) {
        const int code = t.IntAt(row, 0), trw = t.IntAt(row, 1);
        ++rowsPerCode[code];
        ASSERT_TRUE(areaOf.count(trw)) << trw;
        if (!t.IsNullAt(row, spe50))
            ++spe50NotNull;
        const double yield = t.FloatAt(row, ny);
        bool ratesZero = true;
        for (int f = base50; f < base50 + 8; ++f)
            ratesZero = ratesZero && t.IntAt(row, f) == 0;
        // Rows with zero yield are counted and skipped; zeroThroughout counts the subset whose
        // eight rate fields are also all zero.
        if (yield == 0) {
            ++zeroYield;
            zeroThroughout += ratesZero;
            return;
        }
        const int area = areaOf[trw];
        ASSERT_GT(yield, 0);
        // code % 1000 maps an irrigated code such as 1032 to crop 32, whose published offering
        // must include the row's area; codes above 1000 may appear only in areas 2..5.
        EXPECT_TRUE(offering.at(code % 1000).count(area)) << code << " at " << trw;
        if (code > 1000)
            EXPECT_TRUE(area >= 2 && area <= 5) << code << " at " << trw;
    });
    // 80 distinct codes: 1..40 and 1001..1040, each with exactly one row per location.
    EXPECT_EQ(rowsPerCode.size(), 80u);
    for (auto [code, n] : rowsPerCode) {
        EXPECT_TRUE((code >= 1 && code <= 40) || (code >= 1001 && code <= 1040)) << code;
        EXPECT_EQ(n, 3685) << code;
    }
    EXPECT_EQ(zeroYield, 169364);
    EXPECT_EQ(zeroThroughout, 151672);
    EXPECT_EQ(spe50NotNull, 0);
}

// Spot rows at location 401001; a rate of -1 means that field is not compared.
TEST_F(ReferenceTables, InsuranceTellingRows) {
    struct Telling {
        int code;
        double yield;
        std::vector<int> rates; // Base50..Base80, SPE60..SPE80; -1 = not published
    };
    const std::vector<Telling> rows = {
        {2, 39.82131, {347, 538, 721, 949, 796, 971, 1187}},
        {1002, 105.27156, {45, 93, 133, 191, 348, 386, 440}},
        {21, 0, {0, 0, 0, 0, 0, 0, 0}},
        {9, 23.36876, {-1, -1, 947, -1, -1, 1189, -1}},
        {1, 99.207, {-1, -1, 419, -1, -1, -1, -1}},
        {1032, 78.962856, {-1, -1, 100, -1, -1, -1, -1}},
    };
    const char* fields[] = {"Base50", "Base60", "Base70", "Base80", "SPE60", "SPE70", "SPE80"};
    for (const auto& tr : rows) {
        ASSERT_TRUE(dm.FindCIRates(tr.code, 401001)) << tr.code;
        EXPECT_EQ(dm.cdsCIRates().AsFloat("NormalYield"), tr.yield) << tr.code;
        EXPECT_TRUE(dm.cdsCIRates().IsNull("SPE50"));
        for (int k = 0; k < 7; ++k)
            if (tr.rates[k] >= 0)
                EXPECT_EQ(dm.cdsCIRates().AsInteger(fields[k]), tr.rates[k]) << tr.code << fields[k];
    }
    ASSERT_TRUE(dm.FindCIRates(1032, 401001));
    // Rates are stored as integers in ten-thousandths, so a stored Base70 of 100 means 0.01.
    EXPECT_DOUBLE_EQ(dm.cdsCIRates().AsInteger("Base70") / 10000.0, 0.01);
    EXPECT_FALSE(dm.FindCIRates(1032, 401099));
    // Code 41 has no rows, so the lookup fails at an existing location too.
    EXPECT_FALSE(dm.FindCIRates(41, 401001));
}

// Where Base80 is nonzero, base rates must rise strictly from 50% to 80% coverage, and each SPE
// rate must exceed the base rate at the same level and rise with it.
TEST_F(ReferenceTables, InsuranceRatesBehaveLikeRates) {
    const TTable& t = dm.cdsCIRates();
    const int ny = t.FieldIndex("NormalYield"), b = t.FieldIndex("Base50");
    std::map<std::pair<int, int>, double> yield; // (code, trw)
    std::map<int, int> areaOf;
    ForEachRow(dm.cdsTRWRA,
               [&](int r) { areaOf[dm.cdsTRWRA.IntAt(r, 0)] = dm.cdsTRWRA.IntAt(r, 1); });
    ForEachRow(t, [&](int row) {
        const int code = t.IntAt(row, 0), trw = t.IntAt(row, 1);
        // Offsets 0..3 are Base50..Base80, offset 4 is SPE50 (not read), and 5..7 are
        // SPE60..SPE80.
        const int b50 = t.IntAt(row, b), b60 = t.IntAt(row, b + 1), b70 = t.IntAt(row, b + 2),
                  b80 = t.IntAt(row, b + 3), s60 = t.IntAt(row, b + 5), s70 = t.IntAt(row, b + 6),
                  s80 = t.IntAt(row, b + 7);
        if (b80 == 0)
            return;
        EXPECT_TRUE(0 < b50 && b50 < b60 && b60 < b70 && b70 < b80) << code << " " << trw;
        EXPECT_TRUE(s60 > b60 && s70 > b70 && s80 > b80 && s60 < s70 && s70 < s80) << code;
        if (t.FloatAt(row, ny) > 0)
            yield[{code, trw}] = t.FloatAt(row, ny);
    });
    int compared = 0, neighbours = 0;
    for (const auto& [key, y] : yield) {
        const auto [code, trw] = key;
        // For a dryland code, the irrigated code (code + 1000) at the same location must have the
        // higher yield.
        if (code < 1000) {
            auto irrigated = yield.find({code + 1000, trw});
            if (irrigated != yield.end()) {
                EXPECT_GT(irrigated->second, y) << code << " at " << trw;
                ++compared;
            }
        }
        // The next township north in the same risk area changes the yield only a little.
        auto north = yield.find({code, trw + 1});
        // Township sits in the last three digits, so trw + 1 is the next township north; requiring
        // the same area keeps area boundaries out of the check.
        if (north != yield.end() && areaOf[trw] == areaOf[trw + 1]) {
            EXPECT_NEAR(north->second / y, 1.0, 0.1) << code << " at " << trw;
            ++neighbours;
        }
    }
    // Lower bounds on the counts make sure the loops above actually compared many pairs rather
    // than passing on none.
    EXPECT_GT(compared, 1000);
    EXPECT_GT(neighbours, 100000);
}

// ------------------------------------------------------------------------------ PYMatrix

struct ColumnFacts {
    // Expected null count and minimum and maximum over the non-null values of one correlation
    // column.
    const char* name;
    int nulls;
    double min;
    double max;
};

TEST_F(ReferenceTables, CorrelationColumnsHaveThePublishedNullsAndRanges) {
    const TTable& t = dm.cdsPYMatrix;
    // 1600 rows is 40 × 40 crop pairs; the set reaching 1600 confirms no pair repeats.
    ASSERT_EQ(t.StoredRowCount(), 1600);
    std::set<std::pair<int, int>> pairs;
    ForEachRow(t, [&](int r) { pairs.insert({t.IntAt(r, 0), t.IntAt(r, 1)}); });
    EXPECT_EQ(pairs.size(), 1600u);
    EXPECT_EQ(pairs.begin()->first, 1);
    // rbegin is the largest pair, so its second code being 40 bounds the codes from above.
    EXPECT_EQ(pairs.rbegin()->second, 40);
    for (const ColumnFacts& c :
         {ColumnFacts{"Price", 0, -0.7323, 1}, ColumnFacts{"YieldA", 1024, 0.3, 0.8497},
          ColumnFacts{"YieldBD", 639, 0.3, 0.8681}, ColumnFacts{"YieldBI", 156, 0.2, 0.63},
          ColumnFacts{"YieldBID", 422, 0.1, 0.335}, ColumnFacts{"YieldC", 576, 0.3, 0.9145},
          ColumnFacts{"YieldD", 924, 0.3, 0.8}}) {
        const int f = t.FieldIndex(c.name);
        int nulls = 0;
        // Both start outside [-1, 1], so the first non-null value replaces them.
        double lo = 2, hi = -2;
        ForEachRow(t, [&](int r) {
            if (t.IsNullAt(r, f)) {
                ++nulls;
                return;
            }
            lo = std::min(lo, t.FloatAt(r, f));
            hi = std::max(hi, t.FloatAt(r, f));
        });
        EXPECT_EQ(nulls, c.nulls) << c.name;
        EXPECT_EQ(lo, c.min) << c.name;
        EXPECT_EQ(hi, c.max) << c.name;
    }
}

TEST_F(ReferenceTables, CorrelationTellingRows) {
    // NaN in a row below marks a field that must be null.
    const double N = NAN;
    struct Row {
        int c1, c2;
        double v[7];
    };
    const Row rows[] = {
        {2, 2, {1.0, 0.6479, 0.725, 0.421, 0.116, 0.8223, 0.7165}},
        {2, 9, {0.538, 0.4278, 0.5472, 0.419, 0.124, 0.6584, 0.4894}},
        {9, 2, {0.538, 0.4278, 0.5472, 0.419, 0.209, 0.6584, 0.4894}},
        {1, 2, {-0.4576, N, N, 0.2, 0.1, 0.3, 0.3}},
        {2, 1, {-0.4576, N, N, 0.2, N, 0.3, 0.3}},
    };
    const char* cols[] = {"Price", "YieldA", "YieldBD", "YieldBI", "YieldBID", "YieldC", "YieldD"};
    for (const Row& r : rows) {
        ASSERT_TRUE(dm.FindPYMatrix(r.c1, r.c2));
        for (int k = 0; k < 7; ++k) {
            if (std::isnan(r.v[k]))
                EXPECT_TRUE(dm.cdsPYMatrix.IsNull(cols[k])) << r.c1 << "," << r.c2 << cols[k];
            else
                EXPECT_EQ(dm.cdsPYMatrix.AsFloat(cols[k]), r.v[k])
                    << r.c1 << "," << r.c2 << cols[k];
        }
    }
    // Both orders of the pair (2, 3) carry the same values.
    for (auto [a, b] : {std::pair{2, 3}, std::pair{3, 2}}) {
        ASSERT_TRUE(dm.FindPYMatrix(a, b));
        EXPECT_EQ(dm.cdsPYMatrix.AsFloat("Price"), 0.6657);
        EXPECT_EQ(dm.cdsPYMatrix.AsFloat("YieldA"), 0.6479);
    }
    // Code 0 is not a crop, so the lookup fails.
    EXPECT_FALSE(dm.FindPYMatrix(0, 2));
}

// Cholesky of the matrix over `crops` with unit diagonal; false when not positive semidefinite.
bool IsCorrelationMatrix(const std::vector<std::vector<double>>& m) {
    // A pivot below -1e-9 rejects the matrix; smaller rounding noise is clamped to 0, and a
    // near-zero pivot zeroes its column instead of dividing, so singular but valid matrices still
    // pass.
    const std::size_t n = m.size();
    std::vector<std::vector<double>> l(n, std::vector<double>(n, 0));
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j <= i; ++j) {
            double s = m[i][j];
            for (std::size_t k = 0; k < j; ++k)
                s -= l[i][k] * l[j][k];
            if (i == j) {
                if (s < -1e-9)
                    return false;
                l[i][i] = std::sqrt(std::max(s, 0.0));
            } else {
                l[i][j] = l[j][j] > 1e-12 ? s / l[j][j] : 0;
            }
        }
    return true;
}

// Each column except YieldBID must be symmetric over its non-null pairs and, restricted to the
// remaining crops, pass the semidefinite test; v.at requires every pair among those crops to be
// non-null, or it throws.
TEST_F(ReferenceTables, CorrelationColumnsAreSymmetricCorrelationMatrices) {
    const TTable& t = dm.cdsPYMatrix;
    for (const char* col : {"Price", "YieldA", "YieldBD", "YieldBI", "YieldC", "YieldD"}) {
        const int f = t.FieldIndex(col);
        std::map<std::pair<int, int>, double> v;
        std::set<int> crops;
        ForEachRow(t, [&](int r) {
            if (t.IsNullAt(r, f))
                return;
            v[{t.IntAt(r, 0), t.IntAt(r, 1)}] = t.FloatAt(r, f);
            // The crops of the fixed published pairs (1, 2, 3, 9) are left out of the matrix
            // check: the published values are kept as they are.
            if (!std::set<int>{1, 2, 3, 9}.count(t.IntAt(r, 0)))
                crops.insert(t.IntAt(r, 0));
        });
        for (const auto& [k, x] : v) {
            auto mirror = v.find({k.second, k.first});
            ASSERT_NE(mirror, v.end()) << col;
            EXPECT_EQ(mirror->second, x) << col << " " << k.first << "," << k.second;
        }
        std::vector<int> list(crops.begin(), crops.end());
        std::vector<std::vector<double>> m(list.size(), std::vector<double>(list.size()));
        for (std::size_t i = 0; i < list.size(); ++i)
            for (std::size_t j = 0; j < list.size(); ++j)
                m[i][j] = i == j ? 1.0 : v.at({list[i], list[j]});
        EXPECT_TRUE(IsCorrelationMatrix(m)) << col;
    }
}

// ------------------------------------------------------------------------------ VCost

TEST_F(ReferenceTables, CostProfilesFollowTheCoverageTable) {
    // Each listed crop gets soils × land uses 1 and 2, plus (crop, 6, 3) when irrigated: 22 × 11 +
    // 9 + 6 × 7 + 5 + 8 + 2 + 8 = 316.
    std::set<std::tuple<int, int, int>> expected;
    auto add = [&](std::vector<int> crops, std::vector<int> soils, bool irrigated) {
        for (int c : crops) {
            for (int s : soils)
                for (int sfi : {1, 2})
                    expected.insert({c, s, sfi});
            if (irrigated)
                expected.insert({c, 6, 3});
        }
    };
    add({2, 3, 9, 10, 13, 15, 19, 20, 22, 23, 26, 27, 28, 31, 32, 33, 34, 36, 37, 38, 39, 40},
        {1, 2, 3, 4, 5}, true);
    add({1}, {2, 3, 4, 5}, true);
    add({14, 16, 17, 18, 29, 30}, {1, 2, 3}, true);
    add({11}, {1, 2}, true);
    add({25}, {2, 3, 4, 5}, false);
    add({12}, {5}, false);
    add({4, 5, 6, 7, 8, 21, 24, 35}, {}, true);
    ASSERT_EQ(expected.size(), 316u);

    const TTable& t = dm.cdsVCost;
    EXPECT_EQ(t.StoredRowCount(), 316);
    std::set<std::tuple<int, int, int>> actual;
    std::map<int, double> irrigatedTotal, highestDryland;
    ForEachRow(t, [&](int r) {
        const int crop = t.IntAt(r, 0), sfi = t.IntAt(r, 2);
        actual.insert({crop, t.IntAt(r, 1), sfi});
        // V4 is zero in every row, and V7 is zero unless the row is irrigated (land use 3).
        EXPECT_EQ(t.FloatAt(r, t.FieldIndex("V4")), 0.0);
        if (sfi != 3)
            EXPECT_EQ(t.FloatAt(r, t.FieldIndex("V7")), 0.0);
        double total = 0;
        for (int v = 1; v <= 16; ++v) {
            EXPECT_GE(t.FloatAt(r, t.FieldIndex("V" + std::to_string(v))), 0.0);
            total += t.FloatAt(r, t.FieldIndex("V" + std::to_string(v)));
        }
        // A crop's irrigated total cost must exceed its highest dryland total over all soils and
        // land uses.
        if (sfi == 3)
            irrigatedTotal[crop] = total;
        else
            highestDryland[crop] = std::max(highestDryland[crop], total);
    });
    EXPECT_EQ(actual, expected);
    for (auto [crop, total] : highestDryland)
        if (irrigatedTotal.count(crop))
            EXPECT_GT(irrigatedTotal[crop], total) << crop;
}

// Cost rows for crop 2; land uses 1 and 2 on soil 1 differ only in V2.
TEST_F(ReferenceTables, CostTellingRows) {
    struct Row {
        int soil, sfi;
        std::vector<double> v;
    };
    const std::vector<Row> rows = {
        {1,
         1,
         {23.95, 59.45, 26.0, 0, 11.5, 14.55, 0, 10.75, 1.2, 7.8, 2.25, 6.3, 7.65, 6.0, 4.5, 6.65}},
        {1,
         2,
         {23.95, 50.45, 26.0, 0, 11.5, 14.55, 0, 10.75, 1.2, 7.8, 2.25, 6.3, 7.65, 6.0, 4.5, 6.65}},
        {6,
         3,
         {34.25, 96.2, 38.65, 0, 21.05, 30.15, 14.95, 25.7, 2.45, 13.65, 19.2, 10.8, 12.15, 10.0,
          13.5, 11.85}},
    };
    for (const Row& r : rows) {
        ASSERT_TRUE(dm.FindVCost(2, r.soil, r.sfi));
        for (int v = 1; v <= 16; ++v)
            EXPECT_EQ(dm.cdsVCost.AsFloat("V" + std::to_string(v)), r.v[v - 1])
                << r.soil << " V" << v;
    }
    // Crop 12 has costs only on soil 5 and crop 4 only for irrigation on soil 6, so soil 1 with
    // land use 1 finds nothing for either.
    EXPECT_FALSE(dm.FindVCost(12, 1, 1));
    EXPECT_FALSE(dm.FindVCost(4, 1, 1));
}

// ------------------------------------------------------------------------------ constant lists

TEST(ConstantLists, SoilTypesZonesAndLabels) {
    EXPECT_EQ(kSoilTypes[4], "Peace River - Greywooded");
    EXPECT_EQ(kSoilTypes[5], "Irrigated");
    // Areas outside 1..22, including 0, 23 and -1, have no default soil and give -1.
    const std::vector<std::pair<std::vector<int>, int>> soils = {{{3, 4}, 0},
                                                                 {{2, 9}, 1},
                                                                 {{1, 5, 7, 8, 11, 12, 13, 15}, 2},
                                                                 {{6, 10, 14, 16}, 3},
                                                                 {{17, 18, 19, 20, 21, 22}, 4},
                                                                 {{0, 23, -1}, -1}};
    for (const auto& [areas, soil] : soils)
        for (int a : areas)
            EXPECT_EQ(DefaultSoilTypeOfRiskArea(a), soil) << a;
    // Out-of-range areas map to zone 0 rather than to a separate marker.
    const std::vector<std::pair<std::vector<int>, int>> zones = {{{1, 6, 7, 10, 11, 14}, 1},
                                                                 {{2, 3, 4, 5}, 2},
                                                                 {{8, 9, 12, 13, 15}, 3},
                                                                 {{16, 17, 18, 19, 20, 21, 22}, 4},
                                                                 {{0, 23}, 0}};
    for (const auto& [areas, zone] : zones)
        for (int a : areas)
            EXPECT_EQ(CorrelationZoneOfRiskArea(a), zone) << a;
    // Labels are compared exactly, including the trailing space in "Cash Rent ".
    EXPECT_EQ(kInputRowLabels[28], "Cash Rent ");
    EXPECT_EQ(kInputRowLabels[39], "Standard Deviation of GM");
    EXPECT_EQ(kReportRowLabels[20], "Total Cash Costs (B+C-B14)");
    EXPECT_EQ(kReportRowLabels[26], "Probability of NOT reaching breakeven (Gr.Margin)");
}

// cdsLocation starts empty and checks field ranges as values are set, raising TableError with the
// shown message; Cancel drops the appended row so the shared module stays empty.
TEST(WorkingTables, LocationBoundsAndMaltOrder) {
    TdmRisk& dm = LoadedDataModule();
    EXPECT_EQ(dm.cdsLocation.StoredRowCount(), 0);
    dm.cdsLocation.Append();
    dm.cdsLocation.FieldByName("Township").SetInteger(126);
    try {
        dm.cdsLocation.FieldByName("Meridian").SetInteger(7);
        ADD_FAILURE() << "meridian 7 was accepted";
    } catch (const TableError& e) {
        EXPECT_STREQ(e.what(),
                     "7 is not a valid value for field 'Meridian'. The allowed range is 4 to 6");
    }
    EXPECT_THROW(dm.cdsLocation.FieldByName("Range").SetInteger(0), TableError);
    dm.cdsLocation.Cancel();

    // cdsMalt keeps rows ordered by Percentage then FieldID whatever the append order, and rejects
    // a repeated (25, 3); EmptyDataSet clears it for later tests.
    for (auto [pct, field] : {std::pair{60.0, 2}, std::pair{25.0, 3}, std::pair{60.0, 1}})
        dm.cdsMalt.AppendRow({pct, field});
    std::vector<std::pair<double, int>> order;
    for (dm.cdsMalt.First(); !dm.cdsMalt.Eof(); dm.cdsMalt.Next())
        order.emplace_back(dm.cdsMalt.AsFloat("Percentage"), dm.cdsMalt.AsInteger("FieldID"));
    EXPECT_EQ(order, (std::vector<std::pair<double, int>>{{25, 3}, {60, 1}, {60, 2}}));
    EXPECT_THROW(dm.cdsMalt.AppendRow({25.0, 3}), TableError);
    dm.cdsMalt.EmptyDataSet();
}

} // namespace
} // namespace tillwise
