/*
 * Judges a candidate gain offline by running the capture through a private LimiterChain and
 * LoudnessMeter, then reading loudness and gain reduction from the output. makeActivityMask scans
 * the raw capture once into a per-block mask that every simulation reads. planLearnSegments cuts
 * each candidate's run into segments, and simulateSegment fills one tally per segment; it can also
 * write per-gating-block loudness into an array that all segments of a candidate share.
 * mergeSegments then folds the tallies into the first one and derives the 90th percentile and the
 * loudness. simulateChainAtGain runs a whole capture as a single segment, and evaluateCandidate
 * stores its result with the distance from the target.
 */
#include "learn/LearnSimulation.h"

#include "learn/GainReductionBins.h"
#include "dsp/LimiterChain.h"
#include "dsp/LoudnessMeter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

namespace
{
// The share of active samples whose gain reduction lies at or below the reported bin.
constexpr double percentile = 0.9;
// Reported wherever there is no loudness to read; it matches LearnMeasurement's default.
constexpr double noLoudness = -100.0;

// The loudness meter's gating, as it applies it to its own blocks.
constexpr double loudnessOffset = LoudnessMeter::loudnessOffset;
constexpr double absoluteGate = LoudnessMeter::absoluteGateLufs;
constexpr double relativeGate = LoudnessMeter::integratedRelativeGateLu;

// A null flag means the run is never cancelled.
bool isCancelled (const std::atomic<bool>* cancelFlag) noexcept
{
    return cancelFlag != nullptr && cancelFlag->load (std::memory_order_relaxed);
}

bool isUsableRate (double sampleRate) noexcept
{
    return sampleRate > 0.0 && std::isfinite (sampleRate);
}

// Clamped to at least 1 so that the divisions and loop steps that use it stay nonzero. For
// example, 44100 Hz gives 441 samples.
int activityBlockLength (double sampleRate)
{
    return std::max (1, (int) (sampleRate * activityBlockSeconds));
}

// The loudness meter's 10 ms block at a sample rate.
std::int64_t meterBlockLength (double sampleRate)
{
    // Returns 1 for an unusable rate so that callers can still divide by it.
    return isUsableRate (sampleRate) ? LoudnessMeter::blockLengthFor (sampleRate) : 1;
}

std::int64_t secondsToSamples (double seconds, double sampleRate)
{
    // Truncates toward zero, and gives 0 samples for an unusable rate.
    return isUsableRate (sampleRate) ? (std::int64_t) (seconds * sampleRate) : 0;
}

double loudnessOf (double meanPower)
{
    // The inverse of powerOf. gatedLoudness only passes it positive mean powers.
    return 10.0 * std::log10 (meanPower) + loudnessOffset;
}

double powerOf (double lufs)
{
    return std::pow (10.0, (lufs - loudnessOffset) / 10.0);
}

} // namespace

std::vector<std::uint8_t> makeActivityMask (const CaptureView& samples, int count, double sampleRate,
                                            const std::atomic<bool>* cancelFlag)
{
    // About a chunk of the simulation's worth of samples between two looks at the flag.
    constexpr std::int64_t blocksPerPoll = 64;

    count = std::max (count, 0);
    const int blockLength = activityBlockLength (sampleRate);
    // Has one entry per started block plus a spare, and every entry starts at 0. Entries the scan
    // does not reach stay inactive.
    std::vector<std::uint8_t> mask ((std::size_t) (count / blockLength) + 2, 0);
    for (std::int64_t j = 0; j * blockLength < count; ++j)
    {
        // The check also runs at j = 0, so a flag already set before the scan yields an
        // all-inactive mask.
        if (j % blocksPerPoll == 0 && isCancelled (cancelFlag))
            break;
        const std::int64_t start = j * blockLength;
        const std::int64_t end = std::min<std::int64_t> (start + blockLength, count);
        mask[(std::size_t) j] = samples.peak (start, end) >= activityThreshold ? 1 : 0;
    }
    return mask;
}

std::size_t gatingBlockCount (int count, double sampleRate)
{
    const std::int64_t block = meterBlockLength (sampleRate);
    // The end of the first gating block. Each later block ends one gating hop after the one before
    // it.
    const std::int64_t first = LoudnessMeter::momentaryBlocks * block;
    if (count < first)
        return 0;
    // For example, a 1 s capture at 48 kHz with 480-sample meter blocks gives (48000 - 19200) /
    // 4800 + 1 = 7 blocks, ending at 0.4 s through 1.0 s.
    return (std::size_t) ((count - first) / (LoudnessMeter::gatingInterval * block) + 1);
}

