#include "engine/InsurancePayout.h"

#include <algorithm>

namespace tillwise {

double CoverageFraction(int coverageLevel) {
    switch (coverageLevel) {
    case 1:
        return 0.5;
    case 2:
        return 0.6;
    case 3:
        return 0.7;
    case 4:
        return 0.8;
    default:
        return 0.0;
    }
}

double CropInsurancePayout(const InsuranceTerms& terms, double averageYield, double averagePrice) {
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
