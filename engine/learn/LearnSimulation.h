#pragma once

#include "LearnTypes.h"

#include <atomic>

// Judging one candidate gain: the captured song runs offline through a private
// limiter chain at that gain and is measured the way the target is defined.

// A 10 ms block of the raw capture is active when its peak on either channel
// reaches -40 dBFS; only output samples of active blocks count for the
// gain-reduction statistic.
inline constexpr double activityBlockSeconds = 0.01;
inline constexpr float activityThreshold = 0.01f;

// Samples per call of the limiter chain.
inline constexpr int simulationChunkSize = 4096;

// The gain-reduction histogram: 0.01 dB bins from 0 to 60 dB.
inline constexpr double grHistogramBinDb = 0.01;
inline constexpr int grHistogramBins = 6001;

struct LearnMeasurement
{
    double integratedLufs = -100.0; // of the output, -100 when the meter has none
    double gainReductionDb = 0.0;   // 90th percentile over active samples, 0 when none counted
    bool valid = false;             // some output sample fell in an active block
};

// Runs the capture (count samples per channel, followed by the chain's latency
// in silence so that every captured sample leaves the chain) through a fresh
// LimiterChain at gainDb with the settings' CEILING, WEIGHT and RELEASE, and
// measures the output from the first sample that carries captured audio.
// The cancel flag is polled once per chunk; a cancelled run reports -100 LUFS,
// 0 dB, not valid. So does a run that cannot get its working memory.
LearnMeasurement simulateChainAtGain (const float* left, const float* right, int count, double sampleRate,
                                      float gainDb, const LearnSettings& settings,
                                      const std::atomic<bool>* cancelFlag = nullptr);

// Simulates the candidate's gain and fills in its measurement and its signed
// distance from the target (also for a cancelled or invalid run).
void evaluateCandidate (LearnCandidate& candidate, const LearnInputs& inputs);
