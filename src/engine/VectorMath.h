#pragma once
// Four doubles side by side, with the exponential and the natural logarithm written as plain,
// branch-free arithmetic on them, so the sampling loops can evaluate four values per step instead
// of one library call each.
//
// Every operation here is an IEEE addition, subtraction, multiplication, division, square root,
// comparison or bit manipulation, done lane by lane in a fixed order. So a lane's result depends
// only on its input: the same whether the compiler maps Doubles onto two SSE2 registers, one AVX
// register or scalar code, and the same on every machine. (The engine is compiled with
// -ffp-contract=off so no multiply-add gets fused on processors that have it.)
//
// Both functions are accurate to a few units in the last place of a double: the polynomials are
// the Taylor series of exp and of atanh, taken far enough that their truncation error is below
// the rounding error.

#include <cmath>
#include <cstdint>
#include <cstring>

namespace tillwise::vec {

// Inlined into every caller, including callers compiled for wider vector registers; the warning
// about passing wide vectors between functions of different targets does not apply to them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

inline constexpr int kLanes = 4;
using Doubles = double __attribute__((vector_size(kLanes * sizeof(double))));
using Integers = std::int64_t __attribute__((vector_size(kLanes * sizeof(std::int64_t))));
using Floats = float __attribute__((vector_size(kLanes * sizeof(float))));

// The same bits read as the other type. A builtin cast, never a call: a shared out-of-line helper
// (such as std::bit_cast) would be compiled once, for one instruction set, and called from code
// compiled for another, which passes wide vectors differently (seen in unoptimised builds).
[[gnu::always_inline]] inline Integers AsIntegers(Doubles x) {
    return (Integers)x;
}
[[gnu::always_inline]] inline Doubles AsDoubles(Integers x) {
    return (Doubles)x;
}

[[gnu::always_inline]] inline Doubles Broadcast(double value) {
    return Doubles{value, value, value, value};
}
[[gnu::always_inline]] inline Doubles Load(const double* values) {
    Doubles lanes;
    std::memcpy(&lanes, values, sizeof lanes);
    return lanes;
}
[[gnu::always_inline]] inline void Store(double* values, Doubles lanes) {
    std::memcpy(values, &lanes, sizeof lanes);
}

// Per lane: ifTrue where the mask (a comparison result) is set, ifFalse elsewhere.
[[gnu::always_inline]] inline Doubles Select(Integers mask, Doubles ifTrue, Doubles ifFalse) {
    return mask ? ifTrue : ifFalse;
}

[[gnu::always_inline]] inline Doubles Abs(Doubles x) {
    return AsDoubles(AsIntegers(x) & 0x7FFFFFFFFFFFFFFF);
}

// The compiler turns this into one vector square root instruction.
[[gnu::always_inline]] inline Doubles Sqrt(Doubles x) {
    Doubles root;
    for (int lane = 0; lane < kLanes; ++lane)
        root[lane] = std::sqrt(x[lane]);
    return root;
}

// Each lane rounded to single precision (to nearest) and widened back.
[[gnu::always_inline]] inline Doubles RoundToFloat(Doubles x) {
    return __builtin_convertvector(__builtin_convertvector(x, Floats), Doubles);
}

namespace detail {

// ln 2 split so that k * kLn2High is exact for every exponent k of a double (kLn2High has 37
// significant bits) and kLn2High + kLn2Low is ln 2 to about 100 bits.
inline constexpr double kLn2High = 0x1.62e42fefa0000p-1;
inline constexpr double kLn2Low = 0x1.cf79abc9e3b3ap-40;
inline constexpr double kLog2E = 0x1.71547652b82fep+0;

constexpr double InverseFactorial(int n) {
    double factorial = 1.0;
    for (int k = 2; k <= n; ++k)
        factorial *= k;
    return 1.0 / factorial;
}

} // namespace detail

// e^x. Below -708 the result is 0 (the true value is then below the smallest normal double);
// above 709 it is clamped to e^709; a NaN stays a NaN.
[[gnu::always_inline]] inline Doubles Exp(Doubles x) {
    using namespace detail;
    const Doubles clamped =
        Select(x < -708.0, Broadcast(-708.0), Select(x > 709.0, Broadcast(709.0), x));
    // x = k ln 2 + r with k the nearest integer to x / ln 2, so |r| <= ln 2 / 2. Adding 1.5 * 2^52
    // rounds to an integer and leaves k in the low bits of the sum.
    const Doubles shifter = Broadcast(0x1.8p52);
    const Doubles shifted = clamped * kLog2E + shifter;
    const Doubles k = shifted - shifter;
    const Doubles r = (clamped - k * kLn2High) - k * kLn2Low;
    // e^r by its Taylor series to degree 13: the first omitted term is below 4e-18 of e^r.
    Doubles p = Broadcast(InverseFactorial(13));
    p = p * r + InverseFactorial(12);
    p = p * r + InverseFactorial(11);
    p = p * r + InverseFactorial(10);
    p = p * r + InverseFactorial(9);
    p = p * r + InverseFactorial(8);
    p = p * r + InverseFactorial(7);
    p = p * r + InverseFactorial(6);
    p = p * r + InverseFactorial(5);
    p = p * r + InverseFactorial(4);
    p = p * r + InverseFactorial(3);
    p = p * r + 0.5;
    p = p * r + 1.0;
    p = p * r + 1.0;
    // Times 2^k: add k to the exponent field (p is near 1, so the result stays a normal number).
    const Doubles scaled = AsDoubles(AsIntegers(p) + (AsIntegers(shifted) << 52));
    return Select(x != x, x, Select(x < -708.0, Broadcast(0.0), scaled));
}

// ln x for positive normal x (the caller guarantees it; 0, negative and subnormal inputs give
// meaningless numbers rather than -inf or NaN).
[[gnu::always_inline]] inline Doubles Log(Doubles x) {
    using namespace detail;
    // x = 2^e * m with m in [sqrt(1/2), sqrt(2)).
    const Integers bits = AsIntegers(x);
    Doubles m = AsDoubles((bits & 0x000FFFFFFFFFFFFF) | 0x3FF0000000000000);
    const Integers large = m > 0x1.6a09e667f3bcdp+0; // sqrt(2)
    m = Select(large, m * 0.5, m);
    // The biased exponent field read as a double by placing it in the mantissa of 2^52.
    const Doubles biased = AsDoubles((bits >> 52) | 0x4330000000000000) - 0x1p52;
    const Doubles e = biased - 1023.0 + Select(large, Broadcast(1.0), Broadcast(0.0));
    // ln m = ln(1 + f) = 2 atanh(s) with s = f / (2 + f), |s| < 0.172:
    // 2s + s R with R = z (2/3 + 2/5 z + ... + 2/19 z^8), z = s^2; the first omitted term is
    // below 3e-17 of the result.
    const Doubles f = m - 1.0; // exact
    const Doubles s = f / (2.0 + f);
    const Doubles z = s * s;
    Doubles series = Broadcast(2.0 / 19.0);
    series = series * z + 2.0 / 17.0;
    series = series * z + 2.0 / 15.0;
    series = series * z + 2.0 / 13.0;
    series = series * z + 2.0 / 11.0;
    series = series * z + 2.0 / 9.0;
    series = series * z + 2.0 / 7.0;
    series = series * z + 2.0 / 5.0;
    series = series * z + 2.0 / 3.0;
    const Doubles R = z * series;
    // 2s = f - f^2 / 2 + s f^2 / 2, written so that the large part f is added last.
    const Doubles halfSquare = 0.5 * f * f;
    return e * kLn2High - ((halfSquare - (s * (halfSquare + R) + e * kLn2Low)) - f);
}

// The same functions for one value: lane 0 of the four-lane computation, so a value gets exactly
// the same bits on its own as inside a batch.
[[gnu::always_inline]] inline double Exp(double x) {
    return Exp(Broadcast(x))[0];
}
[[gnu::always_inline]] inline double Log(double x) {
    return Log(Broadcast(x))[0];
}

#pragma GCC diagnostic pop

} // namespace tillwise::vec
