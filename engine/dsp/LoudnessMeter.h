#pragma once

#include <array>
#include "dsp/DspKernels.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

// Sum of the `count` ring entries before ringPos (newest first, wrapping),
// divided by count * blockLength; 0 when blockLength is below 1.
double meanOfLastBlocks (const std::vector<double>& ring, int ringPos, int count, int blockLength);

// Stereo loudness per ITU-R BS.1770 / EBU R128: K-weighting, 10 ms blocks,
// momentary (400 ms) and short-term (3 s) loudness, gated integrated loudness,
// loudness range, their maxima and the highest true peak.
//
// process() and prepare() run on one thread. The readouts are lock-free 32-bit
// floats that another thread may read at any time (relaxed: each read sees an
// old or a new value); minus infinity means "no value yet".
class LoudnessMeter
{
public:
    static constexpr int momentaryBlocks = 40;
    static constexpr int shortTermBlocks = 300;
    static constexpr int ringSize = 300;
    static constexpr int numBins = 8001;
    static constexpr int gatingInterval = 10;
    static constexpr int truePeakLength = 12;

    // The gating, for anyone who gates the meter's block loudness values the
    // way the meter does: the -0.691 dB offset of the loudness formula, the
    // absolute gate, the relative gates of the integrated loudness and of
    // the range, and the width of the histogram's bins.
    static constexpr double loudnessOffset = -0.691;
    static constexpr double absoluteGateLufs = -70.0;
    static constexpr double integratedRelativeGateLu = -10.0;
    static constexpr double rangeRelativeGateLu = -20.0;
    static constexpr double binWidthLu = 0.01;

    // Samples in one 10 ms block at a sample rate (at least one).
    static int32_t blockLengthFor (double sampleRate) noexcept;
    // The bin of a loudness value above the absolute gate; +10 LUFS and up
    // share the top bin.
    static int binOf (double lufs) noexcept;
    // The lower edge of that bin, in LUFS.
    static double binFloorLufs (double lufs) noexcept { return binOf (lufs) * binWidthLu + absoluteGateLufs; }

    // The readouts at one moment: LUFS, the range in LU, the true peak in
    // dBTP; minus infinity while there is no value. Each is read on its own,
    // so two of them may come from different blocks.
    struct Readouts
    {
        float momentaryLufs;
        float shortTermLufs;
        float integratedLufs;
        float loudnessRange;
        float maxMomentaryLufs;
        float maxShortTermLufs;
        float maxTruePeakDbtp;
    };

    LoudnessMeter();

    // Sets up everything that depends on the sample rate and restarts every
    // readout. Picks the kernels (selectedDspPath()).
    void prepare (double newSampleRate);

    // Measures numSamples frames of channels[0] (left) and channels[1] (right).
    // Input: any float, under the input rule of FiniteSamples.h (a sample that
    // is not playable counts as 0). A call with fewer than one sample returns
    // at once; a pending reset stays pending.
    void process (const float* const* channels, int numSamples);

    // Asks the next process() call that has samples to restart what
    // accumulates (integrated, range, maxima, true peak) before it measures;
    // the momentary and short-term readouts carry on. A request is never lost.
    void requestReset() noexcept { resetRequested.store (true, std::memory_order_relaxed); }

    // The readouts as they stand, from any thread, without a lock.
    Readouts readouts() const noexcept;

    // Seconds of audio measured since the last reset (the thread of process()).
    double getMeasuredSeconds() const noexcept { return measuredSeconds; }

private:
    // The reset that process() performs first when one was requested.
    void applyPendingReset();
    // Steps of process(): a finished block, its gating block, the gated values.
    void finishMeterBlock();
    void addBlockToHistograms();
    void updateIntegratedAndRange();
    void clearChannelState();
    void clearHistograms();

    const DspKernels* kernels = &dspKernels (DspPath::sse2);
    double sampleRate = 48000.0;
    int32_t numChannels = 2;
    std::array<double, 5> preFilter { 1.0, 0.0, 0.0, 0.0, 0.0 };
    std::array<double, 5> rlbFilter { 1.0, 0.0, 0.0, 0.0, 0.0 };
    std::array<std::array<double, 2>, 2> preFilterState {};
    std::array<std::array<double, 2>, 2> rlbFilterState {};
    int32_t blockLength = 480;
    int32_t blockSamples = 0;
    double blockEnergy = 0.0;
    std::vector<double> blockRing;
    int32_t ringPos = 0;
    int32_t ringFill = 0;
    int32_t blockCounter = 0;
    std::vector<uint32_t> momentaryHistogram;
    std::vector<double> momentaryPowerSum;
    std::vector<uint32_t> shortTermHistogram;
    std::vector<double> binCentrePower;
    // Totals of the histograms, whole and per group of binsPerGroup bins, so
    // that the gated sums take a few dozen steps instead of a pass over every bin.
    static constexpr int binsPerGroup = 100;
    static constexpr int numGroups = (numBins + binsPerGroup - 1) / binsPerGroup;
    uint64_t momentaryTotalCount = 0;
    double momentaryTotalPower = 0.0;
    uint64_t shortTermTotalCount = 0;
    double shortTermTotalPower = 0.0;
    std::array<uint64_t, numGroups> momentaryGroupCount {};
    std::array<double, numGroups> momentaryGroupPower {};
    std::array<uint64_t, numGroups> shortTermGroupCount {};
    std::array<std::array<double, truePeakLength>, 2> truePeakHistory {};
    std::array<int32_t, 2> truePeakPos {};
    double maxTruePeakLinear = 0.0;
    std::atomic<bool> resetRequested { false };
    std::atomic<float> momentaryLufs;
    std::atomic<float> shortTermLufs;
    std::atomic<float> integratedLufs;
    std::atomic<float> loudnessRange;
    std::atomic<float> maxMomentaryLufs;
    std::atomic<float> maxShortTermLufs;
    std::atomic<float> maxTruePeakDbtp;
    double measuredSeconds = 0.0;
    int64_t measuredSamples = 0;
};
