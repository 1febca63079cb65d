// The kernels for CPUs with AVX2 and FMA: four doubles a register, fused
// multiply-adds. This file alone is compiled for that instruction set; nothing
// in it runs unless the CPU has it (see DspKernels.cpp).

#include "dsp/DspKernels.h"

#if defined(MARVESTA_KERNELS_AVX2) && ! defined(MARVESTA_DSP_NO_SIMD)
#include <immintrin.h>

#include "dsp/DspPairLanes.h"

namespace
{
struct Lanes : PairLanes
{
    using V = __m256d;
    static constexpr int width = 4;
    static V load (const double* p) noexcept { return _mm256_loadu_pd (p); }
    static void store (double* p, V v) noexcept { _mm256_storeu_pd (p, v); }
    static V set1 (double x) noexcept { return _mm256_set1_pd (x); }
    static V add (V a, V b) noexcept { return _mm256_add_pd (a, b); }
    static V sub (V a, V b) noexcept { return _mm256_sub_pd (a, b); }
    static V mul (V a, V b) noexcept { return _mm256_mul_pd (a, b); }
    static V div (V a, V b) noexcept { return _mm256_div_pd (a, b); }
    static V madd (V a, V b, V c) noexcept { return _mm256_fmadd_pd (a, b, c); }
    static V minOf (V a, V b) noexcept { return _mm256_min_pd (a, b); }
    static V maxOf (V a, V b) noexcept { return _mm256_max_pd (a, b); }
    static V magnitude (V a) noexcept { return _mm256_andnot_pd (_mm256_set1_pd (-0.0), a); }
    static V flipSign (V a, V s) noexcept { return _mm256_xor_pd (a, _mm256_and_pd (s, _mm256_set1_pd (-0.0))); }
    static V addToExponent (V p, V k) noexcept
    {
        return _mm256_castsi256_pd (
            _mm256_add_epi64 (_mm256_castpd_si256 (p), _mm256_slli_epi64 (_mm256_castpd_si256 (k), 52)));
    }
    static void splitExponent (V x, V& m, V& e) noexcept
    {
        const __m256i bias = _mm256_set1_epi64x ((long long) (1024ull << 52));
        const __m256i bits = _mm256_castpd_si256 (x);
        const __m256i biasedE = _mm256_srli_epi64 (
            _mm256_add_epi64 (_mm256_sub_epi64 (bits, _mm256_set1_epi64x (0x3fe6a09e667f3bcdll)), bias), 52);
        m = _mm256_castsi256_pd (_mm256_add_epi64 (_mm256_sub_epi64 (bits, _mm256_slli_epi64 (biasedE, 52)), bias));
        const V withE = _mm256_castsi256_pd (_mm256_or_si256 (_mm256_set1_epi64x (0x4330000000000000ll), biasedE));
        e = _mm256_sub_pd (_mm256_sub_pd (withE, _mm256_set1_pd (4503599627370496.0)), _mm256_set1_pd (1024.0));
    }

    // A left and right sample in one register (the rest in DspPairLanes.h).
    static P pmadd (P a, P b, P c) noexcept { return _mm_fmadd_pd (a, b, c); }
    static P pnmadd (P a, P b, P c) noexcept { return _mm_fnmadd_pd (a, b, c); }
};
} // namespace

#include "dsp/DspKernelsBody.h"

const DspKernels* avx2FmaDspKernels() noexcept
{
    static constexpr DspKernels table = dspkernels::kernelTable<Lanes> (DspPath::avx2Fma);
    return &table;
}
#else
const DspKernels* avx2FmaDspKernels() noexcept
{
    return nullptr; // not built for this compiler or target
}
#endif
