#pragma once
// Learns how a run's time divides among its phases, so the progress bar moves evenly: the engine
// marks the end of every phase with the clock, each phase advances the bar by its learned share,
// and after a run every share moves half way towards the fraction of the time its phase took.

#include "engine/Clock.h"

#include <array>
#include <cstdint>

namespace tillwise {

class TProgressLearner {
public:
    static constexpr int kTickSlots = 12;
    static constexpr int kShareSlots = 10;
    // Phase shares a new engine starts from (phases 1..8; 9 and 10 start at 0).
    static const std::array<double, kShareSlots> kInitialShares;

    explicit TProgressLearner(const IClock& clock) : clock_(clock) {}

    // A run starts: the marks start again and the first is set now.
    void Start();
    // Marks the end of a phase (AddSmartTick); marks beyond the slots are not recorded.
    void AddTick();
    // The share of the phase under way (GetSmartShare): 0 outside the learned phases.
    double Share() const;
    // Learns from the marks of the run that ended (UpdateSmartShare); a run shorter than one
    // clock tick teaches nothing.
    void Learn();

    // The clock at the first mark of the run.
    std::uint32_t FirstTick() const { return ticks_[0]; }
    // The marks set so far in this run.
    int Marks() const { return index_; }
    const std::array<double, kShareSlots>& Shares() const { return shares_; }

private:
    const IClock& clock_;
    std::array<std::uint32_t, kTickSlots> ticks_{};
    std::array<double, kShareSlots> shares_ = kInitialShares;
    int index_ = 0;
};

} // namespace tillwise
