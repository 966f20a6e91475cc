/*
 * Maps a coverage level code to its insured fraction; codes outside 1..4 insure nothing.
 */
#include "engine/InsurancePayout.h"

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

} // namespace tillwise
