#pragma once

// A left and a right sample in one SSE2 register: the stereo steps of the
// kernels, the same for every instruction set that has SSE2. Each kernel
// file adds its own multiply-adds (fused where the CPU has FMA). Include
// after <emmintrin.h> or <immintrin.h>, inside the kernel's own translation
// unit only.
namespace
{
struct PairLanes
{
    using P = __m128d;
    static P pset1 (double x) noexcept { return _mm_set1_pd (x); }
    static P pjoin (double l, double r) noexcept { return _mm_set_pd (r, l); }
    static void psplit (P v, double& l, double& r) noexcept
    {
        l = _mm_cvtsd_f64 (v);
        r = _mm_cvtsd_f64 (_mm_unpackhi_pd (v, v));
    }
    static P padd (P a, P b) noexcept { return _mm_add_pd (a, b); }
    static P pmul (P a, P b) noexcept { return _mm_mul_pd (a, b); }
    static P pmin (P a, P b) noexcept { return _mm_min_pd (a, b); }
    static double pleft (P a) noexcept { return _mm_cvtsd_f64 (a); }
    static double psum (P a) noexcept { return _mm_cvtsd_f64 (_mm_add_sd (a, _mm_unpackhi_pd (a, a))); }
    static P pneg (P a) noexcept { return _mm_xor_pd (a, _mm_set1_pd (-0.0)); }
};
} // namespace
