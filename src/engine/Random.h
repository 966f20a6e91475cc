#pragma once
// The program's one uniform pseudo-random generator (xoshiro256**), passed to whoever draws.
// The program reseeds it from the clock before every run; tests fix the seed, and a fixed seed
// reproduces a run bit for bit.

#include "engine/Clock.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

namespace tillwise {

class TRandom {
public:
    explicit TRandom(std::uint64_t seed = 0) { Seed(seed); }

    void Seed(std::uint64_t seed);
    // Reseeds from the millisecond tick, so two runs of the same inputs differ slightly.
    void Randomize(const IClock& clock) { Seed(clock.TickCount()); }

    // Uniform in [0, 1), with 53 random bits.
    double Random() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }

    // A standard normal deviate by the polar method, rounded to single precision. The second
    // deviate of each pair is discarded, so every deviate starts from fresh uniforms.
    double NormalDeviate() {
        double u1, s;
        do {
            u1 = SymmetricUniform();
            const double u2 = SymmetricUniform();
            s = u1 * u1 + u2 * u2;
        } while (!Accepted(s));
        return PolarDeviate(u1, s);
    }

    // count deviates into values: the same numbers, in the same order, as count calls of
    // NormalDeviate, but produced a batch at a time so that the unpredictable accept-or-retry
    // decision does not stall the logarithms and square roots.
    void NormalDeviates(double* values, int count);

    // The polar method's pairs of four generators at once, side by side in vector lanes:
    // generator k starts at states[k], draws `pairs` pairs of uniforms and keeps the first
    // uniform and the sum of squares of each accepted pair, in order, in firsts[k] and
    // squares[k], their number in accepted[k]; states[k] ends after its last pair. A pair always
    // takes two numbers of the stream, accepted or not, so the pairs of a stretch of the stream
    // give its deviates wherever it starts.
    static void AcceptedPairsOfFour(std::array<std::array<std::uint64_t, 4>, 4>& states, int pairs,
                                    double* const firsts[4], double* const squares[4],
                                    int accepted[4]);
    // Draws pairs until `count` are accepted, as NormalDeviates would, without the deviates.
    void SkipDeviates(long count);
    // The deviates of `count` accepted pairs, as NormalDeviate gives them. firsts, squares and
    // deviates must have room for count rounded up to a multiple of 4.
    static void PolarDeviates(double* firsts, double* squares, int count, double* deviates);

    // The generator's state, so that a stream can be taken up at another place.
    using State = std::array<std::uint64_t, 4>;
    State GetState() const { return {state_[0], state_[1], state_[2], state_[3]}; }
    void SetState(const State& state) {
        for (int k = 0; k < 4; ++k)
            state_[k] = state[k];
    }

    // Jumps `steps` numbers ahead, as `steps` calls of Next would, in about 256 steps. A jump
    // polynomial is computed once for a distance (JumpPolynomial) and used for any state.
    using Polynomial = std::array<std::uint64_t, 4>;
    static Polynomial JumpPolynomial(std::uint64_t steps);
    void Jump(const Polynomial& polynomial);

    std::uint64_t Next() {
        const std::uint64_t result = RotateLeft(state_[1] * 5, 7) * 9;
        const std::uint64_t t = state_[1] << 17;
        state_[2] ^= state_[0];
        state_[3] ^= state_[1];
        state_[1] ^= state_[2];
        state_[0] ^= state_[3];
        state_[2] ^= t;
        state_[3] = RotateLeft(state_[3], 45);
        return result;
    }

private:
    // 2 * Random() - 1, in [-1, 1): the doubling folded into the scale factor (both exact).
    double SymmetricUniform() { return static_cast<double>(Next() >> 11) * 0x1.0p-52 - 1.0; }
    // 0 < s < 1 (s = 0 would give 0 / 0). s is a sum of squares, never negative, and the bit
    // patterns of non-negative doubles are ordered like the numbers: one integer comparison.
    static bool Accepted(double s) {
        return std::bit_cast<std::uint64_t>(s) - 1 < std::bit_cast<std::uint64_t>(1.0) - 1;
    }
    // u1 * sqrt(-2 ln s / s) rounded to single precision, with the engine's own logarithm
    // (vec::Log, not the C library's) so a seed gives the same deviates on every machine.
    static double PolarDeviate(double u1, double s);
    static std::uint64_t RotateLeft(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

    std::uint64_t state_[4];
};

} // namespace tillwise
