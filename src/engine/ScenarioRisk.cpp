/*
 * Copies one run's sampled yields and prices for every field, plus the farm gross margin of each
 * iteration, into flat owned storage. The risk drivers are ranked from that storage only when
 * Drivers is first called, then cached until Keep replaces the samples.
 */
#include "engine/ScenarioRisk.h"

#include <algorithm>
#include <stdexcept>

namespace tillwise {

ScenarioRisk::ScenarioRisk(const std::vector<const double*>& yields,
                           const std::vector<const double*>& prices, const double* grossMargins,
                           int count) {
    Keep(yields, prices, grossMargins, count);
}

void ScenarioRisk::Keep(const std::vector<const double*>& yields,
                        const std::vector<const double*>& prices, const double* grossMargins,
                        int count) {
    // A mismatch throws before any member is touched, so the previous run's kept data survives.
    if (yields.size() != prices.size())
        throw std::invalid_argument("every field needs its yield and its price samples");
    fields_ = static_cast<int>(yields.size());
    grossMargins_.assign(grossMargins, grossMargins + count);
    samples_.clear(); // rows are appended: no zeros written first
    samples_.reserve(2 * yields.size() * static_cast<std::size_t>(count));
    for (const std::vector<const double*>* rows : {&yields, &prices})
        for (const double* row : *rows)
            samples_.insert(samples_.end(), row, row + count);
    // Clearing the cache makes the next Drivers call rank the new samples instead of returning the
    // previous run's ranking.
    drivers_.reset();
}

const RiskDrivers& ScenarioRisk::Drivers(TWorkPool* pool) const {
    if (drivers_)
        return *drivers_;
    // A scenario not run caches a default RiskDrivers, so later calls return it without checking
    // again.
    if (!Ran()) {
        drivers_.emplace();
        return *drivers_;
    }
    const auto n = grossMargins_.size();
    std::vector<const double*> yields, prices;
    for (int p = 0; p < fields_; ++p) {
        // Field p's yields start at p*n and its prices at (fields+p)*n; with 2 fields and n =
        // 10000, field 1's prices start at 30000.
        yields.push_back(samples_.data() + static_cast<std::size_t>(p) * n);
        prices.push_back(samples_.data() + static_cast<std::size_t>(fields_ + p) * n);
    }
    drivers_ = RankRiskDrivers(yields, prices, grossMargins_.data(), static_cast<int>(n), pool);
    return *drivers_;
}

} // namespace tillwise
