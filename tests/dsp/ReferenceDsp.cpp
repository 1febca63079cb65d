/*
 * Double-precision reference versions of the limiter and meter pieces. TruePeak oversamples both
 * channels four times through an 81-tap Kaiser-windowed sinc, and SlidingMin keeps a running
 * minimum over a fixed window. Limiter::process takes each sample through a gain ramp,
 * weightSample, TruePeak, a lookahead minimum, a moving average, a hold minimum and a decibel
 * smoother, then applies the gain to the weighted signal from a delay line. prepare must come
 * before setParameters and process, because it sets sampleRate and sizes the rings.
 * momentaryLoudness and MeterTruePeak are standalone helpers for the meter.
 */
#include "tests/dsp/ReferenceDsp.h"

#include "dsp/WeightFilters.h"

#include <algorithm>
#include <cmath>

namespace ref
{
namespace
{
constexpr double pi = 3.141592653589793;

// This is the normalised sinc. At x = 0 it returns 1 instead of computing 0/0.
double sinc (double x) { return x == 0.0 ? 1.0 : std::sin (pi * x) / (pi * x); }

// Computes the zeroth-order modified Bessel function from its power series, where each term is the
// previous one times (x/2k)^2. The loop stops once a term falls under 1e-17 of the sum, or after
// 63 terms. For example, i0(0) breaks after the first term, which is 0, and returns 1.
double i0 (double x)
{
    double sum = 1.0, term = 1.0;
    for (int k = 1; k <= 63; ++k)
    {
        term = term * std::pow (x / (2 * k), 2);
        sum = sum + term;
        if (term < sum * 1e-17)
            break;
    }
    return sum;
}

// The result is never negative for positive n, unlike C++ %: mod(-1, 21) is 20.
int mod (int a, int n) { return ((a % n) + n) % n; }
} // namespace

// The taps are a sinc sampled at quarter-sample spacing, scaled by 0.25, under a Kaiser window
// with beta 5. Here t runs from -1 to 1 across the 81 taps. The final scaling makes the taps sum
// to 4, so the four phases share unity gain at DC.
TruePeak::TruePeak()
{
    const double norm = i0 (5.0);
    double s = 0.0;
    for (int i = 0; i <= 80; ++i)
    {
        const double t = 2.0 * i / 80 - 1.0;
        taps[(size_t) i] = sinc ((i - 40) * 0.25) * 0.25 * i0 (5.0 * std::sqrt (std::max (1 - t * t, 0.0))) / norm;
        s += taps[(size_t) i];
    }
    for (auto& t : taps)
        t *= 4.0 / s;
}

// Phase j uses taps j, j+4, …, up to 80. That gives phase 0 twenty-one taps and the others twenty,
// which is why the history holds 21 samples. The result is the largest magnitude among the eight
// interpolated values.
double TruePeak::process (double left, double right)
{
    history[0][writeIndex] = left;
    history[1][writeIndex] = right;
    double peak = 0.0;
    for (int c = 0; c < 2; ++c)
        for (int j = 0; j < 4; ++j)
        {
            double y = 0.0;
            for (int d = 0; d <= 20 && 4 * d + j <= 80; ++d)
                y += history[c][mod (writeIndex - d, 21)] * taps[(size_t) (4 * d + j)];
            if (std::fabs (y) > peak)
                peak = std::fabs (y);
        }
    writeIndex = (writeIndex + 1) % 21;
    return peak;
}

// A window below 1 becomes 1. The ring has window+1 slots because a push holds one entry more
// before the old ones are dropped.
void SlidingMin::prepare (int windowLength)
{
    window = std::max (1, windowLength);
    indices.assign ((size_t) window + 1, 0);
    values.assign ((size_t) window + 1, 1.0);
    reset();
}

void SlidingMin::reset() { head = size = 0, counter = 0; }

// Entries no smaller than x leave from the back, so values rise from head to back and the head is
// the minimum. Entries leave from the front once their index is at most counter − window. With
// window 3 and counter 5, indices 3 to 5 stay. The result is capped at 1.
double SlidingMin::push (double x)
{
    const int n = window + 1;
    while (size > 0 && values[(size_t) ((head + size - 1) % n)] >= x)
        size = size - 1;
    const int slot = (head + size) % n;
    indices[(size_t) slot] = counter;
    values[(size_t) slot] = x;
    size = size + 1;
    while (indices[(size_t) head] <= counter - window)
    {
        head = (head + 1) % n;
        size = size - 1;
    }
    counter = counter + 1;
    return std::min (values[(size_t) head], 1.0);
}

void Limiter::prepare (double sr)
{
    sampleRate = sr;
    // The lookahead is 1.5 ms, which is 72 samples at 48 kHz.
    lookahead = (int) std::lround (sr * 0.0015);
    const auto bp = designBandPass (80.0, 400.0, sr);
    const auto hp = designHighPass (10.0, sr);
    for (int c = 0; c < 2; ++c)
    {
        for (int m = 0; m < 4; ++m)
            band[c][m] = bp[(size_t) m];
        highPass[c] = hp;
    }
    // The lookahead minimum and the averaging ring both span lookahead+1 samples. The hold spans
    // 12 ms plus one sample, which is 577 samples at 48 kHz.
    lookaheadMin.prepare (lookahead + 1);
    holdMin.prepare ((int) std::lround (sr * 0.012) + 1);
    averageRing.assign ((size_t) lookahead + 1, 1.0);
    for (int c = 0; c < 2; ++c)
    {
        processedDelay[c].assign ((size_t) lookahead + 11, 0.0);
        inputDelay[c].assign ((size_t) lookahead + 11, 0.0);
    }
    releaseCoefficient = 1.0 - std::exp (-1.0 / (releaseMultiplier * 0.015 * sampleRate));
    reset();
}

void Limiter::setParameters (float gainDb, float ceilingDbtp, float weight, float release)
{
    // A change of gain starts a linear ramp from currentGain over 20 ms, which is 960 steps at 48
    // kHz.
    const double g = std::pow (10.0, (double) gainDb / 20.0);
    if (g != targetGain)
    {
        targetGain = g;
        const int steps = std::max (1, (int) std::lround (sampleRate * 0.02));
        gainRampRemaining = steps;
        gainStep = (targetGain - currentGain) / steps;
    }
    // The ceiling carries an extra 0.3 dB margin: −1 dBTP becomes about 0.861 linear.
    ceilingGain = std::pow (10.0, ((double) ceilingDbtp - 0.3) / 20.0);
    weightAmount = std::clamp ((double) weight, 0.0, 100.0) / 200.0;
    // Release 0, 50 and 100 map to multipliers 2, 1 and 0.5. These give one-pole time constants of
    // 30, 15 and 7.5 ms.
    const double m = std::pow (2.0, (0.5 - std::clamp ((double) release, 0.0, 100.0) / 100.0) * 2.0);
    if (m != releaseMultiplier)
    {
        releaseMultiplier = m;
        releaseCoefficient = 1.0 - std::exp (-1.0 / (releaseMultiplier * 0.015 * sampleRate));
    }
}

void Limiter::reset()
{
    for (int c = 0; c < 2; ++c)
    {
        for (auto& q : band[c])
            q.s1 = q.s2 = 0.0;
        highPass[c].s1 = highPass[c].s2 = 0.0;
    }
    truePeak = TruePeak();
    lookaheadMin.reset();
    holdMin.reset();
    std::fill (averageRing.begin(), averageRing.end(), 1.0);
    averageIndex = 0;
    // averageSum must equal the ring's sum, and the ring has just been refilled with 1.0.
    averageSum = (double) averageRing.size();
    averageCount = 0;
    smoothedGainDb = 0.0;
    for (int c = 0; c < 2; ++c)
    {
        std::fill (processedDelay[c].begin(), processedDelay[c].end(), 0.0);
        std::fill (inputDelay[c].begin(), inputDelay[c].end(), 0.0);
    }
    currentGain = targetGain;
    delayWriteIndex = 0;
    gainRampRemaining = 0;
}

// The band filters run before the weight-0 return, so their state keeps advancing at every weight.
// The y*y term is never negative, so the high pass keeps its offset out of the added signal.
double Limiter::weightSample (int c, double x)
{
    double y = x;
    for (auto& q : band[c])
        y = q.process (y);
    if (weightAmount <= 0.0)
        return x;
    const double T = 0.251188643150958;
    const double e = std::tanh (y * 1.5 / T) * T / 1.5 + y * y * (weightAmount * 0.15) / T - y;
    const double h = e * (weightAmount + weightAmount);
    return x + highPass[c].process (h);
}

void Limiter::process (float* left, float* right, int n, float* deltaLeft, float* deltaRight, float* gainOut)
{
    const int ringLength = (int) averageRing.size();
    const int lineLength = lookahead + 11;
    double smallest = 1.0;
    for (int i = 0; i < n; ++i)
    {
        if (gainRampRemaining > 0)
        {
            currentGain = currentGain + gainStep;
            gainRampRemaining = gainRampRemaining - 1;
            if (gainRampRemaining == 0)
                currentGain = targetGain;
        }
        const double xl = left[i] * currentGain;
        const double xr = right[i] * currentGain;
        const double wl = weightSample (0, xl);
        const double wr = weightSample (1, xr);
        const double peak = truePeak.process (wl, wr);
        // This is the gain that would bring the detected peak down to the ceiling, capped at 1.
        // The 1e-12 floor avoids dividing by zero on silence.
        const double need = std::min (ceilingGain / std::max (1e-12, peak), 1.0);
        const double a = lookaheadMin.push (need);
        // The ring is filled with lookahead minima, so the average reaches a held minimum
        // lookahead samples after it appears.
        averageSum = (a - averageRing[(size_t) averageIndex]) + averageSum;
        averageRing[(size_t) averageIndex] = a;
        averageIndex = (averageIndex + 1) % ringLength;
        averageCount = averageCount + 1;
        // Every 65536 samples the sum is rebuilt from the ring, which discards rounding drift from
        // the add-and-subtract updates.
        if (averageCount == 65536)
        {
            averageCount = 0;
            averageSum = 0.0;
            for (double v : averageRing)
                averageSum += v;
        }
        const double h = holdMin.push (averageSum / ringLength);
        const double t = 20.0 * std::log10 (std::max (1e-12, h));
        // A lower target is taken at once. A higher one is approached through the one-pole
        // release.
        if (smoothedGainDb > t)
            smoothedGainDb = t;
        else
            smoothedGainDb = smoothedGainDb + (t - smoothedGainDb) * releaseCoefficient;
        const double u = std::pow (10.0, smoothedGainDb / 20.0);
        const int w = delayWriteIndex;
        processedDelay[0][(size_t) w] = wl;
        processedDelay[1][(size_t) w] = wr;
        inputDelay[0][(size_t) w] = xl;
        inputDelay[1][(size_t) w] = xr;
        // The read slot sits lookahead+10 behind the write slot, which is the oldest of the
        // lookahead+11 slots. The extra 10 matches the centre of the true-peak filter.
        int r = w - lookahead - 10;
        if (r < 0)
            r += lineLength;
        delayWriteIndex = (w + 1) % lineLength;
        left[i] = (float) (u * processedDelay[0][(size_t) r]);
        right[i] = (float) (u * processedDelay[1][(size_t) r]);
        if (gainOut)
            gainOut[i] = (float) u;
        if (deltaLeft && deltaRight)
        {
            // delta is the pre-weighting input minus the output, so it holds both the added
            // weighting and the gain reduction.
            deltaLeft[i] = (float) (inputDelay[0][(size_t) r] - u * processedDelay[0][(size_t) r]);
            deltaRight[i] = (float) (inputDelay[1][(size_t) r] - u * processedDelay[1][(size_t) r]);
        }
        smallest = std::min (smallest, u);
    }
    // This stays at 1 when n is 0.
    blockMinGain = smallest;
}

// Each channel is filtered from its first sample, but only the final 40*blockLength samples add to
// the energy. Both channels count with weight 1. For example, blockLength 480 gives a window of
// 19200. Silence yields −infinity.
double momentaryLoudness (const std::vector<float>& left, const std::vector<float>& right, int blockLength,
                          const std::array<double, 5>& pre, const std::array<double, 5>& rlb)
{
    const size_t window = (size_t) (40 * blockLength);
    double energy = 0.0;
    for (const auto* channel : { &left, &right })
    {
        Biquad first { pre[0], pre[1], pre[2], pre[3], pre[4] };
        Biquad second { rlb[0], rlb[1], rlb[2], rlb[3], rlb[4] };
        for (size_t i = 0; i < channel->size(); ++i)
        {
            const double v = second.process (first.process ((*channel)[i]));
            if (i + window >= channel->size())
                energy += v * v;
        }
    }
    return 10.0 * std::log10 (energy / (double) window) - 0.691;
}

double MeterTruePeak::process (double x)
{
    static const double h[4][12] = {
        { 0.0017089843750, 0.0109863281250, -0.0196533203125, 0.0332031250000, -0.0594482421875, 0.1373291015625,
          0.9721679687500, -0.1022949218750, 0.0476074218750, -0.0266113281250, 0.0148925781250, -0.0083007812500 },
        { -0.0291748046875, 0.0292968750000, -0.0517578125000, 0.0891113281250, -0.1665039062500, 0.4650878906250,
          0.7797851562500, -0.2003173828125, 0.1015625000000, -0.0582275390625, 0.0330810546875, -0.0189208984375 },
        { -0.0189208984375, 0.0330810546875, -0.0582275390625, 0.1015625000000, -0.2003173828125, 0.7797851562500,
          0.4650878906250, -0.1665039062500, 0.0891113281250, -0.0517578125000, 0.0292968750000, -0.0291748046875 },
        { -0.0083007812500, 0.0148925781250, -0.0266113281250, 0.0476074218750, -0.1022949218750, 0.9721679687500,
          0.1373291015625, -0.0594482421875, 0.0332031250000, -0.0196533203125, 0.0109863281250, 0.0017089843750 },
    };
    // Each of the four phases applies its 12 taps to the 12 most recent samples. The largest of
    // the four magnitudes is returned.
    history[pos] = x;
    double p = 0.0;
    for (int j = 0; j < 4; ++j)
    {
        double y = 0.0;
        for (int k = 0; k < 12; ++k)
            y += h[j][k] * history[mod (pos - k, 12)];
        p = std::max (p, std::fabs (y));
    }
    pos = (pos + 1) % 12;
    return p;
}
} // namespace ref
