#pragma once

#include <array>

// The bin of the gain-reduction histogram that one output sample falls in,
// found from its linear gain without a logarithm: the gain is compared with
// precomputed linear bin edges. The bins are exactly those of
// lround(-20 log10(max(1e-12, gain)) / grHistogramBinDb), clamped to the
// histogram, for a gain below 1, and bin 0 otherwise.
class GainReductionBins
{
public:
    // The one table, built on first use (from any thread).
    static const GainReductionBins& get();

    // The bin of a gain, searched from a nearby bin: the bin of the previous
    // sample makes the search a step or two, since the gain moves smoothly.
    int binOf (float gain, int near) const noexcept
    {
        if (! (gain < 1.0f)) // no reduction (or not a number): bin 0, as the logarithm gives
            return 0;
        int k = near;
        while (k < lastBin && gain < lowerEdge[(std::size_t) k + 1])
            ++k;
        while (k > 0 && gain >= lowerEdge[(std::size_t) k])
            --k;
        return k;
    }

    static constexpr int lastBin = 6000;

private:
    GainReductionBins();

    // The bin by the logarithm, as the statistic defines it.
    static int binByLogarithm (float gain) noexcept;

    // lowerEdge[k], k >= 1: the smallest gain whose bin is below k, so a gain
    // falls in bin k or above exactly when it is below lowerEdge[k].
    std::array<float, lastBin + 1> lowerEdge {};
};
