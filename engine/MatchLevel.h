#pragma once

#include "dsp/LoudnessMeter.h"

// MATCH: the output gain that brings the output down to the input's
// loudness, so that only the change of sound is heard. It never raises the
// output. It compares the two meters' integrated loudness when both have
// one, else their momentary loudness, else it undoes GAIN.
class MatchLevel
{
public:
    // The gain for a loudness difference (input minus output) in dB:
    // 10^(d / 20) for a negative d, 1 for a positive one, 0 from -100 dB down.
    static float gainForDifference (float differenceDb) noexcept;

    // The gain that MATCH heads for, from the input and output meters'
    // readouts and the GAIN in dB last pushed into the limiter.
    static float targetGain (const LoudnessMeter::Readouts& input, const LoudnessMeter::Readouts& output,
                             float gainDb) noexcept;
};
