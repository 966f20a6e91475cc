#pragma once

#include "engine/Clock.h"

#include <cstdint>

namespace tillwise {

// A clock that only moves when told to: for tests.
class ManualClock final : public IClock {
public:
    explicit ManualClock(std::uint32_t start = 0) : now_(start) {}
    std::uint32_t TickCount() const override { return now_; }
    void Set(std::uint32_t ms) { now_ = ms; }
    void Advance(std::uint32_t ms) { now_ += ms; }

private:
    std::uint32_t now_;
};

} // namespace tillwise
