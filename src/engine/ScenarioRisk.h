#pragma once
// What a scenario's run keeps for its risk analysis: the farm gross margin of every iteration
// (its certainty equivalents are computed from them) and every field's sampled yield and price
// (the drivers of the margin's spread are ranked from them when first asked for, so a run is
// not slowed by an analysis nobody looks at). All empty for a scenario not run.

#include "engine/RiskDrivers.h"

#include <optional>
#include <vector>

namespace tillwise {

class TWorkPool;

class ScenarioRisk {
public:
    ScenarioRisk() = default;
    // fields fields' samples of `count` iterations each: yields[p] and prices[p] of field p, and
    // the farm gross margin of each iteration, copied.
    ScenarioRisk(const std::vector<const double*>& yields, const std::vector<const double*>& prices,
                 const double* grossMargins, int count);
    // The same for a new run of the scenario: the copies replace the kept ones in the memory they
    // had (a run keeps about 5 MB; fresh memory would first be zeroed and then written), and the
    // drivers are ranked again when next asked for.
    void Keep(const std::vector<const double*>& yields, const std::vector<const double*>& prices,
              const double* grossMargins, int count);

    bool Ran() const { return !grossMargins_.empty(); }
    const std::vector<double>& GrossMargins() const { return grossMargins_; }
    int Fields() const { return fields_; }

    // The drivers of the gross margin's spread (RankRiskDrivers), ranked on first use with the
    // pool's threads when given, then kept. None for a scenario not run.
    const RiskDrivers& Drivers(TWorkPool* pool = nullptr) const;

private:
    int fields_ = 0;
    std::vector<double> grossMargins_;
    std::vector<double> samples_; // field p's yields at row p, its prices at row fields + p
    mutable std::optional<RiskDrivers> drivers_;
};

} // namespace tillwise
