#include "TruePeakDetector.h"

#include <algorithm>
#include <cmath>

#if ! defined(MARVESTA_DSP_NO_SIMD) && (defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2))
#include <emmintrin.h>
#define MARVESTA_TRUE_PEAK_SSE2 1
#endif

namespace
{
constexpr double pi = 3.141592653589793;
constexpr double kaiserBeta = 5.0;

#if defined(MARVESTA_TRUE_PEAK_SSE2)
// The filter is symmetric, which halves the multiplications: phase 2 is
// symmetric about 9.5 frames back, and phase 3 is phase 1 reversed. With
// a = (y1 + y3) / 2 and b = (y1 - y3) / 2, both sums over mirrored sample
// pairs, the larger of |y1| and |y3| is |a| + |b|. Phase 0 falls on the zeros
// of the sinc except at its centre: its other taps are rounding residue below
// 1e-16 and are left out.
struct FoldedTaps
{
    __m128d centre;     // phase 0, 10 frames back
    __m128d phase2[10]; // phase 2, d and 19 - d
    __m128d sum13[10];  // (phase 1 + phase 3) / 2 on d and 19 - d
    __m128d diff13[10]; // (phase 1 - phase 3) / 2 on d and 19 - d
};

inline FoldedTaps foldTaps (const std::array<double, 81>& taps)
{
    FoldedTaps f;
    f.centre = _mm_set1_pd (taps[40]);
    for (int d = 0; d < 10; ++d)
    {
        f.phase2[d] = _mm_set1_pd (taps[(size_t) (4 * d + 2)]);
        const double p1 = taps[(size_t) (4 * d + 1)], p1Mirror = taps[(size_t) (4 * (19 - d) + 1)];
        f.sum13[d] = _mm_set1_pd (0.5 * (p1 + p1Mirror));
        f.diff13[d] = _mm_set1_pd (0.5 * (p1 - p1Mirror));
    }
    return f;
}

// Peaks of four consecutive frames of one channel; window points at the oldest
// of the 20 samples before the first frame.
inline void peakOfFourFrames (const double* window, const FoldedTaps& f, double* out)
{
    __m128d y2a = _mm_setzero_pd(), sa = y2a, da = y2a;
    __m128d y2b = y2a, sb = y2a, db = y2a;
    for (int d = 0; d < 10; ++d)
    {
        const double* newer = window + 20 - d; // d frames back
        const double* older = window + d + 1;  // 19 - d frames back
        const __m128d na = _mm_loadu_pd (newer), nb = _mm_loadu_pd (newer + 2);
        const __m128d oa = _mm_loadu_pd (older), ob = _mm_loadu_pd (older + 2);
        const __m128d pa = _mm_add_pd (na, oa), pb = _mm_add_pd (nb, ob);
        y2a = _mm_add_pd (y2a, _mm_mul_pd (pa, f.phase2[d]));
        y2b = _mm_add_pd (y2b, _mm_mul_pd (pb, f.phase2[d]));
        sa = _mm_add_pd (sa, _mm_mul_pd (pa, f.sum13[d]));
        sb = _mm_add_pd (sb, _mm_mul_pd (pb, f.sum13[d]));
        da = _mm_add_pd (da, _mm_mul_pd (_mm_sub_pd (na, oa), f.diff13[d]));
        db = _mm_add_pd (db, _mm_mul_pd (_mm_sub_pd (nb, ob), f.diff13[d]));
    }
    const __m128d y0a = _mm_mul_pd (_mm_loadu_pd (window + 10), f.centre);
    const __m128d y0b = _mm_mul_pd (_mm_loadu_pd (window + 12), f.centre);

    // |y| by clearing the sign bit; max keeps its second operand when the first is NaN.
    const __m128d magnitudeMask = _mm_castsi128_pd (_mm_set1_epi64x (0x7fffffffffffffffLL));
    const auto peak = [&] (__m128d y0, __m128d y2, __m128d s, __m128d dd) {
        const __m128d y13 = _mm_add_pd (_mm_and_pd (s, magnitudeMask), _mm_and_pd (dd, magnitudeMask));
        __m128d p = _mm_max_pd (_mm_and_pd (y0, magnitudeMask), _mm_setzero_pd());
        p = _mm_max_pd (y13, p);
        return _mm_max_pd (_mm_and_pd (y2, magnitudeMask), p);
    };
    _mm_storeu_pd (out, peak (y0a, y2a, sa, da));
    _mm_storeu_pd (out + 2, peak (y0b, y2b, sb, db));
}
#endif
} // namespace

double normalizedSinc (double x)
{
    if (x == 0.0)
        return 1.0;
    const double px = pi * x;
    return std::sin (px) / px;
}

double besselI0 (double x)
{
    double sum = 1.0;
    double term = 1.0;
    for (int k = 1; k <= 63; ++k)
    {
        const double q = x / (2.0 * k);
        term = term * (q * q);
        sum = sum + term;
        if (term < sum * 1e-17)
            return sum;
    }
    return sum;
}

