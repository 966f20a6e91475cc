#include "engine/Random.h"

#include "engine/InstructionSet.h"
#include "engine/VectorMath.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <stdexcept>
#include <string>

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

// Four xoshiro256** generators, generator k in lane k of each state word.
using Words = std::uint64_t __attribute__((vector_size(4 * sizeof(std::uint64_t))));

[[gnu::always_inline]] inline Words RotateLeftLanes(Words x, int k) {
    return (x << k) | (x >> (64 - k));
}

// Next() of each lane.
[[gnu::always_inline]] inline Words NextLanes(Words& s0, Words& s1, Words& s2, Words& s3) {
    const Words times5 = (s1 << 2) + s1;
    const Words rotated = RotateLeftLanes(times5, 7);
    const Words result = (rotated << 3) + rotated; // times 9
    const Words t = s1 << 17;
    s2 ^= s0;
    s3 ^= s1;
    s1 ^= s2;
    s0 ^= s3;
    s2 ^= t;
    s3 = RotateLeftLanes(s3, 45);
    return result;
}

// SymmetricUniform of each lane, bit for bit, without a conversion from 64-bit integers (which
// four-lane AVX2 lacks). With x = next >> 11 (53 bits) and m its low 52 bits, the double with
// exponent 0 and mantissa m is 1 + m 2^-52, and subtracting 1 leaves a = m 2^-52 exactly. When
// bit 52 of x is set, x 2^-52 - 1 is exactly a; otherwise x 2^-52 is a, and a - 1 is rounded
// just as the one-at-a-time form rounds it.
[[gnu::always_inline]] inline vec::Doubles SymmetricUniformLanes(Words next) {
    const Words x = next >> 11;
    const Words mantissa = x & 0x000FFFFFFFFFFFFFull;
    const vec::Doubles a = (vec::Doubles)(mantissa | 0x3FF0000000000000ull) - 1.0;
    const vec::Integers highBit = (vec::Integers)(x >> 52) != 0;
    return highBit ? a : a - 1.0;
}

[[gnu::always_inline]] inline void
AcceptedPairsOfFourLanes(std::array<std::array<std::uint64_t, 4>, 4>& states, int pairs,
                         double* const firsts[4], double* const squares[4], int accepted[4]) {
    Words s0, s1, s2, s3;
    for (int k = 0; k < 4; ++k) {
        s0[k] = states[static_cast<std::size_t>(k)][0];
        s1[k] = states[static_cast<std::size_t>(k)][1];
        s2[k] = states[static_cast<std::size_t>(k)][2];
        s3[k] = states[static_cast<std::size_t>(k)][3];
    }
    int counts[4] = {0, 0, 0, 0};
    const Words one = (Words)vec::Broadcast(1.0);
    for (int pair = 0; pair < pairs; ++pair) {
        const vec::Doubles u1 = SymmetricUniformLanes(NextLanes(s0, s1, s2, s3));
        const vec::Doubles u2 = SymmetricUniformLanes(NextLanes(s0, s1, s2, s3));
        const vec::Doubles s = u1 * u1 + u2 * u2;
        // Accepted: 0 < s < 1, as one unsigned comparison of the bits (see TRandom::Accepted).
        const Words taken = ((Words)s - 1) < one - 1;
        for (int k = 0; k < 4; ++k) {
            firsts[k][counts[k]] = u1[k];
            squares[k][counts[k]] = s[k];
            counts[k] += static_cast<int>(taken[k] & 1u);
        }
    }
    for (int k = 0; k < 4; ++k) {
        states[static_cast<std::size_t>(k)] = {s0[k], s1[k], s2[k], s3[k]};
        accepted[k] = counts[k];
    }
}

using AcceptedPairsOfFourFunction = void (*)(std::array<std::array<std::uint64_t, 4>, 4>&, int,
                                             double* const*, double* const*, int*);

