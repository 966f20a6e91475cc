#include "engine/ProgressLearner.h"

#include <algorithm>

namespace tillwise {

const std::array<double, TProgressLearner::kShareSlots> TProgressLearner::kInitialShares = {
    0.019811691, 0.265005885, 0.385052962, 0.011769321, 0.235778737,
    0.062965869, 0.017653982, 0.001961554, 0.0,         0.0};

void TProgressLearner::Start() {
    index_ = 0;
    AddTick();
}

void TProgressLearner::AddTick() {
    // A run takes fewer marks than there are slots; extra marks are not recorded.
    if (index_ < 0 || index_ >= kTickSlots)
        return;
    ticks_[static_cast<std::size_t>(index_)] = clock_.TickCount();
    ++index_;
}

double TProgressLearner::Share() const {
    const int phase = index_ - 1;
    if (phase < 0 || phase >= kShareSlots)
        return 0.0;
    return shares_[static_cast<std::size_t>(phase)];
}

void TProgressLearner::Learn() {
    if (index_ <= 0)
        return;
    --index_;
    const int marks = index_;
    const std::uint32_t total = ticks_[static_cast<std::size_t>(marks)] - ticks_[0];
    // A run shorter than one clock tick measured nothing: keep what was learned.
    if (total == 0)
        return;
    for (int k = 1; k <= std::min(marks, kShareSlots); ++k) {
        const std::uint32_t phase =
            ticks_[static_cast<std::size_t>(k)] - ticks_[static_cast<std::size_t>(k - 1)];
        double& share = shares_[static_cast<std::size_t>(k - 1)];
        share = (share + static_cast<double>(phase) / total) / 2.0;
    }
}

} // namespace tillwise