std::vector<LearnSegment> planLearnSegments (int count, double sampleRate, std::size_t candidates, int pieces)
{
    std::vector<LearnSegment> plan;
    plan.reserve (candidates + (std::size_t) std::max (pieces, 0));

    const std::int64_t n = std::max (count, 0);
    const std::int64_t shortest = std::max<std::int64_t> (1, secondsToSamples (minSegmentSeconds, sampleRate));
    // Splits only when at least two shortest-length segments fit in one capture.
    const bool split = pieces > 1 && isUsableRate (sampleRate) && n >= 2 * shortest;
    const std::int64_t total = n * (std::int64_t) candidates;
    // The ceiling of the joined length over pieces, but never below the shortest segment.
    const std::int64_t length = split ? std::max (shortest, (total + pieces - 1) / pieces) : 0;

    for (std::size_t c = 0; c < candidates; ++c)
    {
        std::int64_t start = 0;
        if (split)
        {
            // Cuts at multiples of the length in the candidates' joined
            // outputs, leaving out any that would make a short segment.
            const std::int64_t base = (std::int64_t) c * n;
            // For example, at 44100 Hz with n = 441000, 2 candidates and 3 pieces, length is
            // 294000 and shortest is 220500. Candidate 0's cut would leave 147000 samples after
            // it, and candidate 1's first cut falls at local 147000, so both are skipped and each
            // candidate stays whole.
            for (std::int64_t cut = (base / length + 1) * length; cut < base + n; cut += length)
            {
                const std::int64_t local = cut - base;
                if (local - start >= shortest && n - local >= shortest)
                {
                    plan.push_back ({ c, start, local });
                    start = local;
                }
            }
        }
        // The last segment runs from the last accepted cut, or from 0 when there was none, to the
        // end of the capture.
        plan.push_back ({ c, start, n });
    }
    return plan;
}

