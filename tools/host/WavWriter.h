#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

// Writes a 32-bit float WAV file a stretch at a time. The samples go to a
// hidden temporary file beside the target, which replaces the target only
// when finish() succeeds: the target never holds a half-written file, and it
// may be the file being read.
class WavWriter
{
public:
    // Null, with the error set, when the file cannot be written.
    static std::unique_ptr<WavWriter> open (const juce::File& file, double sampleRate, int channels,
                                            juce::String& error);
    ~WavWriter();

    // Appends frames [offset, offset + count) of the buffer's first channels.
    bool write (const juce::AudioBuffer<float>& source, int offset, int count);

    // Completes the file and moves it into place.
    bool finish (juce::String& error);

private:
    WavWriter (const juce::File& file, int channels);

    juce::TemporaryFile temporary;
    int numChannels;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    bool failed = false;
};
