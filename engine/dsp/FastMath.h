#pragma once

#include <cstdint>
#include <cstring>

#if ! defined(MARVESTA_DSP_NO_SIMD) && (defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2))
#include <emmintrin.h>
#define MARVESTA_FASTMATH_SSE2 1
#endif

// exp, log and tanh for the per-sample loops, written with plain arithmetic and
// bit moves only, so that the compiler can run loops over them in vector
// registers (the C library's calls cannot be vectorised). Accurate to a few
// units in the last place, which is far below what the loops need.
namespace fastmath
{
inline double bitsToDouble (uint64_t bits) noexcept
{
    double d;
    std::memcpy (&d, &bits, sizeof d);
    return d;
}

inline uint64_t doubleToBits (double d) noexcept
{
    uint64_t bits;
    std::memcpy (&bits, &d, sizeof bits);
    return bits;
}

// e^x for x in [-700, 700] (clamped there): x = k ln2 + r with |r| <= ln2 / 2,
// e^r by its Taylor series to r^13, then the exponent field raised by k.
inline double exp (double x) noexcept
{
    x = x < -700.0 ? -700.0 : (x > 700.0 ? 700.0 : x);
    constexpr double log2e = 1.4426950408889634;
    constexpr double ln2Hi = 6.93147180369123816490e-01; // ln 2 split so k * ln2Hi is exact
    constexpr double ln2Lo = 1.90821492927058770002e-10;
    constexpr double shifter = 6755399441055744.0; // 1.5 * 2^52: adding it rounds to an integer

    // Rounds x / ln2 to an integer k; the low bits of the shifted sum hold k itself.
    const double shifted = x * log2e + shifter;
    const uint64_t kBits = doubleToBits (shifted);
    const double kd = shifted - shifter;
    const double r = (x - kd * ln2Hi) - kd * ln2Lo;

    double p = 1.0 / 6227020800.0; // 1/13!
    p = p * r + 1.0 / 479001600.0;
    p = p * r + 1.0 / 39916800.0;
    p = p * r + 1.0 / 3628800.0;
    p = p * r + 1.0 / 362880.0;
    p = p * r + 1.0 / 40320.0;
    p = p * r + 1.0 / 5040.0;
    p = p * r + 1.0 / 720.0;
    p = p * r + 1.0 / 120.0;
    p = p * r + 1.0 / 24.0;
    p = p * r + 1.0 / 6.0;
    p = p * r + 0.5;
    p = p * r + 1.0;
    p = p * r + 1.0;

    // Shifting by 52 leaves only k in the exponent field (modulo 2^64).
    return bitsToDouble (doubleToBits (p) + (kBits << 52));
}

// Natural logarithm of a positive, normal x: x = m 2^e with m in [sqrt(1/2), sqrt(2)),
// log m = 2 atanh(s) with s = (m - 1) / (m + 1), |s| < 0.172, by its series to s^23.
inline double log (double x) noexcept
{
    constexpr double ln2 = 0.69314718055994530942;
    constexpr uint64_t sqrtHalfBits = 0x3fe6a09e667f3bcdull; // bit pattern of sqrt(1/2)

    constexpr uint64_t bias = 1024ull << 52;
    constexpr uint64_t twoTo52Bits = 0x4330000000000000ull; // bit pattern of 2^52

    // e + 1024 from the exponent field of x / sqrt(1/2), kept unsigned; then
    // m = x / 2^e by moving the exponent field, and e as a double via 2^52.
    const uint64_t bits = doubleToBits (x);
    const uint64_t biasedE = (bits - sqrtHalfBits + bias) >> 52;
    const double m = bitsToDouble (bits - (biasedE << 52) + bias);
    const double e = (bitsToDouble (twoTo52Bits | biasedE) - 4503599627370496.0) - 1024.0;

    const double f = m - 1.0;
    const double s = f / (2.0 + f);
    const double s2 = s * s;
    double p = 1.0 / 23.0;
    p = p * s2 + 1.0 / 21.0;
    p = p * s2 + 1.0 / 19.0;
    p = p * s2 + 1.0 / 17.0;
    p = p * s2 + 1.0 / 15.0;
    p = p * s2 + 1.0 / 13.0;
    p = p * s2 + 1.0 / 11.0;
    p = p * s2 + 1.0 / 9.0;
    p = p * s2 + 1.0 / 7.0;
    p = p * s2 + 1.0 / 5.0;
    p = p * s2 + 1.0 / 3.0;
    // log m = 2s + 2s^3 p = f - s (f - 2 s^2 p): the small correction added last keeps it exact near 1.
    const double logM = f - s * (f - 2.0 * s2 * p);
    return e * ln2 + logM;
}

// a < b ? a : b (b when either is NaN), as the one instruction that does
// exactly this where there is one: compilers otherwise tend to route such a
// select through integer registers, which lengthens a running minimum's chain.
inline double minOf (double a, double b) noexcept
{
#if defined(MARVESTA_FASTMATH_SSE2)
    return _mm_cvtsd_f64 (_mm_min_sd (_mm_set_sd (a), _mm_set_sd (b)));
#else
    return a < b ? a : b;
#endif
}

// Hyperbolic tangent from e^(-2|x|); odd by construction.
inline double tanh (double x) noexcept
{
    const double a = x < 0.0 ? -x : x;
    const double t = fastmath::exp (-2.0 * a);
    const double r = (1.0 - t) / (1.0 + t);
    return x < 0.0 ? -r : r;
}
} // namespace fastmath