void TruePeakDetector::design()
{
    taps.fill (0.0);
    for (auto& ring : history)
        ring.fill (0.0);
    writeIndex = 0;

    const double norm = besselI0 (kaiserBeta);
    const int last = numTaps - 1;
    const int centre = last / 2;
    double s = 0.0;
    for (int i = 0; i < numTaps; ++i)
    {
        const double t = 2.0 * i / last - 1.0;
        const double window = besselI0 (kaiserBeta * std::sqrt (std::max (1.0 - t * t, 0.0))) / norm;
        taps[(size_t) i] = normalizedSinc ((i - centre) * 0.25) * 0.25 * window;
        s += taps[(size_t) i];
    }

    // A zero-stuffed signal has a quarter of the level, so the taps sum to 4.
    const double scale = 4.0 / s;
    for (auto& tap : taps)
        tap *= scale;

    reset();
}

void TruePeakDetector::reset()
{
    for (auto& ring : history)
        ring.fill (0.0);
    writeIndex = 0;
}

double TruePeakDetector::process (double left, double right)
{
    history[0][(size_t) writeIndex] = left;
    history[1][(size_t) writeIndex] = right;

    double peak = 0.0;
    for (int c = 0; c < 2; ++c)
    {
        const auto& ring = history[(size_t) c];
        for (int j = 0; j < oversampling; ++j)
        {
            double y = 0.0;
            int slot = writeIndex;
            for (int d = 0; 4 * d + j < numTaps; ++d)
            {
                y += ring[(size_t) slot] * taps[(size_t) (4 * d + j)];
                slot = (slot == 0) ? historyLength - 1 : slot - 1;
            }
            const double magnitude = std::fabs (y);
            if (magnitude > peak)
                peak = magnitude;
        }
    }

    writeIndex = (writeIndex + 1 == historyLength) ? 0 : writeIndex + 1;
    return peak;
}

void TruePeakDetector::processBlock (const double* left, const double* right, int numFrames, double* peaks)
{
    // The filter runs across time here: for a group of frames, every phase
    // accumulates over the history in the same order as process() does, so
    // the results are the same, while the independent frames of a group fill
    // the vector lanes.
    constexpr int maxChunk = 128;
    constexpr int group = 4;
    constexpr int older = historyLength - 1;

    double coef[oversampling][historyLength];
    for (int j = 0; j < oversampling; ++j)
        for (int d = 0; d < historyLength; ++d)
            coef[j][d] = (4 * d + j < numTaps) ? taps[(size_t) (4 * d + j)] : 0.0;

    const double* input[2] = { left, right };
#if defined(MARVESTA_TRUE_PEAK_SSE2)
    const FoldedTaps folded = foldTaps (taps);
#endif

    for (int start = 0; start < numFrames; start += maxChunk)
    {
        const int n = std::min (maxChunk, numFrames - start);
        double channelPeak[2][maxChunk];

        for (int c = 0; c < 2; ++c)
        {
            auto& ring = history[(size_t) c];

            // buf[0 .. 19]: the 20 samples before this chunk, oldest first; then the chunk.
            double buf[older + maxChunk];
            int slot = writeIndex;
            for (int k = 0; k < older; ++k)
            {
                slot = (slot + 1 == historyLength) ? 0 : slot + 1; // oldest kept sample is writeIndex + 1
                buf[k] = ring[(size_t) slot];
            }
            for (int i = 0; i < n; ++i)
                buf[older + i] = input[c][start + i];

            int i = 0;
#if defined(MARVESTA_TRUE_PEAK_SSE2)
            for (; i + group <= n; i += group)
                peakOfFourFrames (buf + i, folded, channelPeak[c] + i);
#else
            for (; i + group <= n; i += group)
            {
                double y0[group] = {}, y1[group] = {}, y2[group] = {}, y3[group] = {};
                for (int d = 0; d < older; ++d)
                {
                    const double* w = buf + i + older - d; // sample d frames before frame i
                    for (int k = 0; k < group; ++k)
                    {
                        y0[k] += w[k] * coef[0][d];
                        y1[k] += w[k] * coef[1][d];
                        y2[k] += w[k] * coef[2][d];
                        y3[k] += w[k] * coef[3][d];
                    }
                }
                for (int k = 0; k < group; ++k) // only phase 0 reaches 20 frames back
                    y0[k] += buf[i + k] * coef[0][older];

                for (int k = 0; k < group; ++k)
                {
                    double p = 0.0;
                    for (double y : { y0[k], y1[k], y2[k], y3[k] })
                    {
                        const double magnitude = std::fabs (y);
                        p = magnitude > p ? magnitude : p;
                    }
                    channelPeak[c][i + k] = p;
                }
            }
#endif
            for (; i < n; ++i)
            {
                double p = 0.0;
                for (int j = 0; j < oversampling; ++j)
                {
                    double y = 0.0;
                    for (int d = 0; d < historyLength && 4 * d + j < numTaps; ++d)
                        y += buf[i + older - d] * coef[j][d];
                    const double magnitude = std::fabs (y);
                    p = magnitude > p ? magnitude : p;
                }
                channelPeak[c][i] = p;
            }

            // Leave the ring as process() would: the newest 21 samples, writeIndex past the newest.
            const int end = (writeIndex + n) % historyLength;
            int dst = end;
            for (int d = 0; d < historyLength; ++d)
            {
                dst = (dst == 0) ? historyLength - 1 : dst - 1;
                ring[(size_t) dst] = buf[older + n - 1 - d];
            }
        }

        writeIndex = (writeIndex + n) % historyLength;
        for (int i = 0; i < n; ++i)
        {
            const double l = channelPeak[0][i], r = channelPeak[1][i];
            peaks[start + i] = r > l ? r : l;
        }
    }
}
