#include "engine/Random.h"

namespace tillwise {

// The four state words come from SplitMix64 over the seed, which never yields an all-zero state
// and spreads nearby seeds (consecutive clock ticks) far apart.
void TRandom::Seed(std::uint64_t seed) {
    std::uint64_t x = seed;
    for (std::uint64_t& word : state_) {
        x += 0x9E3779B97F4A7C15ull;
        std::uint64_t z = x;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        word = z ^ (z >> 31);
    }
}

void TRandom::NormalDeviates(double* values, int count) {
    constexpr int kBatch = 256;
    double firsts[kBatch], squares[kBatch];
    for (int done = 0; done < count;) {
        const int batch = count - done < kBatch ? count - done : kBatch;
        // Accepted pairs are kept by moving the write position only when a pair is accepted, a
        // data dependency instead of a branch the processor would mispredict one time in five.
        int accepted = 0;
        while (accepted < batch) {
            const double u1 = 2.0 * Random() - 1.0;
            const double u2 = 2.0 * Random() - 1.0;
            const double s = u1 * u1 + u2 * u2;
            firsts[accepted] = u1;
            squares[accepted] = s;
            accepted += Accepted(s) ? 1 : 0;
        }
        for (int k = 0; k < batch; ++k)
            values[done + k] = PolarDeviate(firsts[k], squares[k]);
        done += batch;
    }
}

} // namespace tillwise
