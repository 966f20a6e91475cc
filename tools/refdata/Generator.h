#pragma once
// The build-time generator of the built-in reference tables.
//
// The small tables are the published lists. The bulk values of the four large tables (crop
// correlations, cost profiles, insurance rates, land locations) are stand-ins that keep every
// published count, null count, range, coverage rule and telling row, with plausible values that
// vary smoothly over the land grid. Everything is computed with integer arithmetic and the four
// basic operations (plus sqrt) on our own fixed-seed generator, so every machine makes the same
// bytes.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "data/Table.h"

namespace tillwise::refdata {

// splitmix64: a tiny generator whose output depends only on integer arithmetic.
class TDeterministicRandom {
public:
    explicit TDeterministicRandom(std::uint64_t seed) : state_(seed) {}
    std::uint64_t NextBits() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [0, 1), exactly representable.
    double Uniform() { return static_cast<double>(NextBits() >> 11) * (1.0 / 9007199254740992.0); }

private:
    std::uint64_t state_;
};

// A smooth field over the land grid with values in [0, 1]: bilinear interpolation, eased by a
// cubic, of random values on a coarse lattice.
double SmoothField(std::uint64_t seed, double x, double y, double spacing);

// Rounds to `decimals` places through an integer, identically everywhere.
double RoundTo(double value, int decimals);

struct CropInfo {
    int code;
    const char* name;
    const char* unit;
    const char* offeredIn; // risk areas, e.g. "2-5, 8, 9"
    double springPrice;
};
const std::vector<CropInfo>& Crops();
bool Offered(int crop, int riskArea);

// A land location on the generator's grid: x grows westward across the meridians.
struct GridLocation {
    int trw;
    int riskArea;
    int x;
    int township;
};
// All land locations, ascending by TRW.
const std::vector<GridLocation>& Locations();

void FillCrops(TTable& t);
void FillSFI(TTable& t);
void FillCLevel(TTable& t);
void FillCIPrice(TTable& t);
void FillTRWRA(TTable& t);
void FillVCost(TTable& t);
void FillPYMatrix(TTable& t);
void FillCIRates(TTable& t);

// Every built-in table as a data packet, by table name.
std::map<std::string, std::vector<std::uint8_t>> GenerateAllPackets();

} // namespace tillwise::refdata
