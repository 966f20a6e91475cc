#pragma once
// The program's millisecond tick counter, behind an interface so tests can set the time.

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
