#pragma once
// The rules of a field column that need no widget: the cost totals, which rent inputs exclude
// which, the default cost profiles and the crop insurance premium. The column's handlers read
// their inputs, call these and write the results into the column's record.

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tillwise {

class TdmRisk;
class TTable;

// Land use codes.
inline constexpr int kStubble = 1;
inline constexpr int kIrrigated = 3;
// The soil code of the irrigated cost profiles, whatever the farm's soil zone.
inline constexpr int kIrrigatedSoilCode = 6;
// The coverage level an insured field starts with (70 %).
inline constexpr int kDefaultCoverageLevel = 3;
// The coverage level (50 %) at which the spring price endorsement cannot be taken.
inline constexpr int kLowestCoverageLevel = 1;

// The fields each total adds up.
inline constexpr std::array<std::string_view, 14> kVariableCostFields = {
    "B1", "B2", "B3", "B4", "B5", "B6", "B7", "B8", "B9", "B10", "B11", "B12", "B13", "B14"};
inline constexpr std::array<std::string_view, 3> kFixedCashCostFields = {"C1", "C6", "C7"};

// The sum of `fields` in the current record of `record`, an empty value counting 0, except that
// `senderField` counts as the number in `senderText`, the text its input shows now (0 when the
// text is empty). So a total follows each keystroke before the typed value is stored. Text that
// is no number throws the table's conversion message (TableError).
double CostTotal(const TTable& record, std::span<const std::string_view> fields,
                 std::string_view senderField, std::string_view senderText);

// The rent inputs a value in `field` clears: cash rent excludes every share-crop input, the
// land owner's share of the crop and his other expenses exclude cash rent, and his share of
// seed, fertilizer and chemicals as a percentage and as dollars exclude each other and cash
// rent. Empty for any other field.
std::span<const std::string_view> RentExclusions(std::string_view field);

// A column of the variable cost profiles and the record field it fills.
struct ProfileColumn {
    std::string_view column;
    std::string_view field;
};
// V1..V3 and V5..V14 fill B1..B3 and B5..B14 in that order, V15 fills C6 and V16 C7; V4 stays
// unused, since B4 is the insurance premium.
inline constexpr std::array<ProfileColumn, 15> kProfileColumns = {{{"V1", "B1"},
                                                                   {"V2", "B2"},
                                                                   {"V3", "B3"},
                                                                   {"V5", "B5"},
                                                                   {"V6", "B6"},
                                                                   {"V7", "B7"},
                                                                   {"V8", "B8"},
                                                                   {"V9", "B9"},
                                                                   {"V10", "B10"},
                                                                   {"V11", "B11"},
                                                                   {"V12", "B12"},
                                                                   {"V13", "B13"},
                                                                   {"V14", "B14"},
                                                                   {"V15", "C6"},
                                                                   {"V16", "C7"}}};
// The fields a missing profile clears: every defaulted cost and the premium.
inline constexpr std::array<std::string_view, 16> kDefaultedCostFields = {
    "B1", "B2",  "B3",  "B4",  "B5",  "B6",  "B7", "B8",
    "B9", "B10", "B11", "B12", "B13", "B14", "C6", "C7"};

// The soil code of the cost profile for land use `sfi` on the farm's soil type index (0..4, -1
// for none): the irrigated profile for irrigated land, else the soil zone's; 0 (no profile) when
// the farm has no soil type.
int ProfileSoilCode(int sfi, int soilTypeIndex);

// The crop code the insurance rates are kept under: the crop code, plus 1000 on irrigated land.
int InsuranceCropCode(int crop, int sfi);
// The rate column of coverage level 1..4, with or without the spring price endorsement
// ("Base70", "SPE80"); empty for any other level.
std::string RateColumn(int coverageLevel, bool priceEndorsement);

// A premium per acre, and why it is 0 when the tables had nothing for the field.
struct PremiumQuote {
    double premium = 0.0;
    std::string missing; // empty when a rate was found
};

// The premium of an insured field: spring price x individual base coverage x cover fraction of
// the level x rate, the rate in ten-thousandths of the insured value. The spring price is the
// one of the crop itself, the rate and normal yield those of its insurance code at the farm's
// land location `trw`; an empty rate, or no rate row, counts 0.
PremiumQuote QuotePremium(TdmRisk& dm, int crop, int sfi, int coverageLevel, bool priceEndorsement,
                          double baseCoverage, int trw);

// The normal yield of the crop's insurance code at `trw`; none when there is no rate row.
std::optional<double> NormalYield(TdmRisk& dm, int crop, int sfi, int trw);

} // namespace tillwise
