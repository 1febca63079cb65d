#include "dsp/LimiterChain.h"

#include "dsp/Denormals.h"
#include "dsp/FastMath.h"
#include "dsp/FiniteSamples.h"
#include "dsp/WeightFilters.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double lookaheadSeconds = 0.0015;
constexpr double holdSeconds = 0.012;
constexpr double gainRampSeconds = 0.02;
constexpr double releaseSeconds = 0.015;
constexpr double ceilingMarginDb = 0.3;
// The deepest gain the gain computer gives, -240 dB. Below the input rule's
// bound, at GAIN +24 dB and with WEIGHT's harmonics bounded, no peak needs
// more than about 150 dB, so the floor never holds a peak above CEILING.
constexpr double gainFloor = 1e-12;
} // namespace

LimiterChain::LimiterChain() : kernels (&dspKernels (selectedDspPath()))
{
    truePeak.useKernels (*kernels);
    truePeak.design();
}

void LimiterChain::prepare (double newSampleRate)
{
    // A host that gives no usable rate gets a chain without look-ahead.
    kernels = &dspKernels (selectedDspPath());
    truePeak.useKernels (*kernels);

    sampleRate = (newSampleRate > 0.0 && std::isfinite (newSampleRate)) ? newSampleRate : 0.0;
    lookahead = (int32_t) std::lround (sampleRate * lookaheadSeconds);

    designWeightBandPass (sampleRate);
    resetWeightFilters();

    lookaheadMinimum.prepare (lookahead + 1);
    holdMinimum.prepare ((int) std::lround (sampleRate * holdSeconds) + 1);

    averageRing.assign ((size_t) lookahead + 1, 1.0);

    const size_t delayLength = (size_t) getLatencySamples() + 1;
    for (int c = 0; c < 2; ++c)
    {
        processedDelay[(size_t) c].assign (delayLength, 0.0);
        inputDelay[(size_t) c].assign (delayLength, 0.0);
    }

    updateReleaseCoefficient();
    reset();
}

void LimiterChain::setParameters (float gainDb, float ceilingDbtp, float weight, float release)
{
    const double g = std::pow (10.0, (double) gainDb / 20.0);
    if (g != targetGain)
    {
        targetGain = g;
        const int32_t steps = std::max<int32_t> (1, (int32_t) std::lround (sampleRate * gainRampSeconds));
        gainRampRemaining = steps;
        gainStep = (targetGain - currentGain) / steps;
    }

    ceilingGain = std::pow (10.0, ((double) ceilingDbtp - ceilingMarginDb) / 20.0);
    weightAmount = std::clamp ((double) weight, 0.0, 100.0) / 200.0;

    const double m = std::pow (2.0, (0.5 - std::clamp ((double) release, 0.0, 100.0) / 100.0) * 2.0);
    if (m != releaseMultiplier)
    {
        releaseMultiplier = m;
        updateReleaseCoefficient();
    }
}

void LimiterChain::updateReleaseCoefficient()
{
    releaseCoefficient = 1.0 - std::exp (-1.0 / (releaseMultiplier * releaseSeconds * sampleRate));
}

void LimiterChain::reset()
{
    resetWeightFilters();
    truePeak.reset();

    lookaheadMinimum.reset();
    holdMinimum.reset();

    std::fill (averageRing.begin(), averageRing.end(), 1.0);
    averageIndex = 0;
    averageSum = (double) averageRing.size();
    averageCount = 0;

    smoothedGainDb = 0.0;

    for (int c = 0; c < 2; ++c)
    {
        std::fill (processedDelay[(size_t) c].begin(), processedDelay[(size_t) c].end(), 0.0);
        std::fill (inputDelay[(size_t) c].begin(), inputDelay[(size_t) c].end(), 0.0);
    }

    currentGain = targetGain;
    delayWriteIndex = 0;
    gainRampRemaining = 0;
}

void LimiterChain::designWeightBandPass (double forSampleRate)
{
    auto band = designBandPass (weight::bandLowHz, weight::bandHighHz, forSampleRate);
    Biquad highPass = designHighPass (weight::highPassHz, forSampleRate);

    // A rate too low to carry the band (or no rate at all, before a host has
    // given one) has no low mids to thicken: the band then passes nothing, so
    // WEIGHT adds nothing instead of filling the output with NaN.
    if (! (forSampleRate > 2.0 * weight::bandHighHz))
    {
        for (auto& section : band)
            section = Biquad { 0.0, 0.0, 0.0, 0.0, 0.0 };
        highPass = Biquad {};
    }
    for (int c = 0; c < 2; ++c)
    {
        weightBandPass[(size_t) c] = band;
        weightHighPass[(size_t) c] = highPass;
    }
    resetWeightFilters();
}

void LimiterChain::resetWeightFilters()
{
    for (auto& channel : weightBandPass)
        for (auto& section : channel)
            section.clearState();
    for (auto& section : weightHighPass)
        section.clearState();
}

