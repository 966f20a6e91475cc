/*
 * Implements the field column's rules that need no widget. CostTotal sums cost fields, taking the
 * field being edited from its typed text instead of the record. RentExclusions and ProfileSoilCode
 * map inputs to the fields to clear and to a cost profile's soil code. QuotePremium first looks up
 * the rate row through FindCIRates with the insurance crop code. Only then does it look up the
 * spring price through FindCIPrice, reading each table's current record right after its own
 * lookup. Every missing piece gives a zero premium with a reason.
 */
#include "fields/ColumnRules.h"

#include <algorithm>

#include "data/DmRisk.h"
#include "data/Table.h"
#include "engine/InsurancePayout.h"

namespace tillwise {

double CostTotal(const TTable& record, std::span<const std::string_view> fields,
                 std::string_view senderField, std::string_view senderText) {
    double total = 0.0;
    // The sender field is never read from the record, even when the record holds a stored value
    // for it. When its text gives no number, value_or counts it as 0.
    for (std::string_view field : fields) {
        if (field == senderField)
            total += FieldNumberFromText(senderText, std::string(field)).value_or(0.0);
        else if (!record.IsNull(field))
            total += record.AsFloat(field);
    }
    return total;
}

std::span<const std::string_view> RentExclusions(std::string_view field) {
    // Static arrays, so the spans returned from them stay valid after the call.
    static constexpr std::string_view kByCashRent[] = {"C2", "C3", "C4", "C5"};
    static constexpr std::string_view kByShare[] = {"C1"};
    static constexpr std::string_view kByInputShare[] = {"C1", "C4"};
    static constexpr std::string_view kByInputDollars[] = {"C1", "C3"};
    if (field == "C1")
        return kByCashRent;
    if (field == "C2" || field == "C5")
        return kByShare;
    if (field == "C3")
        return kByInputShare;
    if (field == "C4")
        return kByInputDollars;
    return {};
}

int ProfileSoilCode(int sfi, int soilTypeIndex) {
    if (sfi == kIrrigated)
        return kIrrigatedSoilCode;
    // Soil type index 0..4 becomes soil code 1..5, for example index 2 gives 3. An index of -1 (no
    // soil type) gives 0, meaning no profile.
    return soilTypeIndex >= 0 ? soilTypeIndex + 1 : 0;
}

int InsuranceCropCode(int crop, int sfi) {
    return sfi == kIrrigated ? crop + kIrrigatedCodeOffset : crop;
}

std::string RateColumn(int coverageLevel, bool priceEndorsement) {
    if (coverageLevel < 1 || coverageLevel > 4)
        return {};
    // For example, level 3 without the endorsement gives "Base" plus 40 + 30, that is "Base70".
    // Level 4 with it gives "SPE80".
    return (priceEndorsement ? "SPE" : "Base") + std::to_string(40 + 10 * coverageLevel);
}

std::optional<double> NormalYield(TdmRisk& dm, int crop, int sfi, int trw) {
    if (!dm.FindCIRates(InsuranceCropCode(crop, sfi), trw) || dm.cdsCIRates().IsNull("NormalYield"))
        return std::nullopt;
    return dm.cdsCIRates().AsFloat("NormalYield");
}

PremiumQuote QuotePremium(TdmRisk& dm, int crop, int sfi, int coverageLevel, bool priceEndorsement,
                          double baseCoverage, int trw) {
    const std::string column = RateColumn(coverageLevel, priceEndorsement);
    if (column.empty())
        return {0.0, "No premium: no coverage level is chosen."};
    // Checked before any lookup, so no rate search runs for an unset land location.
    if (trw == 0)
        return {0.0, "No premium: the farm's land location is not set, so no insurance rate "
                     "applies."};
    const int code = InsuranceCropCode(crop, sfi);
    if (!dm.FindCIRates(code, trw))
        return {0.0, sfi == kIrrigated ? "No premium: crop insurance has no rate for this crop "
                                         "on irrigated land at the farm's land location."
                                       : "No premium: crop insurance has no rate for this crop "
                                         "at the farm's land location."};
    if (dm.cdsCIRates().IsNull(column))
        return {0.0, priceEndorsement ? "No premium: the spring price endorsement has no rate at "
                                        "this coverage level."
                                      : "No premium: crop insurance has no rate for this crop at "
                                        "this coverage level."};
    // Rates are stored in ten-thousandths, so 250 becomes 0.025.
    const double rate = dm.cdsCIRates().AsFloat(column) / 10000.0;
    // The remainder drops the irrigated offset, so irrigated land uses the spring price of the
    // crop itself.
    if (!dm.FindCIPrice(code % kIrrigatedCodeOffset) || dm.cdsCIPrice.IsNull("SpringPrice"))
        return {0.0, "No premium: crop insurance has no spring price for this crop."};
    const double springPrice = dm.cdsCIPrice.AsFloat("SpringPrice");
    // An empty missing text marks that a rate was found.
    return {springPrice * baseCoverage * CoverageFraction(coverageLevel) * rate, {}};
}

} // namespace tillwise