void simulateSegment (const LearnInputs& inputs, float gainDb, const std::uint8_t* activityMask,
                      const LearnSegment& segment, LearnSegmentTally& tally, double* gatingLufs)
{
    // Reset first, so that a cancel or a failed allocation leaves a tally that is not finished.
    tally.finished = false;
    tally.activeSamples = 0;
    tally.meterLufs = noLoudness;
    try
    {
        const std::int64_t count = std::max (inputs.count, 0);
        const double sampleRate = inputs.sampleRate;
        const LearnSettings& settings = inputs.settings;

        // The chain and the meter are large; they live on the heap rather than on
        // a worker thread's stack.
        auto chain = std::make_unique<LimiterChain>();
        chain->prepare (sampleRate);
        chain->setParameters (gainDb, settings.ceiling, settings.weight, settings.release);
        chain->reset(); // starts cleared, with the input gain already at gainDb
        const std::int64_t latency = chain->getLatencySamples();

        auto meter = std::make_unique<LoudnessMeter>();
        meter->prepare (sampleRate);

        // Where the meter and the chain start: on the meter's block grid, early
        // enough that the first gating block after `begin` lies wholly in
        // settled output. The first segment starts at 0, exactly like a run of
        // the whole song.
        const std::int64_t meterBlock = meterBlockLength (sampleRate);
        const std::int64_t firstGateEnd = LoudnessMeter::momentaryBlocks * meterBlock;
        const std::int64_t gateHop = LoudnessMeter::gatingInterval * meterBlock;
        std::int64_t meterStart = 0, chainStart = 0;
        if (segment.begin > 0)
        {
            const std::int64_t lead = firstGateEnd + secondsToSamples (segmentMeterWarmUpSeconds, sampleRate);
            // Rounded down onto the meter's block grid, so that its blocks line up with those of a
            // whole-song run that starts at 0.
            meterStart = std::max<std::int64_t> (0, segment.begin - lead) / meterBlock * meterBlock;
            // The chain gets extra lead time before the meter, clamped so it never starts before
            // the capture.
            chainStart = std::max<std::int64_t> (0, meterStart - secondsToSamples (segmentChainWarmUpSeconds, sampleRate));
        }

        // The first gating block that ends after `begin`.
        std::int64_t gate = segment.begin < firstGateEnd ? 0 : (segment.begin - firstGateEnd) / gateHop + 1;
        // The end position of the gating block whose index is gate.
        std::int64_t gateEnd = firstGateEnd + gate * gateHop;

        const int activityLength = activityBlockLength (sampleRate);
        const GainReductionBins& bins = GainReductionBins::get();
        // Passed to binOf as a hint and carried from sample to sample, across chunk boundaries as
        // well.
        int recentBin = 0;

        std::vector<float> chunkLeft ((std::size_t) simulationChunkSize);
        std::vector<float> chunkRight ((std::size_t) simulationChunkSize);
        std::vector<float> gain ((std::size_t) simulationChunkSize);
        // Sized afresh for each run, so it holds only this segment's counts.
        tally.histogram.assign ((std::size_t) grHistogramBins, 0);
        std::uint64_t* histogram = tally.histogram.data();
        std::int64_t activeSamples = 0;

        // The capture from chainStart, followed by silence after its end, until
        // the output of position `end - 1` has left the chain.
        const std::int64_t inputEnd = segment.end + latency;
        // Runs until end + latency, so the output of position end - 1 has left the chain.
        for (std::int64_t pos = chainStart; pos < inputEnd; pos += simulationChunkSize)
        {
            if (isCancelled (inputs.cancelFlag))
                return;

            const int n = (int) std::min<std::int64_t> (inputEnd - pos, simulationChunkSize);
            // The number of chunk samples that lie inside the capture, clamped to 0..n. The rest
            // are filled with silence.
            const int captured = (int) std::clamp<std::int64_t> (count - pos, 0, n);
            if (captured > 0)
                inputs.samples.copy (pos, captured, chunkLeft.data(), chunkRight.data());
            std::fill (chunkLeft.begin() + captured, chunkLeft.begin() + n, 0.0f);
            std::fill (chunkRight.begin() + captured, chunkRight.begin() + n, 0.0f);

            chain->process (chunkLeft.data(), chunkRight.data(), n, nullptr, nullptr, gain.data());

            // Chunk sample i carries the output of captured position outPos + i;
            // output before position 0 is the chain's own delay.
            const std::int64_t outPos = pos - latency;
            // Output beyond the segment's end is neither metered nor counted; the next segment
            // measures it.
            const std::int64_t outEnd = std::min (outPos + n, segment.end);

            // Output before meterStart, which is only chain warm-up, is dropped. Since meterStart
            // is at least 0, so is the delay output at negative positions.
            for (std::int64_t p = std::max (outPos, meterStart); p < outEnd;)
            {
                std::int64_t spanEnd = outEnd;
                // Splits the span at the gate end so the meter can be read exactly when that block
                // completes.
                if (gatingLufs != nullptr && gateEnd <= segment.end && gateEnd < spanEnd)
                    spanEnd = gateEnd; // stop where a gating block ends, to read its loudness
                const float* channels[2] = { chunkLeft.data() + (p - outPos), chunkRight.data() + (p - outPos) };
                meter->process (channels, (int) (spanEnd - p));
                p = spanEnd;
                // Indexed by global block number, so consecutive segments write disjoint entries:
                // each writes the blocks that end in its (begin, end].
                if (gatingLufs != nullptr && p == gateEnd && gateEnd <= segment.end)
                {
                    const double m = (double) meter->readouts().momentaryLufs;
                    // A non-finite readout is stored as NaN, which fails gatedLoudness's absolute
                    // gate and so drops the block.
                    gatingLufs[gate] = std::isfinite (m) ? m : std::numeric_limits<double>::quiet_NaN();
                    ++gate;
                    gateEnd += gateHop;
                }
            }

            // The gain reduction of the active output samples, block by block.
            for (std::int64_t q = std::max (outPos, segment.begin); q < outEnd;)
            {
                // Steps from one activity-block boundary to the next, so one mask lookup covers a
                // whole run of samples. Counting starts at segment.begin, so warm-up output is
                // never counted.
                const std::int64_t block = q / activityLength;
                const std::int64_t blockEnd = std::min ((block + 1) * activityLength, outEnd);
                if (activityMask[(std::size_t) block] != 0)
                {
                    // k indexes the chunk's gain array; it is the output position minus outPos.
                    for (std::int64_t k = q - outPos; k < blockEnd - outPos; ++k)
                    {
                        recentBin = bins.binOf (gain[(std::size_t) k], recentBin);
                        ++histogram[recentBin];
                    }
                    activeSamples += blockEnd - q;
                }
                q = blockEnd;
            }
        }

        // The meter's whole-run readout. mergeSegments uses it only when the segment is the whole
        // song, since a later segment's meter started mid-capture.
        const double integrated = (double) meter->readouts().integratedLufs;
        tally.meterLufs = std::isfinite (integrated) ? integrated : noLoudness;
        tally.activeSamples = activeSamples;
        tally.finished = true;
    }
    catch (const std::bad_alloc&)
    {
        // Judged like a cancelled run rather than ending the host: the search
        // then sees a candidate far from any target.
        tally.finished = false;
    }
}

