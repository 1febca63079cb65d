#include "dsp/LoudnessMeter.h"

#include "dsp/Denormals.h"

#include <algorithm>
#include <cmath>
#include <limits>

static_assert (std::atomic<float>::is_always_lock_free, "the readouts are read without locks");

namespace
{
constexpr float minusInfinity = -std::numeric_limits<float>::infinity();
constexpr double loudnessOffset = LoudnessMeter::loudnessOffset;
constexpr double absoluteGate = LoudnessMeter::absoluteGateLufs;
constexpr double integratedRelativeGate = LoudnessMeter::integratedRelativeGateLu;
constexpr double rangeRelativeGate = LoudnessMeter::rangeRelativeGateLu;
constexpr double binWidth = LoudnessMeter::binWidthLu;

inline void store (std::atomic<float>& readout, float value) noexcept
{
    readout.store (value, std::memory_order_relaxed);
}

inline float load (const std::atomic<float>& readout) noexcept
{
    return readout.load (std::memory_order_relaxed);
}

inline double loudnessOf (double meanPower)
{
    return 10.0 * std::log10 (meanPower) + loudnessOffset;
}

inline size_t binOf (double lufs)
{
    return (size_t) LoudnessMeter::binOf (lufs);
}
} // namespace

int32_t LoudnessMeter::blockLengthFor (double sampleRate) noexcept
{
    return std::max<int32_t> (1, (int32_t) std::lround (sampleRate * 0.01));
}

int LoudnessMeter::binOf (double lufs) noexcept
{
    constexpr double binsPerLu = 1.0 / binWidthLu;   // exactly 100
    const double position = (lufs - absoluteGateLufs) * binsPerLu;
    if (! (position < (double) (numBins - 1)))
        return numBins - 1;
    return position > 0.0 ? (int) position : 0;
}

double meanOfLastBlocks (const std::vector<double>& ring, int ringPos, int count, int blockLength)
{
    if (blockLength < 1)
        return 0.0;
    const int size = (int) ring.size();
    double sum = 0.0;
    int slot = ringPos;
    for (int i = 0; i < count; ++i)
    {
        slot = (slot == 0) ? size - 1 : slot - 1;
        sum += ring[(size_t) slot];
    }
    return sum / ((double) count * blockLength);
}

LoudnessMeter::LoudnessMeter()
    : momentaryLufs (minusInfinity),
      shortTermLufs (minusInfinity),
      integratedLufs (minusInfinity),
      loudnessRange (minusInfinity),
      maxMomentaryLufs (minusInfinity),
      maxShortTermLufs (minusInfinity),
      maxTruePeakDbtp (minusInfinity)
{
    prepare (48000.0);
}

LoudnessMeter::Readouts LoudnessMeter::readouts() const noexcept
{
    return { load (momentaryLufs),    load (shortTermLufs),    load (integratedLufs), load (loudnessRange),
             load (maxMomentaryLufs), load (maxShortTermLufs), load (maxTruePeakDbtp) };
}

