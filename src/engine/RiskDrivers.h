#pragma once
// What drives a plan's risk: how strongly each field's sampled yield and price move the farm's
// gross margin over the iterations of a run. Two measures per input:
// - its rank correlation with the farm gross margin (Spearman's, from the iterations' ranks,
//   ties sharing their mean rank), which orders the inputs, strongest (in size) first;
// - its share of the gross margin's variance in a linear fit of the margin on all inputs at once:
//   the input's standardised coefficient times its correlation with the margin. The shares add
//   up to the fit's R squared; inputs tied to each other (the prices of two fields of one crop)
//   split their share evenly, and a share may be slightly negative for an input that only
//   corrects another.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tillwise {

class TWorkPool;

enum class DriverInput { Yield, Price };

// "yield" or "price".
const char* DriverInputName(DriverInput input);

struct RiskDriver {
    int field = 0; // 0-based position among the run's fields
    DriverInput input = DriverInput::Yield;
    double rankCorrelation = 0; // -1 .. 1; 0 for an input or a margin that never varies
    double share = 0;           // of the margin's variance; 0 for an input that never varies
};

struct RiskDrivers {
    std::vector<RiskDriver> ranked; // every input, the largest rank correlation in size first
    double explained = 0;           // R squared of the linear fit: the sum of the shares
};

// The drivers of a run of yields.size() fields: yields[p] and prices[p] are field p's samples,
// margin the farm gross margin, each `count` values in iteration order. The rank passes use the
// pool's threads when given; the result is the same with any number of threads. Throws
// std::invalid_argument when the two lists differ in length or count < 2; no fields, no drivers.
RiskDrivers RankRiskDrivers(std::span<const double* const> yields,
                            std::span<const double* const> prices, const double* margin, int count,
                            TWorkPool* pool = nullptr);

// The first `limit` drivers (all of them when fewer).
std::vector<RiskDriver> TopDrivers(const RiskDrivers& drivers, std::size_t limit = 10);

// Ranks 1..count of values, ties taking the mean of the ranks they span, in linear time for the
// spread-out samples of a run. scratch is reused between calls; after a call its tieCubes holds
// the sum of t^3 - t over the groups of t equal values (0 without ties). Throws
// std::invalid_argument for a value that is infinite or no number.
struct RankScratch {
    std::vector<std::uint32_t> keys32, sorted32;
    std::vector<std::uint64_t> keys, sorted;
    std::vector<int> members;
    double tieCubes = 0;
};
void AverageRanks(const double* values, int count, double* ranks, RankScratch& scratch);

} // namespace tillwise
