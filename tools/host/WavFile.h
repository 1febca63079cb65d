#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

// Reading and writing the 32-bit float WAV files the host tool works with.
class WavFile
{
public:
    static bool read (const juce::File& file, juce::AudioBuffer<float>& buffer, double& sampleRate,
                      juce::String& error);
    static bool write (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate,
                       juce::String& error);
};