double LimiterChain::processWeight (int channel, double x, double amount)
{
    auto& band = weightBandPass[(size_t) channel];
    double y = x;
    for (auto& section : band)
        y = section.process (y);

    // The band keeps following the signal at WEIGHT 0, so turning WEIGHT up
    // later starts from a settled band.
    if (amount <= 0.0)
        return x;

    return x + weightHighPass[(size_t) channel].process (weightHarmonics (y, amount));
}

// The band-pass sections have b1 = 0 and b2 = -b0, so one product b0 u serves
// both and b1 u drops out: the arithmetic of Biquad::process, in the kernels.
void LimiterChain::runWeightBand (const double* inL, const double* inR, double* outL, double* outR, int n)
{
    auto& bandL = weightBandPass[0];
    auto& bandR = weightBandPass[1];
    bool shaped = true;
    for (int m = 0; m < 4; ++m)
        for (const Biquad* q : { &bandL[(size_t) m], &bandR[(size_t) m] })
            shaped = shaped && q->b1 == 0.0 && q->b2 == -q->b0
                     && q->b0 == bandL[(size_t) m].b0 && q->a1 == bandL[(size_t) m].a1 && q->a2 == bandL[(size_t) m].a2;

    if (! shaped)
    {
        for (int i = 0; i < n; ++i)
        {
            double yl = inL[i], yr = inR[i];
            for (int m = 0; m < 4; ++m)
            {
                yl = bandL[(size_t) m].process (yl);
                yr = bandR[(size_t) m].process (yr);
            }
            outL[i] = yl;
            outR[i] = yr;
        }
        return;
    }

    double coefficients[12], state[16];
    for (int m = 0; m < 4; ++m)
    {
        const Biquad& q = bandL[(size_t) m];
        coefficients[m] = q.b0;
        coefficients[4 + m] = q.a1;
        coefficients[8 + m] = q.a2;
        state[4 * m] = q.s1;
        state[4 * m + 1] = bandR[(size_t) m].s1;
        state[4 * m + 2] = q.s2;
        state[4 * m + 3] = bandR[(size_t) m].s2;
    }
    kernels->weightBand (inL, inR, outL, outR, n, coefficients, state);
    for (int m = 0; m < 4; ++m)
    {
        bandL[(size_t) m].s1 = state[4 * m];
        bandR[(size_t) m].s1 = state[4 * m + 1];
        bandL[(size_t) m].s2 = state[4 * m + 2];
        bandR[(size_t) m].s2 = state[4 * m + 3];
    }
}

// out = in + high-pass (harmonics). The high-pass is first order (b2 = a2 = 0),
// so its second state stays 0 and only s1 is carried.
void LimiterChain::runWeightHighPass (const double* inL, const double* inR, const double* hL, const double* hR,
                                      double* outL, double* outR, int n)
{
    Biquad& left = weightHighPass[0];
    Biquad& right = weightHighPass[1];
    if (left.b2 != 0.0 || left.a2 != 0.0 || right.b2 != 0.0 || right.a2 != 0.0)
    {
        for (int i = 0; i < n; ++i)
        {
            outL[i] = inL[i] + left.process (hL[i]);
            outR[i] = inR[i] + right.process (hR[i]);
        }
        return;
    }

    const double lb0 = left.b0, lb1 = left.b1, la1 = left.a1;
    const double rb0 = right.b0, rb1 = right.b1, ra1 = right.a1;
    double ls = left.s1, rs = right.s1;
    for (int i = 0; i < n; ++i)
    {
        const double yl = lb0 * hL[i] + ls;
        const double yr = rb0 * hR[i] + rs;
        ls = lb1 * hL[i] - la1 * yl;
        rs = rb1 * hR[i] - ra1 * yr;
        outL[i] = inL[i] + yl;
        outR[i] = inR[i] + yr;
    }
    left.s1 = ls;
    right.s1 = rs;
    left.s2 = 0.0;
    right.s2 = 0.0;
}

