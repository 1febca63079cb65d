// The kernels of DspKernels.h written once over a lane type L, included by
// each instruction set's own translation unit after it has defined L:
//   L::V, L::width, load, store, set1, add, sub, mul, div,
//   madd (a b + c, fused where the set has it), minOf and maxOf (as the
//   instructions: a < b ? a : b and a > b ? a : b, so b when either is NaN),
//   magnitude (sign bit cleared), flipSign (x with the sign of s toggled in),
//   addToExponent (adds the integer in the low bits of k to p's exponent),
//   splitExponent (x = m 2^e with m in [sqrt(1/2), sqrt(2)), e as a double);
//   and L::P, a left and right sample together: pset1, pjoin, psplit, padd,
//   pmul, pmadd (a b + c) and pnmadd (c - a b), fused where the set has it,
//   pneg, psum (left + right), pmin (as minOf), pleft (the left sample).
// Only templates live here: each set instantiates them with its own L, so no
// function compiled for one set can stand in for another's.
// The scalar arithmetic is that of FastMath.h and WeightFilters.h, lane by
// lane; the input rule is FiniteSamples.h's own, instantiated with L.

#include "dsp/FiniteSamples.h"
#include "dsp/WeightFilters.h" // the constants only

namespace dspkernels
{
template <class L>
inline typename L::V exp (typename L::V x) noexcept
{
    using V = typename L::V;
    x = L::minOf (L::set1 (700.0), L::maxOf (L::set1 (-700.0), x));
    const V shifter = L::set1 (6755399441055744.0);
    const V shifted = L::madd (x, L::set1 (1.4426950408889634), shifter);
    const V kd = L::sub (shifted, shifter);
    V r = L::madd (kd, L::set1 (-6.93147180369123816490e-01), x);
    r = L::madd (kd, L::set1 (-1.90821492927058770002e-10), r);

    V p = L::set1 (1.0 / 6227020800.0);
    p = L::madd (p, r, L::set1 (1.0 / 479001600.0));
    p = L::madd (p, r, L::set1 (1.0 / 39916800.0));
    p = L::madd (p, r, L::set1 (1.0 / 3628800.0));
    p = L::madd (p, r, L::set1 (1.0 / 362880.0));
    p = L::madd (p, r, L::set1 (1.0 / 40320.0));
    p = L::madd (p, r, L::set1 (1.0 / 5040.0));
    p = L::madd (p, r, L::set1 (1.0 / 720.0));
    p = L::madd (p, r, L::set1 (1.0 / 120.0));
    p = L::madd (p, r, L::set1 (1.0 / 24.0));
    p = L::madd (p, r, L::set1 (1.0 / 6.0));
    p = L::madd (p, r, L::set1 (0.5));
    p = L::madd (p, r, L::set1 (1.0));
    p = L::madd (p, r, L::set1 (1.0));
    return L::addToExponent (p, shifted);
}

template <class L>
inline typename L::V log (typename L::V x) noexcept
{
    using V = typename L::V;
    V m, e;
    L::splitExponent (x, m, e);
    const V f = L::sub (m, L::set1 (1.0));
    const V s = L::div (f, L::add (L::set1 (2.0), f));
    const V s2 = L::mul (s, s);
    V p = L::set1 (1.0 / 23.0);
    p = L::madd (p, s2, L::set1 (1.0 / 21.0));
    p = L::madd (p, s2, L::set1 (1.0 / 19.0));
    p = L::madd (p, s2, L::set1 (1.0 / 17.0));
    p = L::madd (p, s2, L::set1 (1.0 / 15.0));
    p = L::madd (p, s2, L::set1 (1.0 / 13.0));
    p = L::madd (p, s2, L::set1 (1.0 / 11.0));
    p = L::madd (p, s2, L::set1 (1.0 / 9.0));
    p = L::madd (p, s2, L::set1 (1.0 / 7.0));
    p = L::madd (p, s2, L::set1 (1.0 / 5.0));
    p = L::madd (p, s2, L::set1 (1.0 / 3.0));
    const V logM = L::sub (f, L::mul (s, L::sub (f, L::mul (L::mul (L::set1 (2.0), s2), p))));
    return L::madd (e, L::set1 (0.69314718055994530942), logM);
}

template <class L>
inline typename L::V tanh (typename L::V x) noexcept
{
    using V = typename L::V;
    const V a = L::magnitude (x);
    const V t = exp<L> (L::mul (L::set1 (-2.0), a));
    const V one = L::set1 (1.0);
    return L::flipSign (L::div (L::sub (one, t), L::add (one, t)), x);
}

template <class L>
void weightHarmonics (double* band, int n, double amount) noexcept
{
    using V = typename L::V;
    constexpr double inputScale = weight::drive / weight::threshold;
    constexpr double outputScale = weight::threshold / weight::drive;
    const V in = L::set1 (inputScale), out = L::set1 (outputScale);
    const V square = L::set1 (amount * weight::squareFactor / weight::threshold);
    const V twice = L::set1 (amount + amount);
    const V highest = L::set1 (weight::largestBand), lowest = L::set1 (-weight::largestBand);
    const auto one = [&] (V band) {
        const V y = L::minOf (L::maxOf (band, lowest), highest);
        const V e = L::sub (L::madd (tanh<L> (L::mul (y, in)), out, L::mul (L::mul (y, y), square)), y);
        return L::mul (e, twice);
    };
    int i = 0;
    for (; i + L::width <= n; i += L::width)
        L::store (band + i, one (L::load (band + i)));
    if (i < n)
    {
        double rest[L::width] = {};
        for (int k = 0; i + k < n; ++k)
            rest[k] = band[i + k];
        L::store (rest, one (L::load (rest)));
        for (int k = 0; i + k < n; ++k)
            band[i + k] = rest[k];
    }
}

// Runs op over v[0 .. n - 1] in place, the tail through a padded copy.
template <class L, class Op>
inline void inPlace (double* v, int n, Op op) noexcept
{
    int i = 0;
    for (; i + L::width <= n; i += L::width)
        L::store (v + i, op (L::load (v + i)));
    if (i < n)
    {
        double rest[L::width];
        for (int k = 0; k < L::width; ++k)
            rest[k] = i + k < n ? v[i + k] : 1.0;
        L::store (rest, op (L::load (rest)));
        for (int k = 0; i + k < n; ++k)
            v[i + k] = rest[k];
    }
}

template <class L>
void neededGain (double* level, int n, double limit, double floor) noexcept
{
    using V = typename L::V;
    const V lim = L::set1 (limit), low = L::set1 (floor), one = L::set1 (1.0);
    inPlace<L> (level, n, [&] (V x) { return L::minOf (L::div (lim, L::maxOf (x, low)), one); });
}

template <class L>
void scaledLog (double* gain, int n, double floor, double scale) noexcept
{
    using V = typename L::V;
    const V low = L::set1 (floor), k = L::set1 (scale);
    inPlace<L> (gain, n, [&] (V x) { return L::mul (k, log<L> (L::maxOf (x, low))); });
}

template <class L>
void scaledExp (double* v, int n, double scale) noexcept
{
    using V = typename L::V;
    const V k = L::set1 (scale);
    inPlace<L> (v, n, [&] (V x) { return exp<L> (L::mul (x, k)); });
}

// The limiter's interpolator is symmetric, which halves the multiplications:
// phase 2 is symmetric about 9.5 frames back, and phase 3 is phase 1 reversed.
// With a = (y1 + y3) / 2 and b = (y1 - y3) / 2, both sums over mirrored sample
// pairs, the larger of |y1| and |y3| is |a| + |b|. Phase 0 falls on the zeros
// of the sinc except at its centre: its other taps are rounding residue below
// 1e-16 and are left out.
template <class L>
void truePeakSpan (const double* window, int n, const double* taps, double* peaks) noexcept
{
    using V = typename L::V;
    constexpr int w = L::width;
    V centre = L::set1 (taps[40]), phase2[10], sum13[10], diff13[10];
    for (int d = 0; d < 10; ++d)
    {
        phase2[d] = L::set1 (taps[4 * d + 2]);
        const double p1 = taps[4 * d + 1], p1Mirror = taps[4 * (19 - d) + 1];
        sum13[d] = L::set1 (0.5 * (p1 + p1Mirror));
        diff13[d] = L::set1 (0.5 * (p1 - p1Mirror));
    }

    // max keeps its second operand when the first is NaN
    const auto peak = [] (V y0, V y2, V s, V dd) {
        V p = L::maxOf (L::magnitude (y0), L::set1 (0.0));
        p = L::maxOf (L::add (L::magnitude (s), L::magnitude (dd)), p);
        return L::maxOf (L::magnitude (y2), p);
    };

    // window + i points at the oldest of the 20 samples before frame i.
    int i = 0;
    for (; i + 2 * w <= n; i += 2 * w)
    {
        const double* x = window + i;
        V y2a = L::set1 (0.0), sa = y2a, da = y2a, y2b = y2a, sb = y2a, db = y2a;
        for (int d = 0; d < 10; ++d)
        {
            const double* newer = x + 20 - d; // d frames back
            const double* older = x + d + 1;  // 19 - d frames back
            const V na = L::load (newer), nb = L::load (newer + w);
            const V oa = L::load (older), ob = L::load (older + w);
            const V pa = L::add (na, oa), pb = L::add (nb, ob);
            y2a = L::madd (pa, phase2[d], y2a);
            y2b = L::madd (pb, phase2[d], y2b);
            sa = L::madd (pa, sum13[d], sa);
            sb = L::madd (pb, sum13[d], sb);
            da = L::madd (L::sub (na, oa), diff13[d], da);
            db = L::madd (L::sub (nb, ob), diff13[d], db);
        }
        L::store (peaks + i, peak (L::mul (L::load (x + 10), centre), y2a, sa, da));
        L::store (peaks + i + w, peak (L::mul (L::load (x + 10 + w), centre), y2b, sb, db));
    }
    for (; i + w <= n; i += w)
    {
        const double* x = window + i;
        V y2 = L::set1 (0.0), s = y2, dd = y2;
        for (int d = 0; d < 10; ++d)
        {
            const V nw = L::load (x + 20 - d), od = L::load (x + d + 1);
            const V p = L::add (nw, od);
            y2 = L::madd (p, phase2[d], y2);
            s = L::madd (p, sum13[d], s);
            dd = L::madd (L::sub (nw, od), diff13[d], dd);
        }
        L::store (peaks + i, peak (L::mul (L::load (x + 10), centre), y2, s, dd));
    }
    for (; i < n; ++i) // the taps in full, one frame at a time
    {
        double p = 0.0;
        for (int j = 0; j < 4; ++j)
        {
            double y = 0.0;
            for (int d = 0; d < 21 && 4 * d + j < 81; ++d)
                y += window[i + 20 - d] * taps[4 * d + j];
            const double magnitude = y < 0.0 ? -y : y;
            p = magnitude > p ? magnitude : p;
        }
        peaks[i] = p;
    }
}

// ITU-R BS.1770 Annex 2: four-phase interpolation filter, 12 taps per phase.
// Phase 3 is phase 0 reversed and phase 2 is phase 1 reversed, so with a and b
// the half sum and half difference of a mirrored pair of phases, the larger
// of their two magnitudes is |a| + |b|: twelve products per pair of phases
// instead of twenty-four.
constexpr double meterTruePeakCoefficients[2][12] = {
    { 0.0017089843750, 0.0109863281250, -0.0196533203125, 0.0332031250000, -0.0594482421875, 0.1373291015625,
      0.9721679687500, -0.1022949218750, 0.0476074218750, -0.0266113281250, 0.0148925781250, -0.0083007812500 },
    { -0.0291748046875, 0.0292968750000, -0.0517578125000, 0.0891113281250, -0.1665039062500, 0.4650878906250,
      0.7797851562500, -0.2003173828125, 0.1015625000000, -0.0582275390625, 0.0330810546875, -0.0189208984375 },
};

template <class L>
double meterTruePeakSpan (const double* history, int n) noexcept
{
    using V = typename L::V;
    constexpr int w = L::width;
    double halfSum[2][6], halfDiff[2][6];
    V hs[2][6], hd[2][6];
    for (int pair = 0; pair < 2; ++pair)
        for (int k = 0; k < 6; ++k)
        {
            const double c = meterTruePeakCoefficients[pair][k], mirrored = meterTruePeakCoefficients[pair][11 - k];
            halfSum[pair][k] = 0.5 * (c + mirrored);
            halfDiff[pair][k] = 0.5 * (c - mirrored);
            hs[pair][k] = L::set1 (halfSum[pair][k]);
            hd[pair][k] = L::set1 (halfDiff[pair][k]);
        }
    const auto both = [] (V a, V b) { return L::add (L::magnitude (a), L::magnitude (b)); };

    // Frame i sees history[i + 11 - k] as the sample k back.
    V peaks = L::set1 (0.0);
    int i = 0;
    for (; i + 2 * w <= n; i += 2 * w)
    {
        V a0a = L::set1 (0.0), b0a = a0a, a1a = a0a, b1a = a0a, a0b = a0a, b0b = a0a, a1b = a0a, b1b = a0a;
        const double* x = history + i;
        for (int k = 0; k < 6; ++k)
        {
            const V na = L::load (x + 11 - k), nb = L::load (x + 11 - k + w);
            const V oa = L::load (x + k), ob = L::load (x + k + w);
            const V sa = L::add (na, oa), sb = L::add (nb, ob);
            const V da = L::sub (na, oa), db = L::sub (nb, ob);
            a0a = L::madd (sa, hs[0][k], a0a);
            a0b = L::madd (sb, hs[0][k], a0b);
            b0a = L::madd (da, hd[0][k], b0a);
            b0b = L::madd (db, hd[0][k], b0b);
            a1a = L::madd (sa, hs[1][k], a1a);
            a1b = L::madd (sb, hs[1][k], a1b);
            b1a = L::madd (da, hd[1][k], b1a);
            b1b = L::madd (db, hd[1][k], b1b);
        }
        peaks = L::maxOf (both (a0a, b0a), peaks);
        peaks = L::maxOf (both (a1a, b1a), peaks);
        peaks = L::maxOf (both (a0b, b0b), peaks);
        peaks = L::maxOf (both (a1b, b1b), peaks);
    }
    double lanes[w];
    L::store (lanes, peaks);
    double peak = 0.0;
    for (int k = 0; k < w; ++k)
        peak = lanes[k] > peak ? lanes[k] : peak;

    for (; i < n; ++i)
    {
        const double* x = history + i;
        double a0 = 0.0, b0 = 0.0, a1 = 0.0, b1 = 0.0;
        for (int k = 0; k < 6; ++k)
        {
            const double newer = x[11 - k], older = x[k];
            const double sum = newer + older, diff = newer - older;
            a0 += sum * halfSum[0][k];
            b0 += diff * halfDiff[0][k];
            a1 += sum * halfSum[1][k];
            b1 += diff * halfDiff[1][k];
        }
        const double p0 = (a0 < 0.0 ? -a0 : a0) + (b0 < 0.0 ? -b0 : b0);
        const double p1 = (a1 < 0.0 ? -a1 : a1) + (b1 < 0.0 ? -b1 : b1);
        const double p = p1 > p0 ? p1 : p0;
        peak = p > peak ? p : peak;
    }
    return peak;
}

// The WEIGHT band: four sections with b1 = 0 and b2 = -b0, so one product
// g = b0 u serves both, in transposed direct form II. The sections run as a
// wavefront: at step t section m works on frame t - m, on what section m - 1
// gave one step before, so the four sections of a step are independent and
// only one section's recursion lies between one step and the next.
template <class L>
void weightBand (const double* inL, const double* inR, double* outL, double* outR, int n,
                 const double* coefficients, double* state) noexcept
{
    using P = typename L::P;
    P b0[4], a1[4], a2[4], s1[4], s2[4], y[4];
    for (int m = 0; m < 4; ++m)
    {
        b0[m] = L::pset1 (coefficients[m]);
        a1[m] = L::pset1 (coefficients[4 + m]);
        a2[m] = L::pset1 (coefficients[8 + m]);
        s1[m] = L::pjoin (state[4 * m], state[4 * m + 1]);
        s2[m] = L::pjoin (state[4 * m + 2], state[4 * m + 3]);
        y[m] = L::pset1 (0.0);
    }
    const auto section = [&] (int m, P u) {
        const P g = L::pmul (b0[m], u);
        const P out = L::padd (g, s1[m]);
        s1[m] = L::pnmadd (a1[m], out, s2[m]);
        s2[m] = L::pnmadd (a2[m], out, L::pneg (g));
        y[m] = out;
    };
    // Sections lo .. hi, the last first, so that each reads its input before it is replaced.
    const auto edgeStep = [&] (int t, int lo, int hi) {
        if (lo <= 3 && 3 <= hi)
            section (3, y[2]);
        if (lo <= 2 && 2 <= hi)
            section (2, y[1]);
        if (lo <= 1 && 1 <= hi)
            section (1, y[0]);
        if (lo == 0)
            section (0, L::pjoin (inL[t], inR[t]));
        if (hi == 3)
            L::psplit (y[3], outL[t - 3], outR[t - 3]);
    };

    int t = 0;
    for (; t < 3 && t < n; ++t)
        edgeStep (t, 0, t);
    for (; t < n; ++t)
    {
        section (3, y[2]);
        section (2, y[1]);
        section (1, y[0]);
        section (0, L::pjoin (inL[t], inR[t]));
        L::psplit (y[3], outL[t - 3], outR[t - 3]);
    }
    for (; t < n + 3; ++t)
        edgeStep (t, t - n + 1, t < 3 ? t : 3);

    for (int m = 0; m < 4; ++m)
    {
        L::psplit (s1[m], state[4 * m], state[4 * m + 1]);
        L::psplit (s2[m], state[4 * m + 2], state[4 * m + 3]);
    }
}

// K-weighting, both channels in one register: two sections in transposed
// direct form II, each written so that only one multiply-add and one add lie
// between one sample's output and the next (s0 = (f1 x + s1) - f3 y). The
// input rule and the stores of the played samples lie off that path.
template <class L>
double kWeightedEnergy (const float* inL, const float* inR, int n, const double* pre, const double* rlb,
                        double* state, double energy, double* playedL, double* playedR) noexcept
{
    using P = typename L::P;
    const P p0 = L::pset1 (pre[0]), p1 = L::pset1 (pre[1]), p2 = L::pset1 (pre[2]), p3 = L::pset1 (pre[3]),
            p4 = L::pset1 (pre[4]);
    const P r0 = L::pset1 (rlb[0]), r1 = L::pset1 (rlb[1]), r2 = L::pset1 (rlb[2]), r3 = L::pset1 (rlb[3]),
            r4 = L::pset1 (rlb[4]);
    P a0 = L::pjoin (state[0], state[1]), a1 = L::pjoin (state[2], state[3]);
    P b0 = L::pjoin (state[4], state[5]), b1 = L::pjoin (state[6], state[7]);
    P sum = L::pjoin (energy, 0.0);
    for (int i = 0; i < n; ++i)
    {
        const double left = finitesamples::orSilence<L> (inL[i]), right = finitesamples::orSilence<L> (inR[i]);
        playedL[i] = left;
        playedR[i] = right;
        const P x = L::pjoin (left, right);
        const P u = L::pmadd (p0, x, a0);
        a0 = L::pnmadd (p3, u, L::pmadd (p1, x, a1));
        a1 = L::pnmadd (p4, u, L::pmul (p2, x));
        const P v = L::pmadd (r0, u, b0);
        b0 = L::pnmadd (r3, v, L::pmadd (r1, u, b1));
        b1 = L::pnmadd (r4, v, L::pmul (r2, u));
        sum = L::pmadd (v, v, sum);
    }
    L::psplit (a0, state[0], state[1]);
    L::psplit (a1, state[2], state[3]);
    L::psplit (b0, state[4], state[5]);
    L::psplit (b1, state[6], state[7]);
    return L::psum (sum);
}

// Only one multiply-add and one minimum lie between one sample and the next
// (the left lane alone carries the value).
template <class L>
double releaseInDb (const double* target, double* smoothed, int n, double start, double keep, double release) noexcept
{
    using P = typename L::P;
    const P k = L::pset1 (keep), r = L::pset1 (release);
    P s = L::pset1 (start);
    for (int i = 0; i < n; ++i)
    {
        const P t = L::pset1 (target[i]);
        s = L::pmin (L::pmadd (s, k, L::pmul (t, r)), t);
        smoothed[i] = L::pleft (s);
    }
    return L::pleft (s);
}

template <class L>
constexpr DspKernels kernelTable (DspPath path) noexcept
{
    return { path,           &truePeakSpan<L>, &meterTruePeakSpan<L>, &weightHarmonics<L>,
             &neededGain<L>, &scaledLog<L>,    &scaledExp<L>,          &weightBand<L>,
             &kWeightedEnergy<L>, &releaseInDb<L> };
}
} // namespace dspkernels
