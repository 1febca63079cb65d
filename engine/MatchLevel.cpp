/*
 * Computes the MATCH gain from the input and output meter readouts, falling back from integrated
 * to momentary loudness, then to undoing the pushed GAIN.
 */
#include "engine/MatchLevel.h"

#include <algorithm>
#include <cmath>

float MatchLevel::gainForDifference (float differenceDb) noexcept
{
    // Clamping at 0 dB caps the gain at 1, so -6 dB gives about 0.5 and +3 dB gives 1.
    const float g = std::min (differenceDb, 0.0f);
    return g > -100.0f ? std::pow (10.0f, g * 0.05f) : 0.0f;
}

float MatchLevel::targetGain (const LoudnessMeter::Readouts& input, const LoudnessMeter::Readouts& output,
                              float gainDb) noexcept
{
    if (std::isfinite (input.integratedLufs) && std::isfinite (output.integratedLufs))
        return gainForDifference (input.integratedLufs - output.integratedLufs);

    if (std::isfinite (input.momentaryLufs) && std::isfinite (output.momentaryLufs))
        return gainForDifference (input.momentaryLufs - output.momentaryLufs);

    return gainForDifference (-gainDb);
}
