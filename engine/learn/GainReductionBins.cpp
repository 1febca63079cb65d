/*
 * Builds the single table of linear edges that binOf compares gains against. Each edge is
 * corrected float by float, so that comparing a gain with the edges gives the same bin as the
 * logarithm for every float.
 */
#include "learn/GainReductionBins.h"

#include "learn/LearnSimulation.h"

#include <algorithm>
#include <cmath>

static_assert (GainReductionBins::lastBin == grHistogramBins - 1, "one bin per histogram slot");

const GainReductionBins& GainReductionBins::get()
{
    // Built once, on the first call; the language makes concurrent first callers wait for that
    // construction.
    static const GainReductionBins table;
    return table;
}

int GainReductionBins::binByLogarithm (float gain) noexcept
{
    const double g = gain;
    // A gain of 1 or more, or NaN, keeps bin 0; the 1e-12 floor keeps log10 finite for a gain of
    // 0.
    long bin = 0;
    if (g < 1.0)
        bin = std::lround (-20.0 * std::log10 (std::max (1e-12, g)) / grHistogramBinDb);
    return (int) std::clamp<long> (bin, 0, lastBin);
}

GainReductionBins::GainReductionBins()
{
    // Start at the edge in exact arithmetic, then step float by float to the
    // first gain the logarithm itself puts below bin k.
    for (int k = 1; k <= lastBin; ++k)
    {
        float edge = (float) std::pow (10.0, -((double) k - 0.5) * grHistogramBinDb / 20.0);
        // Already below bin k: walk down to the smallest float still below k. Otherwise walk up to
        // the first float that leaves bin k.
        if (binByLogarithm (edge) < k)
        {
            for (float lower = std::nextafter (edge, 0.0f); binByLogarithm (lower) < k;
                 lower = std::nextafter (lower, 0.0f))
                edge = lower;
        }
        else
        {
            while (binByLogarithm (edge) >= k)
                edge = std::nextafter (edge, 2.0f);
        }
        lowerEdge[(std::size_t) k] = edge;
    }
}