void LimiterChain::process (float* left, float* right, int numSamples,
                            float* deltaLeft, float* deltaRight, float* gainOut)
{
    if (averageRing.empty()) // never prepared: nothing to line the audio up with
    {
        blockMinGain = 1.0;
        return;
    }

    ScopedFlushDenormals flushDenormals;

    // Each chunk runs in stages (gain and WEIGHT, true peak, gain computer,
    // delay lines), each stage a loop of its own, so that the true-peak filter
    // and the exp, log and tanh of independent samples can use vector lanes.
    // No stage feeds back into an earlier one, so running them one after the
    // other gives what one pass doing every step per sample gives; where the
    // arithmetic is rearranged for speed, only rounding differs.
    constexpr int maxChunk = 64;
    const bool writeDelta = deltaLeft != nullptr && deltaRight != nullptr;
    const int32_t ringLength = (int32_t) averageRing.size();
    const int32_t delayLength = (int32_t) processedDelay[0].size();
    const double dbPerLog = 20.0 / std::log (10.0);
    const double logPerDb = std::log (10.0) / 20.0;
    double minGain = 1.0;

    double xl[maxChunk], xr[maxChunk]; // after the input gain
    double bl[maxChunk], br[maxChunk]; // the 80-400 Hz band, then its harmonics
    double wl[maxChunk], wr[maxChunk]; // after WEIGHT
    double level[maxChunk];            // true peak, the gain it needs, then its moving average
    double ahead[maxChunk];            // smallest need over the look-ahead
    double target[maxChunk];           // held gain, then in dB
    double gain[maxChunk];             // smoothed gain in dB, then linear

    for (int start = 0; start < numSamples; start += maxChunk)
    {
        const int n = std::min (maxChunk, numSamples - start);
        float* const L = left + start;
        float* const R = right + start;

        // Input gain, ramping while a ramp runs; the input rule on each sample read.
        using finitesamples::orSilence;
        if (gainRampRemaining == 0)
        {
            const double g = currentGain;
            for (int i = 0; i < n; ++i)
            {
                xl[i] = (double) orSilence (L[i]) * g;
                xr[i] = (double) orSilence (R[i]) * g;
            }
        }
        else
        {
            for (int i = 0; i < n; ++i)
            {
                if (gainRampRemaining > 0)
                {
                    currentGain = currentGain + gainStep;
                    gainRampRemaining = gainRampRemaining - 1;
                    if (gainRampRemaining == 0)
                        currentGain = targetGain;
                }
                xl[i] = (double) orSilence (L[i]) * currentGain;
                xr[i] = (double) orSilence (R[i]) * currentGain;
            }
        }

        // WEIGHT: the band always runs; the harmonics and their high-pass only with an amount.
        runWeightBand (xl, xr, bl, br, n);
        const double amount = weightAmount;
        if (amount > 0.0)
        {
            kernels->weightHarmonics (bl, n, amount);
            kernels->weightHarmonics (br, n, amount);
            runWeightHighPass (xl, xr, bl, br, wl, wr, n);
        }
        else
        {
            std::copy (xl, xl + n, wl);
            std::copy (xr, xr + n, wr);
        }

        truePeak.processBlock (wl, wr, n, level);

        // Gain computer: the gain each peak needs, its smallest value over the
        // look-ahead, the moving average of that (a ramp down into each peak),
        // the hold, and the release in dB.
        kernels->neededGain (level, n, ceilingGain, gainFloor);

        lookaheadMinimum.pushBlock (level, ahead, n);

        // The running sum lives in a local: kept in the object, it would go
        // through memory on every sample, as the ring's stores might alias it.
        const double perSlot = 1.0 / ringLength;
        double* const ring = averageRing.data();
        double sum = averageSum;
        int32_t slot = averageIndex;
        int32_t count = averageCount;
        for (int i = 0; i < n; ++i)
        {
            const double a = ahead[i];
            sum = (a - ring[slot]) + sum;
            ring[slot] = a;
            slot = (slot + 1 == ringLength) ? 0 : slot + 1;
            if (++count == averageRebuildInterval)
            {
                // Rebuilding from the ring stops rounding drift of the running sum.
                count = 0;
                sum = 0.0;
                for (int32_t k = 0; k < ringLength; ++k)
                    sum += ring[k];
            }
            level[i] = sum * perSlot;
        }
        averageSum = sum;
        averageIndex = slot;
        averageCount = count;

        holdMinimum.pushBlock (level, target, n);

        kernels->scaledLog (target, n, gainFloor, dbPerLog); // 0 dB exactly at 1.0

        // Instant attack, one-pole release: s + (t - s) c, written as s (1 - c) + t c
        // so that only one multiply and one add lie on the path from one sample to
        // the next. Above the target the released value lies above it too, and at
        // or below it not above it, so the attack is the smaller of the two.
        const double release = releaseCoefficient;
        const double keep = 1.0 - release;
        smoothedGainDb = kernels->releaseInDb (target, gain, n, smoothedGainDb, keep, release);

        kernels->scaledExp (gain, n, logPerDb); // 1.0 exactly at 0 dB

        // Delay lines: each sample leaves getLatencySamples() samples after it came in,
        // in line with the gain computed for it.
        double* const pdL = processedDelay[0].data();
        double* const pdR = processedDelay[1].data();
        double* const idL = inputDelay[0].data();
        double* const idR = inputDelay[1].data();
        int32_t w = delayWriteIndex;
        for (int i = 0; i < n; ++i)
        {
            pdL[w] = wl[i];
            pdR[w] = wr[i];
            idL[w] = xl[i];
            idR[w] = xr[i];
            const int32_t r = (w + 1 == delayLength) ? 0 : w + 1; // written getLatencySamples() samples ago
            w = r;

            const double u = gain[i];
            const double outL = u * pdL[r];
            const double outR = u * pdR[r];
            L[i] = (float) outL;
            R[i] = (float) outR;
            if (writeDelta)
            {
                deltaLeft[start + i] = (float) (idL[r] - outL);
                deltaRight[start + i] = (float) (idR[r] - outR);
            }
            if (gainOut != nullptr)
                gainOut[start + i] = (float) u;
            minGain = fastmath::minOf (u, minGain);
        }
        delayWriteIndex = w;
    }

    blockMinGain = minGain;
}
