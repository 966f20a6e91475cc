#pragma once
// Crop insurance payout per acre of one field in one iteration, from the crop's insurance prices,
// the field's insured yield and the farm's acre-weighted average yield and price of the crop in
// that iteration.

#include <algorithm>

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
// Inline: the margin loop calls it once per insured field and iteration.
inline double CropInsurancePayout(const InsuranceTerms& terms, double averageYield,
                                  double averagePrice) {
    const double S = terms.springPrice;
    const double F = terms.floorPrice;
    const double G = terms.insuredYield;
    const double P = averagePrice;

    double priceUp = S; // the price a rise is paid at
    if (P >= 1.5 * S)
        priceUp = 1.5 * S;
    else if (P >= 1.1 * S)
        priceUp = P;

    double priceDown = 0.9 * S; // the price a fall is paid down to
    if (P <= 0.5 * S)
        priceDown = 0.5 * S;
    else if (P <= 0.9 * S)
        priceDown = P;

    const double shortfall = std::max(G - averageYield, 0.0);
    const double counted = std::min(G, averageYield);

    const double I1 = shortfall * S;
    const double I2 = (priceUp - S) * shortfall;
    const double I3 = (0.9 * S - priceDown) * counted;
    double I4 = 0.0;
    if (F >= P)
        I4 = std::max((F - P) * counted - I3, 0.0);
    if (F >= priceUp)
        I4 += (F - priceUp) * shortfall;
    I4 *= 0.7;

    double payout = I1 + I2;
    if (terms.priceEndorsement)
        payout += I3 + I4;
    return payout;
}

} // namespace tillwise
