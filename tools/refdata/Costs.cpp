// Default variable cost profiles by crop, soil zone and land use.
//
// Every profile derives from the published feed barley profiles (Brown soil on stubble and
// fallow, and irrigated): per crop, each cost group is scaled by a factor that suits the crop's
// kind; per soil zone, inputs rise from the Brown to the Black soils. Fallow saves fertilizer.
// Irrigated profiles start from the irrigated barley profile, so they stay the highest.

#include <array>
#include <set>

#include "Generator.h"

namespace tillwise::refdata {

namespace {

using Profile = std::array<double, 16>;

constexpr Profile kBarleyBrownStubble = {23.95, 59.45, 26.0, 0,   11.5, 14.55, 0,   10.75,
                                         1.2,   7.8,   2.25, 6.3, 7.65, 6.0,   4.5, 6.65};
constexpr double kBarleyBrownFallowFertilizer = 50.45;
constexpr Profile kBarleyIrrigated = {34.25, 96.2,  38.65, 0,    21.05, 30.15, 14.95, 25.7,
                                      2.45,  13.65, 19.2,  10.8, 12.15, 10.0,  13.5,  11.85};

enum class Kind { Cereal, Oilseed, Pulse, Bean, Forage, SeedCrop, Root };

Kind KindOf(int crop) {
    static const std::set<int> oilseeds = {9, 10, 13, 16, 17, 18};
    static const std::set<int> pulses = {11, 14, 20};
    static const std::set<int> forages = {36, 37, 38, 39, 40};
    static const std::set<int> seeds = {1, 12, 25};
    if (oilseeds.count(crop))
        return Kind::Oilseed;
    if (pulses.count(crop))
        return Kind::Pulse;
    if (crop >= 4 && crop <= 8)
        return Kind::Bean;
    if (forages.count(crop))
        return Kind::Forage;
    if (seeds.count(crop))
        return Kind::SeedCrop;
    if (crop == 21 || crop == 24)
        return Kind::Root;
    return Kind::Cereal;
}

// Range of the factors of seed, fertilizer, chemicals, trucking and everything else per kind.
struct KindFactors {
    double lo[5];
    double hi[5];
};

KindFactors FactorsOf(Kind k) {
    switch (k) {
    case Kind::Cereal:
        return {{0.8, 0.85, 0.8, 0.9, 0.9}, {1.2, 1.2, 1.2, 1.15, 1.1}};
    case Kind::Oilseed:
        return {{1.1, 1.0, 1.1, 1.0, 0.95}, {1.7, 1.3, 1.5, 1.3, 1.15}};
    case Kind::Pulse:
        return {{1.3, 0.4, 1.0, 1.0, 0.95}, {2.0, 0.6, 1.4, 1.3, 1.15}};
    case Kind::Bean:
        return {{2.0, 0.6, 1.5, 1.2, 1.1}, {2.8, 0.9, 2.0, 1.6, 1.3}};
    case Kind::Forage:
        return {{0.3, 0.5, 0.2, 1.2, 0.9}, {0.6, 0.9, 0.5, 1.8, 1.2}};
    case Kind::SeedCrop:
        return {{0.4, 0.6, 1.0, 0.8, 0.9}, {0.8, 0.9, 1.5, 1.1, 1.2}};
    case Kind::Root:
        return {{8.0, 1.5, 2.5, 3.0, 1.8}, {14.0, 2.2, 3.5, 4.5, 2.6}};
    }
    return {};
}

int GroupOf(int v) { // 0-based cost index -> factor group
    switch (v) {
    case 0:
        return 0;
    case 1:
        return 1;
    case 2:
        return 2;
    case 4:
        return 3;
    default:
        return 4;
    }
}

// Input intensity of soil codes 1..5 for fertilizer and chemicals; other costs rise half as much.
constexpr double kSoilIntensity[6] = {0, 1.0, 1.08, 1.16, 1.1, 1.05};

std::array<double, 5> CropFactors(int crop) {
    if (crop == 2)
        return {1, 1, 1, 1, 1};
    TDeterministicRandom r(7100 + static_cast<std::uint64_t>(crop));
    const KindFactors f = FactorsOf(KindOf(crop));
    std::array<double, 5> out{};
    for (int g = 0; g < 5; ++g)
        out[g] = f.lo[g] + (f.hi[g] - f.lo[g]) * r.Uniform();
    return out;
}

double Cost(double value) {
    return RoundTo(value * 20.0, 0) / 20.0;
} // to the nickel

std::vector<int> DrylandSoilsOf(int crop) {
    static const std::set<int> soils1to3 = {14, 16, 17, 18, 29, 30};
    if (crop == 1 || crop == 25)
        return {2, 3, 4, 5};
    if (soils1to3.count(crop))
        return {1, 2, 3};
    if (crop == 11)
        return {1, 2};
    if (crop == 12)
        return {5};
    if ((crop >= 4 && crop <= 8) || crop == 21 || crop == 24 || crop == 35)
        return {};
    return {1, 2, 3, 4, 5};
}

bool HasIrrigatedProfile(int crop) {
    return crop != 12 && crop != 25;
}

} // namespace

void FillVCost(TTable& t) {
    for (int crop = 1; crop <= 40; ++crop) {
        const auto factors = CropFactors(crop);
        for (int soil : DrylandSoilsOf(crop))
            for (int sfi : {1, 2}) {
                std::vector<TValue> row = {crop, soil, sfi};
                for (int v = 0; v < 16; ++v) {
                    double base = kBarleyBrownStubble[v];
                    if (v == 1 && sfi == 2)
                        base = kBarleyBrownFallowFertilizer;
                    const double soilFactor = (v == 1 || v == 2)
                                                  ? kSoilIntensity[soil]
                                                  : 1.0 + (kSoilIntensity[soil] - 1.0) / 2.0;
                    row.push_back(Cost(base * factors[GroupOf(v)] * soilFactor));
                }
                t.AppendRow(row);
            }
        if (HasIrrigatedProfile(crop)) {
            std::vector<TValue> row = {crop, 6, 3};
            for (int v = 0; v < 16; ++v)
                row.push_back(Cost(kBarleyIrrigated[v] * factors[GroupOf(v)]));
            t.AppendRow(row);
        }
    }
}

} // namespace tillwise::refdata
