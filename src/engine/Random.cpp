#include "engine/Random.h"

#include "engine/InstructionSet.h"
#include "engine/VectorMath.h"

#include <algorithm>
#include <cmath>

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

namespace {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

// The deviates of `count` accepted pairs (count a multiple of the lane count): the same
// arithmetic as PolarDeviate, lane by lane.
[[gnu::always_inline]] inline void PolarDeviates(const double* firsts, const double* squares,
                                                 int count, double* deviates) {
    // The logarithms first, then the rest: two short chains of dependent operations per pair
    // instead of one long one, so the processor overlaps many pairs.
    for (int k = 0; k < count; k += vec::kLanes)
        vec::Store(deviates + k, vec::Log(vec::Load(squares + k)));
    for (int k = 0; k < count; k += vec::kLanes) {
        const vec::Doubles u1 = vec::Load(firsts + k);
        const vec::Doubles s = vec::Load(squares + k);
        const vec::Doubles logarithm = vec::Load(deviates + k);
        vec::Store(deviates + k, vec::RoundToFloat(u1 * vec::Sqrt(-2.0 * logarithm / s)));
    }
}

#pragma GCC diagnostic pop

using PolarDeviatesFunction = void (*)(const double*, const double*, int, double*);

// Compiled for processors with AVX2 (four lanes per instruction) and for any processor; every
// lane goes through the same IEEE operations, so both give the same bits.
#if defined(__GNUC__) && defined(__x86_64__)
[[gnu::target("avx2")]] void PolarDeviatesWide(const double* firsts, const double* squares,
                                               int count, double* deviates) {
    PolarDeviates(firsts, squares, count, deviates);
}
void PolarDeviatesBaseline(const double* firsts, const double* squares, int count,
                           double* deviates) {
    PolarDeviates(firsts, squares, count, deviates);
}
PolarDeviatesFunction ChoosePolarDeviates() {
    return UseAvx2Code() ? PolarDeviatesWide : PolarDeviatesBaseline;
}
#else
PolarDeviatesFunction ChoosePolarDeviates() {
    return [](const double* firsts, const double* squares, int count, double* deviates) {
        PolarDeviates(firsts, squares, count, deviates);
    };
}
#endif

} // namespace

double TRandom::PolarDeviate(double u1, double s) {
    return static_cast<float>(u1 * std::sqrt(-2.0 * vec::Log(s) / s));
}

void TRandom::NormalDeviates(double* values, int count) {
    static const PolarDeviatesFunction polarDeviates = ChoosePolarDeviates();
    constexpr int kBatch = 256; // a multiple of the lane count
    // Lanes past the end of a short last batch compute a harmless deviate of s = 1/2.
    double firsts[kBatch], squares[kBatch], deviates[kBatch];
    for (int done = 0; done < count;) {
        const int batch = count - done < kBatch ? count - done : kBatch;
        // Accepted pairs are kept by moving the write position only when a pair is accepted, a
        // data dependency instead of a branch the processor would mispredict one time in five.
        int accepted = 0;
        while (accepted < batch) {
            const double u1 = SymmetricUniform();
            const double u2 = SymmetricUniform();
            const double s = u1 * u1 + u2 * u2;
            firsts[accepted] = u1;
            squares[accepted] = s;
            accepted += Accepted(s) ? 1 : 0;
        }
        const int lanes = (batch + vec::kLanes - 1) / vec::kLanes * vec::kLanes;
        for (int k = batch; k < lanes; ++k) {
            firsts[k] = 0.0;
            squares[k] = 0.5;
        }
        polarDeviates(firsts, squares, lanes, deviates);
        std::copy(deviates, deviates + batch, values + done);
        done += batch;
    }
}

} // namespace tillwise
