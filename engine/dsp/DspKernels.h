#pragma once

// The vector loops of the audio path, built once per instruction set. A
// processor picks the widest set the CPU runs once, when it is prepared; every
// set computes the same arithmetic, so the paths differ only in rounding
// (fused multiply-adds, where the set has them).

enum class DspPath
{
    sse2,    // every x86-64 CPU, and the portable fallback elsewhere
    avx2Fma, // four doubles a register and fused multiply-add
};

struct DspKernels
{
    DspPath path;

    // Four-times true peak of one channel for the limiter's 81-tap
    // interpolator: window[0 .. 19] are the 20 samples before the n new ones,
    // oldest first; peaks[i] is the largest magnitude of frame i's four points.
    void (*truePeakSpan) (const double* window, int n, const double* taps, double* peaks);

    // The BS.1770 four-phase interpolator's largest magnitude over n samples
    // whose 11 predecessors are history[0 .. 10] (the new ones follow).
    double (*meterTruePeakSpan) (const double* history, int n);

    // In place: each band sample becomes its WEIGHT harmonics (see weightHarmonics).
    void (*weightHarmonics) (double* band, int n, double amount);

    // In place: the gain each true peak needs to stay under limit, at most 1.
    void (*neededGain) (double* level, int n, double limit, double floor);

    // In place: scale x log (max (floor, gain)), so 0 exactly at a gain of 1.0.
    void (*scaledLog) (double* gain, int n, double floor, double scale);

    // In place: exp (scale x v), so 1.0 exactly at 0.
    void (*scaledExp) (double* v, int n, double scale);

    // The WEIGHT band-pass over both channels: four sections with b1 = 0 and
    // b2 = -b0, coefficients { b0[4], a1[4], a2[4] } shared by the channels,
    // state[4 m ..] = { s1 left, s1 right, s2 left, s2 right } of section m
    // (read, then left as after the n frames).
    void (*weightBand) (const double* inL, const double* inR, double* outL, double* outR, int n,
                        const double* coefficients, double* state);

    // K-weighting of n frames by two sections { b0, b1, b2, a1, a2 } (pre,
    // then rlb), state = { pre s1 left, right, pre s2 left, right, then the
    // same for rlb }; returns energy plus the sum of the squares of both
    // channels' weighted samples. Each sample is read under the input rule
    // (FiniteSamples.h) and stored, as measured, to playedL and playedR.
    double (*kWeightedEnergy) (const float* inL, const float* inR, int n, const double* pre, const double* rlb,
                               double* state, double energy, double* playedL, double* playedR);

    // The limiter's instant attack and one-pole release in dB: from smoothed,
    // s = min (s keep + target[i] release, target[i]) into smoothed[i]; returns the last s.
    double (*releaseInDb) (const double* target, double* smoothed, int n, double start, double keep, double release);
};

// The kernels of one path; a path the CPU lacks must not be used.
const DspKernels& dspKernels (DspPath path) noexcept;

// Whether this CPU (and its operating system) runs the path.
bool dspPathSupported (DspPath path) noexcept;

// The path prepare() picks: the forced one if set (and supported), else the
// widest the CPU runs.
DspPath selectedDspPath() noexcept;

// Makes every later prepare() use path (tests run each path in turn);
// clearDspPathForcing() returns to the widest path.
void forceDspPath (DspPath path) noexcept;
void clearDspPathForcing() noexcept;
