#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

// Reads a WAV file a stretch at a time, so that a song of any length needs
// only the memory of the stretch asked for. Samples come out as floats in
// [-1, 1], as JUCE's WAV reader gives them, whatever the file's format.
class WavReader
{
public:
    // Null, with the error set, when the file cannot be opened or is no WAV.
    static std::unique_ptr<WavReader> open (const juce::File& file, juce::String& error);

    int getNumChannels() const noexcept { return (int) reader->numChannels; }
    double getSampleRate() const noexcept { return reader->sampleRate; }
    juce::int64 getLength() const noexcept { return reader->lengthInSamples; }

    // Reads frames [start, start + count) of every channel into the first
    // getNumChannels() channels of the buffer, from sample 0; frames past the
    // end of the file read as silence.
    bool read (juce::AudioBuffer<float>& destination, juce::int64 start, int count);

private:
    explicit WavReader (std::unique_ptr<juce::AudioFormatReader> r) : reader (std::move (r)) {}

    std::unique_ptr<juce::AudioFormatReader> reader;
};
