#pragma once
// The program's millisecond tick counter, behind an interface so tests can set the time
// (ManualClock, in the test support library).

#include <chrono>
#include <cstdint>

namespace tillwise {

class IClock {
public:
    virtual ~IClock() = default;
    // Milliseconds since an arbitrary fixed start; wraps like a 32-bit tick counter.
    virtual std::uint32_t TickCount() const = 0;
};

class SteadyClock final : public IClock {
public:
    std::uint32_t TickCount() const override {
        using namespace std::chrono;
        return static_cast<std::uint32_t>(
            duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    }
};

} // namespace tillwise
