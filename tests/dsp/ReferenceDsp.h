#pragma once

// Slow, literal versions of the per-sample loops: every step in its written
// order, plain modulo rings, no blocking. The library's restructured loops are
// held to these within 1e-6 relative.

#include "dsp/Biquad.h"

#include <array>
#include <cstdint>
#include <vector>

namespace ref
{
struct TruePeak
{
    TruePeak();
    double process (double left, double right);

    std::array<double, 81> taps {};
    double history[2][21] {};
    int writeIndex = 0;
};

struct SlidingMin
{
    void prepare (int windowLength);
    void reset();
    double push (double x);

    std::vector<int64_t> indices;
    std::vector<double> values;
    int window = 1;
    int head = 0;
    int size = 0;
    int64_t counter = 0;
};

struct Limiter
{
    void prepare (double sampleRate);
    void setParameters (float gainDb, float ceilingDbtp, float weight, float release);
    void reset();
    void process (float* left, float* right, int n, float* deltaLeft, float* deltaRight, float* gainOut);
    double weightSample (int channel, double x);

    double sampleRate = 44100.0;
    int lookahead = 66;
    double targetGain = 1.0, currentGain = 1.0, gainStep = 0.0;
    int gainRampRemaining = 0;
    double ceilingGain = 1.0, weightAmount = 0.0, releaseMultiplier = 1.0, releaseCoefficient = 0.0;
    Biquad band[2][4];
    Biquad highPass[2];
    TruePeak truePeak;
    SlidingMin lookaheadMin, holdMin;
    std::vector<double> averageRing;
    int averageIndex = 0;
    double averageSum = 0.0;
    int averageCount = 0;
    double smoothedGainDb = 0.0;
    double blockMinGain = 1.0;
    std::vector<double> processedDelay[2], inputDelay[2];
    int delayWriteIndex = 0;
};

// Momentary loudness (LUFS) of the last 40 blocks of blockLength samples of a
// stereo signal, K-weighted from rest by two literal sections with the given
// coefficients { b0, b1, b2, a1, a2 }.
double momentaryLoudness (const std::vector<float>& left, const std::vector<float>& right, int blockLength,
                          const std::array<double, 5>& pre, const std::array<double, 5>& rlb);

// The meter's BS.1770 true peak of one channel, one sample at a time.
struct MeterTruePeak
{
    double process (double x);
    double history[12] {};
    int pos = 0;
};
} // namespace ref
