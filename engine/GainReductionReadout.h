#pragma once

// The gain-reduction readout in positive dB: it jumps up at once to a
// block's deepest reduction and falls by 20 dB per second of audio, never
// below 0.
class GainReductionReadout
{
public:
    // The readout after a block of numSamples whose smallest limiter gain
    // was blockMinGain, given the readout before it.
    static float next (float previousDb, double blockMinGain, int numSamples, double sampleRate) noexcept;
};
