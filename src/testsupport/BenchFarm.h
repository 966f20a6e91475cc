#pragma once
// A farm plan of up to 32 dryland fields for runs from the command line and for measuring a run:
// eleven grain and oilseed crops (several fields share a crop), every field insured, a mix of
// cash rent and share crop, and field 1 malt barley with a 60 % chance of malt grade. Values are
// plausible per acre; they exercise every path of the margin loop.

#include "data/Table.h"

#include <array>
#include <string>

namespace tillwise::testing {

struct BenchCrop {
    int code;
    double springPrice; // the crop's spring price in the built-in insurance prices
    double likelyYield; // bushels per acre
};

inline constexpr std::array<BenchCrop, 11> kBenchCrops = {{{2, 4.88, 65},
                                                           {9, 10.21, 38},
                                                           {13, 13.59, 25},
                                                           {19, 3.44, 85},
                                                           {20, 6.94, 45},
                                                           {15, 4.29, 70},
                                                           {26, 4.36, 60},
                                                           {28, 5.58, 48},
                                                           {32, 5.85, 45},
                                                           {34, 5.17, 50},
                                                           {22, 4.70, 55}}};

inline constexpr int kBenchRiskArea = 7; // zone A, dryland only

// Appends fields 1..fieldCount of `scenario` to a table with the 52 fields of a field record.
void AppendBenchFarm(TTable& store, int scenario, int fieldCount);

} // namespace tillwise::testing
