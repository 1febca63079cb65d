/*
 * The next readout is the larger of the decayed previous value and this block's reduction.
 */
#include "engine/GainReductionReadout.h"

#include <algorithm>
#include <cmath>

float GainReductionReadout::next (float previousDb, double blockMinGain, int numSamples, double sampleRate) noexcept
{
    const float now = (float) (-20.0 * std::log10 (std::max (1.0e-12, blockMinGain)));
    // For example, 4800 samples at 48 kHz lower 6 dB to 4 dB.
    const float fallen = previousDb - (float) numSamples * 20.0f / (float) std::max (sampleRate, 1.0);
    return std::max (0.0f, std::max (fallen, now));
}