#if defined(__GNUC__) && defined(__x86_64__)
[[gnu::target("avx2")]] void
AcceptedPairsOfFourWide(std::array<std::array<std::uint64_t, 4>, 4>& states, int pairs,
                        double* const* firsts, double* const* squares, int* accepted) {
    AcceptedPairsOfFourLanes(states, pairs, firsts, squares, accepted);
}
void AcceptedPairsOfFourBaseline(std::array<std::array<std::uint64_t, 4>, 4>& states, int pairs,
                                 double* const* firsts, double* const* squares, int* accepted) {
    AcceptedPairsOfFourLanes(states, pairs, firsts, squares, accepted);
}
AcceptedPairsOfFourFunction ChooseAcceptedPairsOfFour() {
    return UseAvx2Code() ? AcceptedPairsOfFourWide : AcceptedPairsOfFourBaseline;
}
#else
AcceptedPairsOfFourFunction ChooseAcceptedPairsOfFour() {
    return [](std::array<std::array<std::uint64_t, 4>, 4>& states, int pairs, double* const* firsts,
              double* const* squares, int* accepted) {
        AcceptedPairsOfFourLanes(states, pairs, firsts, squares, accepted);
    };
}
#endif

} // namespace

double TRandom::PolarDeviate(double u1, double s) {
    return static_cast<float>(u1 * std::sqrt(-2.0 * vec::Log(s) / s));
}

void TRandom::PolarDeviates(double* firsts, double* squares, int count, double* deviates) {
    static const PolarDeviatesFunction polarDeviates = ChoosePolarDeviates();
    // Lanes past the end compute a harmless deviate of s = 1/2.
    const int lanes = (count + vec::kLanes - 1) / vec::kLanes * vec::kLanes;
    for (int k = count; k < lanes; ++k) {
        firsts[k] = 0.0;
        squares[k] = 0.5;
    }
    polarDeviates(firsts, squares, lanes, deviates);
}

void TRandom::AcceptedPairsOfFour(std::array<std::array<std::uint64_t, 4>, 4>& states, int pairs,
                                  double* const firsts[4], double* const squares[4],
                                  int accepted[4]) {
    static const AcceptedPairsOfFourFunction acceptedPairsOfFour = ChooseAcceptedPairsOfFour();
    acceptedPairsOfFour(states, pairs, firsts, squares, accepted);
}

void TRandom::SkipDeviates(long count) {
    for (long accepted = 0; accepted < count;) {
        const double u1 = SymmetricUniform();
        const double u2 = SymmetricUniform();
        accepted += Accepted(u1 * u1 + u2 * u2) ? 1 : 0;
    }
}

