#pragma once
// A choice between two values that compiles to bit operations instead of a jump. In the
// sampling loops the condition (which half of a triangle, which sign of a score) is a coin toss,
// and a mispredicted jump costs more than computing both sides.

#include <bit>
#include <cstdint>

namespace tillwise {

inline double Select(bool condition, double ifTrue, double ifFalse) {
    const std::uint64_t mask = -static_cast<std::uint64_t>(condition);
    return std::bit_cast<double>((std::bit_cast<std::uint64_t>(ifTrue) & mask) |
                                 (std::bit_cast<std::uint64_t>(ifFalse) & ~mask));
}

} // namespace tillwise
