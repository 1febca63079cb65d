#pragma once

#include "learn/LearnTypes.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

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

// The same on the inputs of a search (their mask when they have one).
LearnMeasurement simulateChainAtGain (const LearnInputs& inputs, float gainDb);

// Simulates the candidate's gain and fills in its measurement and its signed
// distance from the target (also for a cancelled or invalid run).
void evaluateCandidate (LearnCandidate& candidate, const LearnInputs& inputs);

// Fills in a candidate from its measurement, as evaluateCandidate does.
void setCandidateMeasurement (LearnCandidate& candidate, const LearnMeasurement& m, const LearnInputs& inputs);

// ---------------------------------------------------------------------------
// One simulation in segments. So that a stage of few candidates still keeps
// every core busy, a candidate's output can be measured in consecutive
// segments on different threads. A segment starts its chain, and then its
// meter, early on the capture before it, so that their state has settled by
// the time its own output begins; what the segments counted is then merged.
// The gain-reduction counts simply add up. The integrated loudness is gated
// here from the momentary loudness of the meter's gating blocks (400 ms,
// every 100 ms), each taken from the segment in which the block ends.

// The chain runs alone this long before the meter starts.
inline constexpr double segmentChainWarmUpSeconds = 0.2;
// The meter runs this long before the segment beyond the 400 ms of its first
// gating block.
inline constexpr double segmentMeterWarmUpSeconds = 0.3;
// No capture is split into segments shorter than this.
inline constexpr double minSegmentSeconds = 5.0;

// The stretch of one candidate's output that a segment measures: the output
// samples of captured positions begin to end (excluded).
struct LearnSegment
{
    std::size_t candidate = 0;
    std::int64_t begin = 0;
    std::int64_t end = 0;
};

// What a segment counted.
struct LearnSegmentTally
{
    std::vector<std::uint64_t> histogram; // grHistogramBins counters, once the segment runs
    std::int64_t activeSamples = 0;
    double meterLufs = -100.0; // the meter's integrated readout: the loudness of a segment that is the whole song
    bool finished = false;     // ran to its end: not cancelled, not short of memory
};

// Splits the simulations of `candidates` candidates over a count-sample capture
// into segments about 1 / pieces of their total length each, in candidate
// order, each candidate's segments covering 0..count in order. No segment is
// shorter than minSegmentSeconds, so a short capture stays whole; pieces <= 1
// splits nothing.
std::vector<LearnSegment> planLearnSegments (int count, double sampleRate, std::size_t candidates, int pieces);

// One byte per 10 ms block of the raw capture, 1 when active; the same for
// every gain: raising the gain never turns a quiet passage active. A long
// capture takes a while to scan, so the cancel flag is polled on the way; a
// cancelled scan leaves the rest of the mask inactive.
std::vector<std::uint8_t> makeActivityMask (const CaptureView& samples, int count, double sampleRate,
                                            const std::atomic<bool>* cancelFlag = nullptr);

// The meter's gating blocks over a count-sample capture: the first ends at
// 400 ms, the next every 100 ms after it, up to the last captured sample.
std::size_t gatingBlockCount (int count, double sampleRate);

// Simulates one segment at gainDb. When gatingLufs is given it receives the
// momentary loudness (LUFS, not a number when there is none) of every gating
// block that ends in the segment's (begin, end], at the block's index.
void simulateSegment (const LearnInputs& inputs, float gainDb, const std::uint8_t* activityMask,
                      const LearnSegment& segment, LearnSegmentTally& tally, double* gatingLufs);

// The measurement of one candidate from the tallies of all its segments (in
// order; they are merged into the first). One segment is the whole song and
// reports the meter's own integrated loudness; several report the gating of
// gatingLufs. A segment that did not finish makes the run a cancelled one.
LearnMeasurement mergeSegments (LearnSegmentTally* tallies, std::size_t segments, const std::vector<double>& gatingLufs);

// Integrated loudness of gating blocks given by their momentary loudness, gated
// as the loudness meter gates its own (absolute gate, then the relative gate
// by the lower edge of each block's 0.01 LU bin); -100 when none passes.
double gatedLoudness (const std::vector<double>& momentaryLufs);
