/*
 * Fills the yield and price blocks of an engine's target correlations from the crop table, one
 * pair of fields at a time. YieldCorrelationColumn picks which yield column each pair reads.
 */
#include "engine/Correlations.h"

#include "data/RiskTables.h"
#include "data/Table.h"
#include "engine/RiskSimulation.h"

#include <stdexcept>
#include <string>

namespace tillwise {

const char* YieldCorrelationColumn(int riskArea, bool firstIrrigated, bool secondIrrigated) {
    // Zones 1, 3 and 4 have their own columns. Any other zone, B or none, picks by irrigation: for
    // example, one irrigated field of two gives YieldBID.
    switch (CorrelationZoneOfRiskArea(riskArea)) {
    case 1:
        return "YieldA";
    case 3:
        return "YieldC";
    case 4:
        return "YieldD";
    default: // zone B, and no zone at all
        if (firstIrrigated && secondIrrigated)
            return "YieldBI";
        if (firstIrrigated || secondIrrigated)
            return "YieldBID";
        return "YieldBD";
    }
}

void SetupCorrelations(TRiskSimulation& engine, const std::vector<CorrelationField>& fields,
                       int riskArea, TTable& cdsPYMatrix) {
    const int h = static_cast<int>(fields.size());
    if (engine.Count() != 2 * h)
        throw std::invalid_argument("the correlation set-up of " + std::to_string(h) +
                                    " fields needs an engine of " + std::to_string(2 * h) +
                                    " variables, it has " + std::to_string(engine.Count()));
    const int priceColumn = cdsPYMatrix.FieldIndex("Price");
    for (int p = 1; p <= h; ++p) {
        const CorrelationField& first = fields[static_cast<std::size_t>(p - 1)];
        // Only q > p is visited, so the diagonal is never written and each pair is set once.
        for (int q = p + 1; q <= h; ++q) {
            const CorrelationField& second = fields[static_cast<std::size_t>(q - 1)];
            // When exactly one field is irrigated, its crop is the first key. For example, a dry
            // first field with an irrigated second looks up (second crop, first crop).
            const bool found = first.irrigated ? cdsPYMatrix.FindKey(first.crop, second.crop)
                                               : cdsPYMatrix.FindKey(second.crop, first.crop);
            double yield = 0.0, price = 0.0;
            if (found) {
                const int row = cdsPYMatrix.Row();
                const int yieldColumn = cdsPYMatrix.FieldIndex(
                    YieldCorrelationColumn(riskArea, first.irrigated, second.irrigated));
                yield = cdsPYMatrix.FloatAt(row, yieldColumn); // null reads as 0
                price = cdsPYMatrix.FloatAt(row, priceColumn);
            }
            // With h = 3, fields 1 and 2 set yield variables 1 and 2 and price variables 4 and 5.
            engine.setCorrelation(p, q, yield);
            engine.setCorrelation(h + p, h + q, price);
        }
    }
}

} // namespace tillwise
