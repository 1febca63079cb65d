#pragma once

#include "learn/LearnEnvironment.h"
#include "learn/LearnTypes.h"
#include "parameters/ParameterTable.h"

#include <atomic>
#include <vector>

// The LEARN gain search: the GAIN on the grid of its step, anywhere in its
// range, at which the simulated output comes closest to the target, found by
// testing the two ends, narrowing a bracket with several evenly spaced
// candidates at a time, and finally trying every grid step inside the bracket
// and the one beyond each of its ends.

// The search covers the GAIN parameter's whole range.
inline constexpr double learnMinGainDb = marvesta::parameter::gain.minimum;
inline constexpr double learnMaxGainDb = marvesta::parameter::gain.maximum;

// How far an end may miss the target before the target counts as out of range.
inline constexpr double rangeToleranceDb = 0.1;

// Narrowing passes run while the bracket is wider than this.
inline constexpr double bracketStopWidthDb = 0.8;

// At most this many candidates per narrowing pass (one fewer than the hardware threads).
inline constexpr int maxSearchThreads = 7;

// Step of the final grid: the GAIN parameter's own step, so that a learned
// value needs no further rounding.
inline constexpr double gridStepDb = marvesta::parameter::gain.step;

// Widens the grid's bounds against rounding.
inline constexpr double gridEpsilonDb = 1e-9;

// A stage's simulations are cut into about this many segments per hardware
// thread, so that a worker slowed by the rest of the machine holds up little.
inline constexpr int segmentsPerWorker = 2;

// Evaluates every candidate and returns when all are filled in. The
// candidates' simulations are split into segments (see LearnSimulation.h)
// that one worker thread per hardware thread takes in turn, so that a stage
// of two candidates keeps as many cores busy as one of seven. When a worker
// cannot be started, the calling thread works too, so the result never
// depends on thread creation; nor does it depend on the number of workers
// beyond the tolerance of the segments' merge.
void evaluateCandidatesInParallel (const LearnInputs& inputs, std::vector<LearnCandidate>& candidates,
                                   const LearnEnvironment& environment = {});

// The whole search over a finished capture. The result's captureFull is false
// (the caller knows better) and its master flag is the settings' mode. The
// cancel flag (null: never cancelled) ends the search after the pass it stops;
// the result is then idle.
LearnResult solveLearnGain (const float* left, const float* right, int count, double sampleRate,
                            const LearnSettings& settings, const std::atomic<bool>* cancelFlag = nullptr,
                            const LearnEnvironment& environment = {});

// The same search over a capture read where it lies.
LearnResult solveLearnGain (const CaptureView& samples, int count, double sampleRate, const LearnSettings& settings,
                            const std::atomic<bool>* cancelFlag = nullptr, const LearnEnvironment& environment = {});
