/*
 * Opens a WAV file and keeps JUCE's reader open, so frame ranges can be read one after another
 * without loading the whole file.
 */
#include "host/WavReader.h"

std::unique_ptr<WavReader> WavReader::open (const juce::File& file, juce::String& error)
{
    auto stream = file.createInputStream();
    if (stream == nullptr)
    {
        error = "cannot open " + file.getFullPathName();
        return nullptr;
    }

    juce::WavAudioFormat format;
    // From here the reader owns the stream and deletes it if the format is not recognised.
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (stream.release(), true));
    if (reader == nullptr)
    {
        error = "not a WAV file: " + file.getFullPathName();
        return nullptr;
    }
    return std::unique_ptr<WavReader> (new WavReader (std::move (reader)));
}

bool WavReader::read (juce::AudioBuffer<float>& destination, juce::int64 start, int count)
{
    // Checked only in debug builds, so the caller must supply enough channels and samples.
    jassert (destination.getNumChannels() >= getNumChannels() && destination.getNumSamples() >= count);
    return reader->read (destination.getArrayOfWritePointers(), getNumChannels(), start, count);
}
