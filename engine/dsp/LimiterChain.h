#pragma once

#include "dsp/Biquad.h"
#include "dsp/DspKernels.h"
#include "dsp/SlidingMinimum.h"
#include "dsp/TruePeakDetector.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// The stereo signal path: smoothed input gain, WEIGHT harmonics, four-times
// true-peak detection, a look-ahead gain computer that keeps the output's true
// peak under CEILING, release smoothing in dB, and the delay lines that line
// the audio up with its gain. The audio leaves getLatencySamples() late: the
// look-ahead plus the true-peak interpolator's centre delay.
//
// No locks, no atomics: every call, and every read of the look-ahead, the
// latency and the block's smallest gain, must come from the one thread that
// owns the chain.
class LimiterChain
{
public:
    LimiterChain();

    // Sets up everything that depends on the sample rate, then reset().
    // Keeps the parameter values. Picks the kernels (selectedDspPath()).
    void prepare (double newSampleRate);

    // Real units, as the parameters have them: gain in dB, ceiling in dBTP,
    // weight and release 0..100.
    // An unchanged value has no effect, so this may be called before every block.
    void setParameters (float gainDb, float ceilingDbtp, float weight, float release);

    // Clears the signal state; the input gain jumps to its target.
    void reset();

    // Processes both channels in place. The DELTA signal (gained input minus
    // output) is written only when both delta pointers are given; gainOut, when
    // given, receives the linear gain applied to each output sample. Input:
    // any float, under the input rule of FiniteSamples.h (a sample that is not
    // playable counts as 0). With GAIN and CEILING in their parameters' ranges,
    // the output is then finite and its true peak never above CEILING.
    void process (float* left, float* right, int numSamples,
                  float* deltaLeft = nullptr, float* deltaRight = nullptr, float* gainOut = nullptr);

    // The look-ahead in samples, lround(sample rate x 0.0015), as last prepared.
    int getLookahead() const noexcept { return lookahead; }

    // The instruction set the chain runs on, as last prepared.
    DspPath getDspPath() const noexcept { return kernels->path; }

    // How late the audio leaves the chain: the look-ahead plus the centre
    // delay of the true-peak interpolator.
    int32_t getLatencySamples() const noexcept { return lookahead + TruePeakDetector::centreDelay; }

    // The smallest gain applied during the last process() call (1.0 when it
    // had no samples).
    double getBlockMinGain() const noexcept { return blockMinGain; }

    // WEIGHT filter bank: the 80-400 Hz band-pass and the 10 Hz high-pass for
    // a sample rate (states cleared), the states alone cleared, and one sample
    // of channel 0 or 1 with its harmonics added (the band runs whatever the amount).
    void designWeightBandPass (double forSampleRate);
    void resetWeightFilters();
    double processWeight (int channel, double x, double amount);

    // Samples after which the running average is rebuilt from its ring.
    static constexpr int32_t averageRebuildInterval = 65536;

private:
    // Release coefficient for the current multiplier and sample rate.
    void updateReleaseCoefficient();

    void runWeightBand (const double* inL, const double* inR, double* outL, double* outR, int n);
    void runWeightHighPass (const double* inL, const double* inR, const double* hL, const double* hR,
                            double* outL, double* outR, int n);

    const DspKernels* kernels;
    double sampleRate = 44100.0;
    int32_t lookahead = 66;
    double targetGain = 1.0;
    double currentGain = 1.0;
    double gainStep = 0.0;
    int32_t gainRampRemaining = 0;
    double ceilingGain = 1.0;
    double weightAmount = 0.0;
    double releaseMultiplier = 1.0;
    double releaseCoefficient = 0.0;
    std::array<std::array<Biquad, 4>, 2> weightBandPass {};
    std::array<Biquad, 2> weightHighPass {};
    TruePeakDetector truePeak;
    SlidingMinimum lookaheadMinimum;
    SlidingMinimum holdMinimum;
    std::vector<double> averageRing;
    int32_t averageIndex = 0;
    double averageSum = 0.0;
    int32_t averageCount = 0;
    double smoothedGainDb = 0.0;
    double blockMinGain = 1.0;
    std::array<std::vector<double>, 2> processedDelay;
    std::array<std::vector<double>, 2> inputDelay;
    int32_t delayWriteIndex = 0;
};
