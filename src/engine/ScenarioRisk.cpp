#include "engine/ScenarioRisk.h"

#include <algorithm>
#include <stdexcept>

namespace tillwise {

ScenarioRisk::ScenarioRisk(const std::vector<const double*>& yields,
                           const std::vector<const double*>& prices, const double* grossMargins,
                           int count)
    : fields_(static_cast<int>(yields.size())), grossMargins_(grossMargins, grossMargins + count) {
    if (yields.size() != prices.size())
        throw std::invalid_argument("every field needs its yield and its price samples");
    const auto n = static_cast<std::size_t>(count);
    samples_.resize(2 * yields.size() * n);
    for (std::size_t p = 0; p < yields.size(); ++p) {
        std::copy(yields[p], yields[p] + count,
                  samples_.begin() + static_cast<std::ptrdiff_t>(p * n));
        std::copy(prices[p], prices[p] + count,
                  samples_.begin() + static_cast<std::ptrdiff_t>((yields.size() + p) * n));
    }
}

const RiskDrivers& ScenarioRisk::Drivers(TWorkPool* pool) const {
    if (drivers_)
        return *drivers_;
    if (!Ran()) {
        drivers_.emplace();
        return *drivers_;
    }
    const auto n = grossMargins_.size();
    std::vector<const double*> yields, prices;
    for (int p = 0; p < fields_; ++p) {
        yields.push_back(samples_.data() + static_cast<std::size_t>(p) * n);
        prices.push_back(samples_.data() + static_cast<std::size_t>(fields_ + p) * n);
    }
    drivers_ = RankRiskDrivers(yields, prices, grossMargins_.data(), static_cast<int>(n), pool);
    return *drivers_;
}

} // namespace tillwise
