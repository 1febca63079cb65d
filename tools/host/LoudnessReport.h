#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Integrated loudness and highest true peak of a whole buffer, measured with
// the engine's own loudness meter.
struct LoudnessReport
{
    float integratedLufs = -std::numeric_limits<float>::infinity();
    float maxTruePeakDbtp = -std::numeric_limits<float>::infinity();

    static LoudnessReport measure (const juce::AudioBuffer<float>& audio, double sampleRate);
    juce::String describe() const;
};
