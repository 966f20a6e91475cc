/*
 * Describes the program's tables as data. Each builder returns FieldDef lists in a fixed order,
 * BuiltInTableKey names the key fields, and DefineBuiltInTable applies both to a TTable. A table
 * name must be known to both BuiltInTableFields and BuiltInTableKey: the first throws on an
 * unknown name, while the second quietly returns no key. Two per-risk-area lookups and two fixed
 * lists of row labels complete the file.
 */
#include "data/RiskTables.h"

#include <stdexcept>

namespace tillwise {

namespace {

// Each helper fills a FieldDef in member order: name, type, a size that only Text sets, and two
// trailing members that only Bounded fills.
FieldDef Int32(std::string name) {
    return {std::move(name), FieldType::Int32, 0, {}, {}};
}
FieldDef Int16(std::string name) {
    return {std::move(name), FieldType::Int16, 0, {}, {}};
}
FieldDef Float(std::string name) {
    return {std::move(name), FieldType::Float64, 0, {}, {}};
}
FieldDef Bool(std::string name) {
    return {std::move(name), FieldType::Bool, 0, {}, {}};
}
FieldDef Text(std::string name, int size) {
    return {std::move(name), FieldType::Text, size, {}, {}};
}
// Always makes an Int16 field and passes lo and hi as the last two members. LocationFields is its
// only caller in this file.
FieldDef Bounded(std::string name, double lo, double hi) {
    return {std::move(name), FieldType::Int16, 0, lo, hi};
}

// Both ends are inclusive, so ("RA", 1, 22) adds RA1 to RA22. A from greater than to adds nothing.
void AddNumbered(std::vector<FieldDef>& fields, const std::string& prefix, int from, int to,
                 FieldDef (*make)(std::string)) {
    for (int i = from; i <= to; ++i)
        fields.push_back(make(prefix + std::to_string(i)));
}

} // namespace

std::vector<FieldDef> BuiltInTableFields(std::string_view name) {
    std::vector<FieldDef> f;
    if (name == "cdsCrops") {
        // After Code, CropName and Unit comes one Bool column per risk area, RA1 to RA22, for 25
        // columns in all.
        f = {Int32("Code"), Text("CropName", 20), Text("Unit", 8)};
        AddNumbered(f, "RA", 1, kRiskAreaCount, Bool);
    } else if (name == "cdsSFI" || name == "cdsCLevel") {
        f = {Int32("Code"), Text("Description", 10)};
    } else if (name == "cdsCIPrice") {
        f = {Int32("CropCode"), Float("FloorPrice"), Float("SpringPrice")};
    } else if (name == "cdsPYMatrix") {
        f = {Int32("Code1"),    Int32("Code2"),   Float("Price"),
             Float("YieldA"),   Float("YieldBD"), Float("YieldBI"),
             Float("YieldBID"), Float("YieldC"),  Float("YieldD")};
    } else if (name == "cdsVCost") {
        f = {Int32("CropCode"), Int32("SoilCode"), Int32("SFI")};
        // Three key columns, then V1 to V16, for 19 columns.
        AddNumbered(f, "V", 1, 16, Float);
    } else if (name == "cdsCIRates") {
        // CropCode is Int16 here, unlike the Int32 CropCode of cdsCIPrice and cdsVCost. The loops
        // add Base50, Base60, Base70, Base80 and then SPE50 to SPE80, all Int16, for 11 columns in
        // all.
        f = {Int16("CropCode"), Int32("TRW"), Float("NormalYield")};
        for (const char* p : {"Base", "SPE"})
            for (int level : {50, 60, 70, 80})
                f.push_back(Int16(std::string(p) + std::to_string(level)));
    } else if (name == "cdsTRWRA") {
        f = {Int32("TRW"), Int16("RiskArea")};
    } else {
        // The throw happens before Define is reached, so DefineBuiltInTable leaves the table
        // untouched for an unknown name.
        throw std::invalid_argument("no built-in table " + std::string(name));
    }
    return f;
}

// Returns no key both for cdsTRWRA and for any unknown name, so a new table name must be added
// here as well as in BuiltInTableFields.
std::vector<std::string> BuiltInTableKey(std::string_view name) {
    if (name == "cdsCrops" || name == "cdsSFI" || name == "cdsCLevel")
        return {"Code"};
    if (name == "cdsCIPrice")
        return {"CropCode"};
    if (name == "cdsPYMatrix")
        return {"Code1", "Code2"};
    if (name == "cdsVCost")
        return {"CropCode", "SoilCode", "SFI"};
    if (name == "cdsCIRates")
        return {"CropCode", "TRW"};
    return {};
}

// The index names fields, so the fields are defined first. A table with no key fields gets no
// index at all.
void DefineBuiltInTable(TTable& table, std::string_view name) {
    table.Define(BuiltInTableFields(name));
    const auto key = BuiltInTableKey(name);
    if (!key.empty())
        table.SetIndex(key, true);
}

// All three fields are Int16 with bounds. Packing the upper limits gives 6 * 100000 + 30 * 1000 +
// 126 = 630126, and meridian 4, range 20, township 45 packs to 420045.
std::vector<FieldDef> LocationFields() {
    return {Bounded("Township", 1, 126), Bounded("Range", 1, 30), Bounded("Meridian", 4, 6)};
}

std::vector<FieldDef> MaltFields() {
    return {Float("Percentage"), Int32("FieldID")};
}

// Positions are part of the format: ScenarioID and FieldID come first, and WriteFieldRecord
// overwrites positions 3..52. The 17 named fields, B1..B14 and B make 32; C1..C7 and C make 40;
// the four margins make 44; D1..D4 make 48; the last group makes 52, matching kStoreFieldCount.
// Inserting a field shifts every later position.
std::vector<FieldDef> FieldRecordFields() {
    std::vector<FieldDef> f = {Int32("ScenarioID"),
                               Int32("FieldID"),
                               Text("Description", 50),
                               Text("Unit", 8),
                               Int32("Crop"),
                               Int32("SFI"),
                               Float("Acres"),
                               Float("YieldLow"),
                               Float("YieldHigh"),
                               Float("YieldMost"),
                               Float("PriceLow"),
                               Float("PriceHigh"),
                               Float("PriceMost"),
                               Bool("Insurance"),
                               Bool("SPE"),
                               Int32("CoverageLevel"),
                               Float("CoverageAdjustment")};
    AddNumbered(f, "B", 1, 14, Float);
    f.push_back(Float("B"));
    AddNumbered(f, "C", 1, 7, Float);
    f.push_back(Float("C"));
    for (const char* n : {"CM", "CMSD", "GM", "GMSD"})
        f.push_back(Float(n));
    AddNumbered(f, "D", 1, 4, Float);
    for (const char* n : {"MaltBarley", "PriceLow2", "PriceHigh2", "PriceMost2"})
        f.push_back(Float(n));
    return f;
}

// The result indexes kSoilTypes and is always 0..4, never Irrigated. Risk area 1 gives 2 (Black)
// and risk area 3 gives 0 (Brown).
int DefaultSoilTypeOfRiskArea(int riskArea) {
    // Brown, Dark Brown, Black, Grey Wooded, Peace River - Greywooded
    static constexpr std::array<int, 22> soil = {2, 1, 0, 0, 2, 3, 2, 2, 1, 3, 2,
                                                 2, 2, 3, 2, 3, 4, 4, 4, 4, 4, 4};
    return riskArea >= 1 && riskArea <= 22 ? soil[riskArea - 1] : -1;
}

// Risk area 2 gives 2, zone B; risk area 16 gives 4, zone D.
int CorrelationZoneOfRiskArea(int riskArea) {
    static constexpr std::array<int, 22> zone = {1, 2, 2, 2, 2, 1, 1, 3, 3, 1, 1,
                                                 3, 3, 1, 3, 4, 4, 4, 4, 4, 4, 4};
    return riskArea >= 1 && riskArea <= 22 ? zone[riskArea - 1] : 0;
}

// std::array rejects a longer list at compile time, but fills a shorter one with empty views.
const std::array<std::string_view, 40> kInputRowLabels = {"Crops",
                                                          "Stubble, Fallow or Irrigated",
                                                          "Acres",
                                                          "Worst Possible Yield/Acre",
                                                          "Best Possible Yield/Acre",
                                                          "Most Likely Yield/Acre",
                                                          "Worst Possible Price",
                                                          "Best Possible Price",
                                                          "Most Likely Price",
                                                          "Crop Insurance",
                                                          "Spring Price Endorsement",
                                                          "Coverage Level",
                                                          "Individual Base Coverage",
                                                          "Seed",
                                                          "Fertilizer",
                                                          "Chemicals",
                                                          "Crop Insurance Premiums",
                                                          "Trucking & Marketing",
                                                          "Fuel, Oil & Lube",
                                                          "Irrigation Fuel & Electricity",
                                                          "Repairs - Machinery",
                                                          "Repairs - Buildings",
                                                          "Utilities & Misc. Expenses",
                                                          "Custom Work & Specialized Labour",
                                                          "Operating Interest Paid",
                                                          "Paid Labour & Benefits",
                                                          "Unpaid Labour",
                                                          "Total Variable Costs",
                                                          "Cash Rent ",
                                                          "or Share Crop - Land Owner %",
                                                          "Seed/Fert/Chem - Land Owner %",
                                                          "or $/acre",
                                                          "Owner's Other Exp.$/acre",
                                                          "Taxes, Water Rates, Lic",
                                                          "Paid Capital Interest",
                                                          "Fixed Cash Costs",
                                                          "Contribution Margin (CM)",
                                                          "Standard Deviation of CM",
                                                          "Gross Margin (GM)",
                                                          "Standard Deviation of GM"};

// The same sizing rule holds here for the 27 report labels.
const std::array<std::string_view, 27> kReportRowLabels = {
    "Expected Value of Production",
    "Seed",
    "Fertilizer",
    "Chemicals",
    "Crop Insurance Premiums",
    "Trucking & Marketing",
    "Fuel, Oil & Lube",
    "Irrigation Fuel & Electricity",
    "Repairs - Machinery",
    "Repairs - Buildings",
    "Utilities & Misc. Expenses",
    "Custom Work & Specialized Labour",
    "Operating Interest Paid",
    "Paid Labour & Benefits",
    "Unpaid Labour",
    "Variable Costs",
    "Cash/Share Rent & Land Lease",
    "Taxes, Water Rates, Lic. & Insurance",
    "Paid Capital Interest",
    "Cash Fixed Costs",
    "Total Cash Costs (B+C-B14)",
    "Expected Contribution Margin",
    "Expected Gross Margin",
    "Standard Deviation (Gross Margin)",
    "Coefficient of Variation (%) - Contribution Margin",
    "Coefficient of Variation (%) - Gross Margin",
    "Probability of NOT reaching breakeven (Gr.Margin)"};

} // namespace tillwise