void LoudnessMeter::prepare (double newSampleRate)
{
    kernels = &dspKernels (selectedDspPath());
    numChannels = 2;
    sampleRate = (newSampleRate > 0.0 && std::isfinite (newSampleRate)) ? newSampleRate : 0.0;

    {
        // Stage 1: high shelf of about +4 dB above 1.68 kHz (the head's effect).
        const double K = std::tan (5284.078578647628 / sampleRate);
        const double Vh = std::pow (10.0, 0.19999219269866736);
        const double Vb = std::pow (Vh, 0.4996667741545416);
        const double Q = 0.7071752369554196;
        const double a0 = 1.0 + K / Q + K * K;
        preFilter = { (Vh + Vb * K / Q + K * K) / a0,
                      2.0 * (K * K - Vh) / a0,
                      (Vh - Vb * K / Q + K * K) / a0,
                      2.0 * (K * K - 1.0) / a0,
                      (1.0 - K / Q + K * K) / a0 };
    }
    {
        // Stage 2: high-pass at about 38 Hz.
        const double K = std::tan (119.8061151453059 / sampleRate);
        const double Q = 0.5003270373238773;
        const double d = 1.0 + K / Q + K * K;
        rlbFilter = { 1.0, -2.0, 1.0, 2.0 * (K * K - 1.0) / d, (1.0 - K / Q + K * K) / d };
    }

    // K-weighting needs a rate well above its shelf; at a rate too low for it
    // (or none) the meter measures the plain signal rather than reading NaN.
    auto isUsable = [] (const std::array<double, 5>& f)
    {
        for (const double v : f)
            if (! std::isfinite (v))
                return false;
        return std::abs (f[4]) < 1.0 && std::abs (f[3]) < 1.0 + f[4];
    };
    if (! (sampleRate > 0.0) || ! isUsable (preFilter) || ! isUsable (rlbFilter))
    {
        preFilter = { 1.0, 0.0, 0.0, 0.0, 0.0 };
        rlbFilter = { 1.0, 0.0, 0.0, 0.0, 0.0 };
    }

    blockLength = blockLengthFor (sampleRate);
    blockSamples = 0;
    blockEnergy = 0.0;

    blockRing.assign (ringSize, 0.0);
    ringPos = 0;
    ringFill = 0;
    blockCounter = 0;

    momentaryHistogram.resize (numBins);
    momentaryPowerSum.resize (numBins);
    shortTermHistogram.resize (numBins);
    clearHistograms();
    binCentrePower.resize (numBins);
    for (int k = 0; k < numBins; ++k)
        binCentrePower[(size_t) k] = std::pow (10.0, (k * binWidth + absoluteGate + 0.005) / 10.0);

    clearChannelState();

    maxTruePeakLinear = 0.0;
    resetRequested.store (false);
    for (auto* readout : { &momentaryLufs, &shortTermLufs, &integratedLufs, &loudnessRange,
                           &maxMomentaryLufs, &maxShortTermLufs, &maxTruePeakDbtp })
        store (*readout, minusInfinity);
    measuredSeconds = 0.0;
    measuredSamples = 0;
}

void LoudnessMeter::clearHistograms()
{
    std::fill (momentaryHistogram.begin(), momentaryHistogram.end(), 0u);
    std::fill (momentaryPowerSum.begin(), momentaryPowerSum.end(), 0.0);
    std::fill (shortTermHistogram.begin(), shortTermHistogram.end(), 0u);
    momentaryTotalCount = 0;
    momentaryTotalPower = 0.0;
    shortTermTotalCount = 0;
    shortTermTotalPower = 0.0;
    momentaryGroupCount.fill (0);
    momentaryGroupPower.fill (0.0);
    shortTermGroupCount.fill (0);
}

void LoudnessMeter::clearChannelState()
{
    for (int c = 0; c < 2; ++c)
    {
        preFilterState[(size_t) c] = { 0.0, 0.0 };
        rlbFilterState[(size_t) c] = { 0.0, 0.0 };
        truePeakHistory[(size_t) c].fill (0.0);
        truePeakPos[(size_t) c] = 0;
    }
}

void LoudnessMeter::applyPendingReset()
{
    clearHistograms();
    for (auto* readout : { &integratedLufs, &loudnessRange, &maxMomentaryLufs, &maxShortTermLufs, &maxTruePeakDbtp })
        store (*readout, minusInfinity);
    maxTruePeakLinear = 0.0;
    measuredSamples = 0;
    measuredSeconds = 0.0;

    // The half-filled block holds audio from before the reset: it is not counted.
    blockCounter = blockSamples > 0 ? -1 : 0;

    // The filters start again, but the true-peak history is the signal that
    // is still playing: cleared, the next samples would look like a jump
    // from silence and read peaks the audio never had.
    for (int c = 0; c < 2; ++c)
    {
        preFilterState[(size_t) c] = { 0.0, 0.0 };
        rlbFilterState[(size_t) c] = { 0.0, 0.0 };
    }
}

