#include "engine/SortNumbers.h"

#include <array>
#include <bit>
#include <cstring>

namespace tillwise {

namespace {

constexpr std::uint64_t kSign = 0x8000000000000000ull;

// A key whose unsigned order is the numbers' order: negative numbers have every bit flipped (the
// larger the magnitude, the smaller the key), the others only the sign bit.
std::uint64_t KeyOf(double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    return (bits & kSign) ? ~bits : bits | kSign;
}
double NumberOf(std::uint64_t key) {
    return std::bit_cast<double>((key & kSign) ? key & ~kSign : ~key);
}

} // namespace

void SortNumbers(double* values, int count, std::vector<std::uint64_t>& scratch) {
    if (count < 2)
        return;
    const auto n = static_cast<std::size_t>(count);
    scratch.resize(2 * n);
    std::uint64_t* keys = scratch.data();
    std::uint64_t* sorted = scratch.data() + n;
    // Least significant byte first; one counting pass for all eight bytes.
    std::array<std::array<std::size_t, 256>, 8> counts{};
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t key = KeyOf(values[i]);
        keys[i] = key;
        for (int byte = 0; byte < 8; ++byte)
            ++counts[static_cast<std::size_t>(byte)][(key >> (8 * byte)) & 0xFF];
    }
    for (int byte = 0; byte < 8; ++byte) {
        auto& count = counts[static_cast<std::size_t>(byte)];
        const int shift = 8 * byte;
        // A byte every key shares leaves the order as it is.
        if (count[(keys[0] >> shift) & 0xFF] == n)
            continue;
        std::size_t start = 0;
        for (std::size_t& c : count) {
            const std::size_t here = c;
            c = start;
            start += here;
        }
        for (std::size_t i = 0; i < n; ++i)
            sorted[count[(keys[i] >> shift) & 0xFF]++] = keys[i];
        std::swap(keys, sorted);
    }
    for (std::size_t i = 0; i < n; ++i)
        values[i] = NumberOf(keys[i]);
}

} // namespace tillwise