namespace {

// Polynomials over GF(2) of degree below 512, bit k of word k / 64 the coefficient of x^k.
using Bits = std::array<std::uint64_t, 8>;

bool BitOf(const Bits& p, int k) {
    return (p[static_cast<std::size_t>(k / 64)] >> (k % 64)) & 1u;
}
void FlipBit(Bits& p, int k) {
    p[static_cast<std::size_t>(k / 64)] ^= std::uint64_t{1} << (k % 64);
}
// q * x^shift, the terms of degree 512 or more dropped.
Bits Shifted(const Bits& q, int shift) {
    Bits shifted{};
    const int words = shift / 64, bits = shift % 64;
    for (int w = 7; w >= words; --w) {
        std::uint64_t word = q[static_cast<std::size_t>(w - words)] << bits;
        if (bits > 0 && w - words > 0)
            word |= q[static_cast<std::size_t>(w - words - 1)] >> (64 - bits);
        shifted[static_cast<std::size_t>(w)] = word;
    }
    return shifted;
}
void Add(Bits& p, const Bits& q) {
    for (std::size_t w = 0; w < p.size(); ++w)
        p[w] ^= q[w];
}

// The characteristic polynomial of the generator's transition (degree 256), found by
// Berlekamp-Massey from 512 bits of one state bit: the transition's polynomial is primitive, so
// the shortest recurrence of any bit that is not always 0 is the whole polynomial.
const Bits& CharacteristicPolynomial() {
    static const Bits polynomial = [] {
        constexpr int kBits = 512;
        TRandom generator(1);
        Bits c{}, b{};
        c[0] = b[0] = 1; // C(x) = B(x) = 1
        // Bit i of `earlier` is the sequence's bit n - i, for the recurrence's terms.
        Bits earlier{};
        int length = 0, m = 1;
        for (int n = 0; n < kBits; ++n) {
            const bool bit = generator.GetState()[0] & 1u;
            generator.Next();
            int terms = 0;
            for (std::size_t w = 0; w < c.size(); ++w)
                terms += std::popcount(c[w] & earlier[w]);
            const bool discrepancy = bit != (terms % 2 == 1);
            if (!discrepancy) {
                ++m;
            } else if (2 * length <= n) {
                const Bits previous = c;
                Add(c, Shifted(b, m));
                length = n + 1 - length;
                b = previous;
                m = 1;
            } else {
                Add(c, Shifted(b, m));
                ++m;
            }
            earlier = Shifted(earlier, 1);
            if (bit)
                FlipBit(earlier, 1);
        }
        if (length != 256)
            throw std::logic_error("the generator's recurrence has degree " +
                                   std::to_string(length) + ", not 256");
        // The characteristic polynomial is C's reciprocal: x^256 C(1/x).
        Bits p{};
        for (int k = 0; k <= 256; ++k)
            if (BitOf(c, 256 - k))
                FlipBit(p, k);
        return p;
    }();
    return polynomial;
}

// a * b mod the characteristic polynomial, for a and b of degree below 256.
Bits MultiplyModulo(const Bits& a, const Bits& b) {
    const Bits& p = CharacteristicPolynomial();
    Bits product{};
    for (int k = 255; k >= 0; --k) {
        // product = product * x mod p
        const bool carry = BitOf(product, 255);
        for (int w = 3; w > 0; --w)
            product[static_cast<std::size_t>(w)] = (product[static_cast<std::size_t>(w)] << 1) |
                                                   (product[static_cast<std::size_t>(w - 1)] >> 63);
        product[0] <<= 1;
        if (carry)
            for (int w = 0; w < 4; ++w)
                product[static_cast<std::size_t>(w)] ^= p[static_cast<std::size_t>(w)];
        if (BitOf(b, k))
            for (int w = 0; w < 4; ++w)
                product[static_cast<std::size_t>(w)] ^= a[static_cast<std::size_t>(w)];
    }
    return product;
}

} // namespace

// x^steps mod the characteristic polynomial: the transition taken `steps` times is that
// polynomial of the transition.
TRandom::Polynomial TRandom::JumpPolynomial(std::uint64_t steps) {
    Bits result{}, x{};
    result[0] = 1;
    x[0] = 2;
    for (int bit = 63 - std::countl_zero(steps | 1); bit >= 0; --bit) {
        result = MultiplyModulo(result, result);
        if ((steps >> bit) & 1u)
            result = MultiplyModulo(result, x);
    }
    return {result[0], result[1], result[2], result[3]};
}

void TRandom::Jump(const Polynomial& polynomial) {
    std::uint64_t jumped[4] = {0, 0, 0, 0};
    for (int k = 0; k < 256; ++k) {
        if ((polynomial[static_cast<std::size_t>(k / 64)] >> (k % 64)) & 1u)
            for (int w = 0; w < 4; ++w)
                jumped[w] ^= state_[w];
        Next();
    }
    for (int w = 0; w < 4; ++w)
        state_[w] = jumped[w];
}

void TRandom::NormalDeviates(double* values, int count) {
    constexpr int kBatch = 256; // a multiple of the lane count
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
        PolarDeviates(firsts, squares, batch, deviates); // kBatch is whole lanes
        std::copy(deviates, deviates + batch, values + done);
        done += batch;
    }
}

} // namespace tillwise