void LoudnessMeter::process (const float* const* channels, int numSamples)
{
    if (numSamples < 1)
        return;

    if (resetRequested.exchange (false))
        applyPendingReset();

    ScopedFlushDenormals flushDenormals;

    // Spans end at block boundaries, so that a block is finished exactly where
    // the sample-by-sample definition finishes it.
    constexpr int maxSpan = 128;
    constexpr int older = truePeakLength - 1;
    // Per channel: the 11 samples before the span, oldest first, then the
    // span's samples as measured (the input rule applied).
    double played[2][older + maxSpan];

    for (int start = 0; start < numSamples;)
    {
        int n = std::min (numSamples - start, blockLength - blockSamples);
        n = std::min (n, maxSpan);

        for (int c = 0; c < 2; ++c)
        {
            const auto& ring = truePeakHistory[(size_t) c];
            const int32_t pos = truePeakPos[(size_t) c];
            for (int k = 0; k < older; ++k) // pos is the next slot, holding the oldest
                played[c][k] = ring[(size_t) ((pos + 1 + k) % truePeakLength)];
        }

        // K-weighting and the block's energy; the kernel reads each sample
        // under the input rule and hands it on for the true peak.
        double state[8] = { preFilterState[0][0], preFilterState[1][0], preFilterState[0][1], preFilterState[1][1],
                            rlbFilterState[0][0], rlbFilterState[1][0], rlbFilterState[0][1], rlbFilterState[1][1] };
        blockEnergy = kernels->kWeightedEnergy (channels[0] + start, channels[1] + start, n, preFilter.data(),
                                                rlbFilter.data(), state, blockEnergy, played[0] + older,
                                                played[1] + older);
        preFilterState[0] = { state[0], state[2] };
        preFilterState[1] = { state[1], state[3] };
        rlbFilterState[0] = { state[4], state[6] };
        rlbFilterState[1] = { state[5], state[7] };

        // True peak over the span, of the same samples.
        double spanPeak = 0.0;
        for (int c = 0; c < 2; ++c)
        {
            const double* buf = played[c];
            const double p = kernels->meterTruePeakSpan (buf, n);
            spanPeak = p > spanPeak ? p : spanPeak;

            // The ring as it stands after the span: the newest 12 samples.
            auto& ring = truePeakHistory[(size_t) c];
            int32_t& pos = truePeakPos[(size_t) c];
            const int end = (pos + n) % truePeakLength;
            int slot = end;
            for (int d = 0; d < truePeakLength; ++d)
            {
                slot = (slot == 0) ? truePeakLength - 1 : slot - 1;
                ring[(size_t) slot] = buf[older + n - 1 - d];
            }
            pos = end;
        }
        if (spanPeak > maxTruePeakLinear)
        {
            maxTruePeakLinear = spanPeak;
            store (maxTruePeakDbtp, (float) (20.0 * std::log10 (spanPeak)));
        }

        blockSamples += n;
        measuredSamples += n;
        start += n;
        if (blockSamples >= blockLength)
            finishMeterBlock();
    }

    measuredSeconds = sampleRate > 0.0 ? (double) measuredSamples / sampleRate : 0.0;
}

void LoudnessMeter::finishMeterBlock()
{
    blockRing[(size_t) ringPos] = blockEnergy;
    ringPos = (ringPos + 1 == ringSize) ? 0 : ringPos + 1;
    ringFill = std::min (ringFill + 1, ringSize);
    ++blockCounter;

    // A window's loudness over its newest blocks, once the ring holds that
    // many, and its maximum, once a whole window has passed since the restart.
    const auto measureWindow = [this] (int blocks, auto& lufs, auto& maxLufs)
    {
        float loudness = minusInfinity;
        if (ringFill >= blocks)
        {
            const double mean = meanOfLastBlocks (blockRing, ringPos, blocks, blockLength);
            if (mean > 0.0)
                loudness = (float) loudnessOf (mean);
        }
        store (lufs, loudness);

        if (loudness != minusInfinity && blockCounter >= blocks)
        {
            const float best = load (maxLufs);
            if (loudness > best || best == minusInfinity)
                store (maxLufs, loudness);
        }
    };
    measureWindow (momentaryBlocks, momentaryLufs, maxMomentaryLufs);
    measureWindow (shortTermBlocks, shortTermLufs, maxShortTermLufs);

    if (blockCounter >= momentaryBlocks && (blockCounter - momentaryBlocks) % gatingInterval == 0)
    {
        addBlockToHistograms();
        updateIntegratedAndRange();
    }

    blockEnergy = 0.0;
    blockSamples = 0;
}

void LoudnessMeter::addBlockToHistograms()
{
    const double m = meanOfLastBlocks (blockRing, ringPos, momentaryBlocks, blockLength);
    if (m > 0.0)
    {
        const double L = loudnessOf (m);
        if (L > absoluteGate)
        {
            const size_t k = binOf (L);
            momentaryHistogram[k] += 1;
            momentaryPowerSum[k] += m;
            momentaryTotalCount += 1;
            momentaryTotalPower += m;
            momentaryGroupCount[k / binsPerGroup] += 1;
            momentaryGroupPower[k / binsPerGroup] += m;
        }
    }

    if (blockCounter >= shortTermBlocks)
    {
        const double s = meanOfLastBlocks (blockRing, ringPos, shortTermBlocks, blockLength);
        if (s > 0.0)
        {
            const double L = loudnessOf (s);
            if (L >= absoluteGate) // the bound itself counts for the range
            {
                const size_t k = binOf (L);
                shortTermHistogram[k] += 1;
                shortTermTotalCount += 1;
                shortTermTotalPower += binCentrePower[k];
                shortTermGroupCount[k / binsPerGroup] += 1;
            }
        }
    }
}