double gatedLoudness (const std::vector<double>& momentaryLufs)
{
    std::uint64_t n = 0;
    double power = 0.0;
    for (const double l : momentaryLufs)
        if (l > absoluteGate) // not a number: no block
        {
            ++n;
            power += powerOf (l);
        }
    if (n == 0)
        return noLoudness;

    // The relative gate is set from the mean power of the blocks that passed the absolute gate,
    // not from the mean of their LUFS values.
    const double gate = loudnessOf (power / (double) n) + relativeGate;
    std::uint64_t kept = 0;
    double keptPower = 0.0;
    for (const double l : momentaryLufs)
        if (l > absoluteGate && LoudnessMeter::binFloorLufs (l) > gate)
        {
            ++kept;
            keptPower += powerOf (l);
        }
    // The meter reads out 32-bit floats.
    return kept == 0 ? noLoudness : (double) (float) loudnessOf (keptPower / (double) kept);
}

// Adds every tally's counts into tallies[0], so the first tally's histogram is changed in place.
// Nothing is merged unless all segments finished.
LearnMeasurement mergeSegments (LearnSegmentTally* tallies, std::size_t segments, const std::vector<double>& gatingLufs)
{
    if (segments == 0)
        return {};
    for (std::size_t s = 0; s < segments; ++s)
        if (! tallies[s].finished)
            return {};

    auto& histogram = tallies[0].histogram;
    std::int64_t activeSamples = tallies[0].activeSamples;
    for (std::size_t s = 1; s < segments; ++s)
    {
        for (std::size_t k = 0; k < histogram.size(); ++k)
            histogram[k] += tallies[s].histogram[k];
        activeSamples += tallies[s].activeSamples;
    }

    LearnMeasurement result;
    // A lone segment reports the meter's own integrated readout. Several segments are gated from
    // the shared block loudness values.
    result.integratedLufs = segments == 1 ? tallies[0].meterLufs : gatedLoudness (gatingLufs);

    if (activeSamples > 0)
    {
        // For example, 1000 active samples give need = 900. If the running sum first reaches 900
        // at bin 250, the result is 2.5 dB.
        const auto need = (std::int64_t) std::ceil (percentile * (double) activeSamples);
        std::int64_t sum = 0;
        for (int k = 0; k < grHistogramBins; ++k)
        {
            sum += (std::int64_t) histogram[(std::size_t) k];
            if (sum >= need)
            {
                result.gainReductionDb = k * grHistogramBinDb;
                break;
            }
        }
    }

    // With no active samples, the result is invalid and keeps 0 dB gain reduction.
    result.valid = activeSamples > 0;
    return result;
}

LearnMeasurement simulateChainAtGain (const LearnInputs& inputs, float gainDb)
{
    try
    {
        // Holds a mask made here alive until simulateSegment has returned.
        std::vector<std::uint8_t> ownMask;
        const std::uint8_t* mask = inputs.activityMask;
        if (mask == nullptr)
        {
            ownMask = makeActivityMask (inputs.samples, inputs.count, inputs.sampleRate, inputs.cancelFlag);
            mask = ownMask.data();
        }
        LearnSegment whole;
        whole.end = std::max (inputs.count, 0);
        LearnSegmentTally tally;
        simulateSegment (inputs, gainDb, mask, whole, tally, nullptr);
        // The empty gating vector is never read, because a single segment uses the meter's own
        // readout.
        return mergeSegments (&tally, 1, {});
    }
    catch (const std::bad_alloc&)
    {
        // Catches allocation failures, including one while building the mask, and returns the
        // default invalid measurement.
        return {};
    }
}

LearnMeasurement simulateChainAtGain (const float* left, const float* right, int count, double sampleRate,
                                      float gainDb, const LearnSettings& settings,
                                      const std::atomic<bool>* cancelFlag)
{
    LearnInputs inputs;
    // No mask is set here, so the other overload scans the capture itself.
    inputs.samples = CaptureView (left, right);
    inputs.count = std::max (count, 0);
    inputs.sampleRate = sampleRate;
    inputs.settings = settings;
    inputs.cancelFlag = cancelFlag;
    return simulateChainAtGain (inputs, gainDb);
}

void setCandidateMeasurement (LearnCandidate& candidate, const LearnMeasurement& m, const LearnInputs& inputs)
{
    candidate.integratedLufs = m.integratedLufs;
    candidate.gainReductionDb = m.gainReductionDb;
    candidate.valid = m.valid;
    // In MASTER mode this is the LUFS distance, otherwise the gain-reduction distance. It is
    // filled in even for invalid runs, where loudness is -100.
    candidate.difference = (inputs.settings.master ? m.integratedLufs : m.gainReductionDb) - inputs.target;
}

void evaluateCandidate (LearnCandidate& candidate, const LearnInputs& inputs)
{
    const auto m = simulateChainAtGain (inputs, (float) candidate.gainDb);
    setCandidateMeasurement (candidate, m, inputs);
}
