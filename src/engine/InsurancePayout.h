#pragma once
// Crop insurance payout per acre of one field in one iteration, from the crop's insurance prices,
// the field's insured yield and the farm's acre-weighted average yield and price of the crop in
// that iteration.

namespace tillwise {

// The insured share of the base coverage for coverage level code 1..4 (50 % .. 80 %); 0 for any
// other code (no level chosen insures nothing).
double CoverageFraction(int coverageLevel);

struct InsuranceTerms {
    double springPrice = 0;        // S, from cdsCIPrice
    double floorPrice = 0;         // F, from cdsCIPrice (empty counts as 0)
    double insuredYield = 0;       // G = CoverageAdjustment x coverage fraction, per acre
    bool priceEndorsement = false; // SPE: the spring price endorsement is taken
};

// Dollars per acre. averageYield and averagePrice are the crop's acre-weighted farm averages in
// the iteration. The yield shortfall below G is paid at the spring price, plus the rise of the
// average price above 110 % of it (capped at 150 %); with the endorsement also the fall of the
// average price below 90 % of the spring price (floored at 50 %) on the yield harvested, and the
// floor price part.
double CropInsurancePayout(const InsuranceTerms& terms, double averageYield, double averagePrice);

} // namespace tillwise