// First bin k (numBins if none) for which above (k) holds; above must be
// false up to some bin and true from there on.
template <typename Above>
static int firstBinWhere (Above above)
{
    int low = 0, high = LoudnessMeter::numBins;
    while (low < high)
    {
        const int mid = low + (high - low) / 2;
        if (above (mid))
            high = mid;
        else
            low = mid + 1;
    }
    return low;
}

void LoudnessMeter::updateIntegratedAndRange()
{
    // Integrated: relative gate 10 LU under the loudness of the absolute-gated
    // blocks, applied by each bin's lower edge. The power sums keep it exact.
    const uint64_t N = momentaryTotalCount;
    if (N == 0)
    {
        store (integratedLufs, minusInfinity);
    }
    else
    {
        const double gate = loudnessOf (momentaryTotalPower / (double) N) + integratedRelativeGate;
        const int first = firstBinWhere ([gate] (int k) { return k * binWidth + absoluteGate > gate; });
        uint64_t N2 = 0;
        double P2 = 0.0;
        const int firstWholeGroup = (first + binsPerGroup - 1) / binsPerGroup;
        for (int k = first; k < std::min (numBins, firstWholeGroup * binsPerGroup); ++k)
        {
            N2 += momentaryHistogram[(size_t) k];
            P2 += momentaryPowerSum[(size_t) k];
        }
        for (int g = firstWholeGroup; g < numGroups; ++g)
        {
            N2 += momentaryGroupCount[(size_t) g];
            P2 += momentaryGroupPower[(size_t) g];
        }
        store (integratedLufs, N2 == 0 ? minusInfinity : (float) loudnessOf (P2 / (double) N2));
    }

    // Loudness range: 10th to 95th percentile of the short-term values above a
    // gate 20 LU under their mean power.
    const uint64_t M = shortTermTotalCount;
    if (M == 0)
    {
        store (loudnessRange, minusInfinity);
        return;
    }

    const double gate = 10.0 * std::log10 (shortTermTotalPower / (double) M) + rangeRelativeGate;
    auto centreOf = [] (int k) { return k * binWidth + absoluteGate + 0.005; };
    const int first = firstBinWhere ([&] (int k) { return centreOf (k) >= gate; });

    // Counts from the first bin above the gate: bin by bin up to a group
    // boundary, then group by group, then bin by bin inside the group that
    // holds the wanted value.
    const int firstWholeGroup = (first + binsPerGroup - 1) / binsPerGroup;
    const int headEnd = std::min (numBins, firstWholeGroup * binsPerGroup);
    uint64_t o = 0;
    for (int k = first; k < headEnd; ++k)
        o += shortTermHistogram[(size_t) k];
    for (int g = firstWholeGroup; g < numGroups; ++g)
        o += shortTermGroupCount[(size_t) g];
    if (o == 0)
    {
        store (loudnessRange, minusInfinity);
        return;
    }

    // The bin that holds the value with `index` values below it (counting from first).
    const auto binOfRank = [&] (uint64_t index) {
        uint64_t total = 0;
        for (int k = first; k < headEnd; ++k)
        {
            total += shortTermHistogram[(size_t) k];
            if (total > index)
                return k;
        }
        for (int g = firstWholeGroup; g < numGroups; ++g)
        {
            const uint64_t count = shortTermGroupCount[(size_t) g];
            if (total + count > index)
            {
                for (int k = g * binsPerGroup;; ++k)
                {
                    total += shortTermHistogram[(size_t) k];
                    if (total > index)
                        return k;
                }
            }
            total += count;
        }
        return numBins - 1; // not reached: index < o
    };

    const auto lowIndex = (uint64_t) std::llround ((double) (o - 1) * 0.1);
    const auto highIndex = (uint64_t) std::llround ((double) (o - 1) * 0.95);
    store (loudnessRange, (float) (centreOf (binOfRank (highIndex)) - centreOf (binOfRank (lowIndex))));
}
