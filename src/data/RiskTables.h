#pragma once
// The fixed definitions of the program's reference tables and scenario store, and the constant
// lists that go with them. The build-time generator and the data module both define their tables
// from here, so a packet and the table that loads it always agree.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "data/DataPacket.h"
#include "data/Table.h"

namespace tillwise {

// Names of the built-in tables, in the order they are generated and loaded.
inline constexpr std::array<std::string_view, 8> kBuiltInTables = {
    "cdsCrops",    "cdsSFI",   "cdsCLevel",  "cdsCIPrice",
    "cdsPYMatrix", "cdsVCost", "cdsCIRates", "cdsTRWRA"};

inline constexpr int kCropCount = 40;
inline constexpr int kRiskAreaCount = 22;
inline constexpr int kIrrigatedCodeOffset = 1000;
inline constexpr int kStoreFieldCount = 52;
// The crop code of malt barley, whose second prices are feed barley prices.
inline constexpr int kMaltBarleyCrop = 3;
// The scenario store holds at most 8 scenarios of 32 fields, and the program writes it only as
// plain rows: a stored packet claiming more records, or carrying a change log, is damaged.
inline constexpr DataPacketLimits kStorePacketLimits{8 * 32, true};

// Field lists of the built-in tables (by table name), of the working tables and of the store.
std::vector<FieldDef> BuiltInTableFields(std::string_view tableName);
// Key fields (the table's unique ascending index); empty for cdsTRWRA, which has no key.
std::vector<std::string> BuiltInTableKey(std::string_view tableName);
// Defines `table` as the named built-in table: fields and key.
void DefineBuiltInTable(TTable& table, std::string_view tableName);

std::vector<FieldDef> LocationFields();
std::vector<FieldDef> MaltFields();
// The 52 fields of a field record, in their fixed order.
std::vector<FieldDef> FieldRecordFields();

// Soil types: index 0..4 for the farm's soil type selector; "Irrigated" (SoilCode 6) only for
// irrigated land. SoilCode = index + 1.
inline constexpr std::array<std::string_view, 6> kSoilTypes = {
    "Brown", "Dark Brown", "Black", "Grey Wooded", "Peace River - Greywooded", "Irrigated"};

// Default soil type index (0..4) of risk area 1..22; -1 for any other value.
int DefaultSoilTypeOfRiskArea(int riskArea);

// Correlation zone of risk area 1..22: 1 (A) .. 4 (D); 0 for any other value (no zone).
int CorrelationZoneOfRiskArea(int riskArea);

extern const std::array<std::string_view, 40> kInputRowLabels;
extern const std::array<std::string_view, 27> kReportRowLabels;

// A legal land location and its code TRW = Meridian * 100000 + Range * 1000 + Township.
struct LandLocation {
    int meridian = 0;
    int range = 0;
    int township = 0;
    bool operator==(const LandLocation&) const = default;
};
constexpr int PackTRW(const LandLocation& l) {
    return l.meridian * 100000 + l.range * 1000 + l.township;
}
constexpr LandLocation UnpackTRW(int trw) {
    return {trw / 100000, (trw / 1000) % 100, trw % 1000};
}

} // namespace tillwise
