// The baseline kernels: SSE2, two doubles a register, on every x86-64 CPU;
// one double at a time in plain C++ where there is no SSE2.

#include "dsp/DspKernels.h"
#include "dsp/FastMath.h"

#include <cstdint>

#if ! defined(MARVESTA_DSP_NO_SIMD) && (defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2))
#include <emmintrin.h>
// Chooses which of the two Lanes structs below is compiled; both offer the same members, so the
// shared kernel bodies included further down build from either one.
#define MARVESTA_KERNELS_SSE2 1

#include "dsp/DspPairLanes.h"
#endif

namespace
{
#if defined(MARVESTA_KERNELS_SSE2)
// The two-lane version takes its stereo members from PairLanes and adds the per-lane arithmetic
// and bit moves that the kernels call.
struct Lanes : PairLanes
{
    using V = __m128d;
    static constexpr int width = 2;
    static V load (const double* p) noexcept { return _mm_loadu_pd (p); }
    static void store (double* p, V v) noexcept { _mm_storeu_pd (p, v); }
    static V set1 (double x) noexcept { return _mm_set1_pd (x); }
    static V add (V a, V b) noexcept { return _mm_add_pd (a, b); }
    static V sub (V a, V b) noexcept { return _mm_sub_pd (a, b); }
    static V mul (V a, V b) noexcept { return _mm_mul_pd (a, b); }
    static V div (V a, V b) noexcept { return _mm_div_pd (a, b); }
    // An unfused multiply-add: the product is rounded before the add, so results match the scalar
    // madd below.
    static V madd (V a, V b, V c) noexcept { return _mm_add_pd (_mm_mul_pd (a, b), c); }
    static V minOf (V a, V b) noexcept { return _mm_min_pd (a, b); }
    static V maxOf (V a, V b) noexcept { return _mm_max_pd (a, b); }
    // -0.0 has only the sign bit set, so andnot clears the sign and leaves |a|.
    static V magnitude (V a) noexcept { return _mm_andnot_pd (_mm_set1_pd (-0.0), a); }
    // The sign bit of s is xor-ed into a, so a changes sign exactly where s is negative.
    static V flipSign (V a, V s) noexcept { return _mm_xor_pd (a, _mm_and_pd (s, _mm_set1_pd (-0.0))); }
    static V addToExponent (V p, V k) noexcept
    {
        // Adds k's raw bits, shifted up 52, to p's exponent field; as in fastmath::exp, k is the
        // shifted sum whose low bits hold the integer. For example, p = 1.5 with k's low bits 3
        // gives 12.
        return _mm_castsi128_pd (_mm_add_epi64 (_mm_castpd_si128 (p), _mm_slli_epi64 (_mm_castpd_si128 (k), 52)));
    }
    // The vector form of fastmath::log's split: m in [sqrt(1/2), sqrt(2)) and e with x = m 2^e.
    // For example, x = 4 gives biasedE 1026, m = 1 and e = 2.
    static void splitExponent (V x, V& m, V& e) noexcept
    {
        const __m128i bias = _mm_set1_epi64x ((long long) (1024ull << 52));
        const __m128i bits = _mm_castpd_si128 (x);
        const __m128i biasedE = _mm_srli_epi64 (
            _mm_add_epi64 (_mm_sub_epi64 (bits, _mm_set1_epi64x (0x3fe6a09e667f3bcdll)), bias), 52);
        m = _mm_castsi128_pd (_mm_add_epi64 (_mm_sub_epi64 (bits, _mm_slli_epi64 (biasedE, 52)), bias));
        // biasedE is below 2^52, so or-ing it into 2^52's pattern gives exactly 2^52 + biasedE;
        // the subtraction then yields e as a double without an integer conversion.
        const V withE = _mm_castsi128_pd (_mm_or_si128 (_mm_set1_epi64x (0x4330000000000000ll), biasedE));
        e = _mm_sub_pd (_mm_sub_pd (withE, _mm_set1_pd (4503599627370496.0)), _mm_set1_pd (1024.0));
    }

    // A left and right sample in one register (the rest in DspPairLanes.h).
    static P pmadd (P a, P b, P c) noexcept { return _mm_add_pd (_mm_mul_pd (a, b), c); }
    // c - a b, also unfused.
    static P pnmadd (P a, P b, P c) noexcept { return _mm_sub_pd (c, _mm_mul_pd (a, b)); }
};
#else
// The one-lane version, used where there is no SSE2 or where SIMD is turned off.
struct Lanes
{
    using V = double;
    static constexpr int width = 1;
    static V load (const double* p) noexcept { return *p; }
    static void store (double* p, V v) noexcept { *p = v; }
    static V set1 (double x) noexcept { return x; }
    static V add (V a, V b) noexcept { return a + b; }
    static V sub (V a, V b) noexcept { return a - b; }
    static V mul (V a, V b) noexcept { return a * b; }
    static V div (V a, V b) noexcept { return a / b; }
    static V madd (V a, V b, V c) noexcept { return a * b + c; }
    // The comparison returns b when either value is NaN, as the SSE2 min does.
    static V minOf (V a, V b) noexcept { return a < b ? a : b; }
    static V maxOf (V a, V b) noexcept { return a > b ? a : b; }
    static uint64_t bits (double d) noexcept { return fastmath::doubleToBits (d); }
    static double value (uint64_t b) noexcept { return fastmath::bitsToDouble (b); }
    static V magnitude (V a) noexcept { return value (bits (a) & 0x7fffffffffffffffull); }
    static V flipSign (V a, V s) noexcept { return value (bits (a) ^ (bits (s) & 0x8000000000000000ull)); }
    static V addToExponent (V p, V k) noexcept { return value (bits (p) + (bits (k) << 52)); }
    static void splitExponent (V x, V& m, V& e) noexcept
    {
        constexpr uint64_t bias = 1024ull << 52;
        const uint64_t b = bits (x);
        // The same bit arithmetic as fastmath::log, one double at a time.
        const uint64_t biasedE = (b - 0x3fe6a09e667f3bcdull + bias) >> 52;
        m = value (b - (biasedE << 52) + bias);
        e = (value (0x4330000000000000ull | biasedE) - 4503599627370496.0) - 1024.0;
    }

    // A left and right sample.
    struct P
    {
        double l, r;
    };
    static P pset1 (double x) noexcept { return { x, x }; }
    static P pjoin (double l, double r) noexcept { return { l, r }; }
    static void psplit (P v, double& l, double& r) noexcept
    {
        l = v.l;
        r = v.r;
    }
    static P padd (P a, P b) noexcept { return { a.l + b.l, a.r + b.r }; }
    static P pmul (P a, P b) noexcept { return { a.l * b.l, a.r * b.r }; }
    static P pmadd (P a, P b, P c) noexcept { return { a.l * b.l + c.l, a.r * b.r + c.r }; }
    static double psum (P a) noexcept { return a.l + a.r; }
    static P pmin (P a, P b) noexcept { return { a.l < b.l ? a.l : b.l, a.r < b.r ? a.r : b.r }; }
    static double pleft (P a) noexcept { return a.l; }
    static P pnmadd (P a, P b, P c) noexcept { return { c.l - a.l * b.l, c.r - a.r * b.r }; }
    static P pneg (P a) noexcept { return { -a.l, -a.r }; }
};
#endif
} // namespace

#include "dsp/DspKernelsBody.h"

const DspKernels& sse2DspKernels() noexcept
{
    // Built once as a constant; it carries DspPath::sse2 even when the one-lane version was
    // compiled.
    static constexpr DspKernels table = dspkernels::kernelTable<Lanes> (DspPath::sse2);
    return table;
}
