/*
 * Builds and runs a four-phase interpolator that estimates the peak between samples. design()
 * fills 81 Kaiser-windowed sinc taps and clears the history. process() pushes one stereo frame
 * into two 21-sample rings and runs each phase over the newest samples. processBlock() copies the
 * ring and the input into a straight buffer for kernels->truePeakSpan, then rewrites the ring so
 * that process() can carry on from the same point. The taps start at zero, so every peak is 0
 * until design() has run.
 */
#include "dsp/TruePeakDetector.h"

#include "dsp/DspKernels.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double pi = 3.141592653589793;
constexpr double kaiserBeta = 5.0;

} // namespace

double normalizedSinc (double x)
{
    // The limit of sin(px)/px as x goes to 0 is 1; dividing there would give NaN.
    if (x == 0.0)
        return 1.0;
    const double px = pi * x;
    return std::sin (px) / px;
}

double besselI0 (double x)
{
    double sum = 1.0;
    double term = 1.0;
    // Sums ((x/2)^k / k!)^2, where each term is the previous one times (x/2k)^2. It stops once a
    // term no longer changes the sum at double precision, or after 63 terms.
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

TruePeakDetector::TruePeakDetector() : kernels (&dspKernels (selectedDspPath())) {}

void TruePeakDetector::useKernels (const DspKernels& k) noexcept
{
    kernels = &k;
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
        // t runs from -1 at tap 0 to +1 at tap 80. The max() keeps rounding from giving the square
        // root a slightly negative argument at the ends.
        const double t = 2.0 * i / last - 1.0;
        const double window = besselI0 (kaiserBeta * std::sqrt (std::max (1.0 - t * t, 0.0))) / norm;
        // With centre 40 and a step of a quarter per tap, the sinc crosses zero every 4 taps, so
        // taps 36 and 44 come out 0. Tap 40 is 0.25 before scaling.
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
    // The newest sample overwrites the oldest one, which no phase needs any more.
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
            // Phase j uses taps j, j+4, j+8 and so on, going back one input sample per tap. Phase
            // 0 uses 21 taps (0..80), which is why the ring holds 21 samples. Phases 1 to 3 use 20
            // taps each.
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

    // After this, writeIndex marks the oldest sample, which the next frame overwrites.
    writeIndex = (writeIndex + 1 == historyLength) ? 0 : writeIndex + 1;
    return peak;
}

void TruePeakDetector::processBlock (const double* left, const double* right, int numFrames, double* peaks)
{
    // The filter runs across time here, so that neighbouring frames fill the
    // vector lanes; only rounding differs from process().
    constexpr int maxChunk = 128;
    // Only 20 older samples are copied: the oldest of the 21 would be overwritten by the first
    // frame of the chunk.
    constexpr int older = historyLength - 1;
    const double* input[2] = { left, right };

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
                // Starting one past writeIndex skips the oldest sample and copies the other 20 in
                // order.
                slot = (slot + 1 == historyLength) ? 0 : slot + 1; // oldest kept sample is writeIndex + 1
                buf[k] = ring[(size_t) slot];
            }
            for (int i = 0; i < n; ++i)
                buf[older + i] = input[c][start + i];

            kernels->truePeakSpan (buf, n, taps.data(), channelPeak[c]);

            // Leave the ring as process() would: the newest 21 samples, writeIndex past the newest.
            const int end = (writeIndex + n) % historyLength;
            int dst = end;
            for (int d = 0; d < historyLength; ++d)
            {
                dst = (dst == 0) ? historyLength - 1 : dst - 1;
                ring[(size_t) dst] = buf[older + n - 1 - d];
            }
        }

        // This is done only after both channels, because each channel's copy and write-back use
        // the old writeIndex.
        writeIndex = (writeIndex + n) % historyLength;
        for (int i = 0; i < n; ++i)
        {
            const double l = channelPeak[0][i], r = channelPeak[1][i];
            peaks[start + i] = r > l ? r : l;
        }
    }
}
