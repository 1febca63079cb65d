/*
 * Reads a whole WAV file into a buffer, or writes a buffer out as a 32-bit WAV, reporting any
 * failure through the error string.
 */
#include "host/WavFile.h"

#include <juce_audio_formats/juce_audio_formats.h>

bool WavFile::read (const juce::File& file, juce::AudioBuffer<float>& buffer, double& sampleRate,
                    juce::String& error)
{
    juce::WavAudioFormat format;
    auto stream = file.createInputStream();
    if (stream == nullptr)
    {
        error = "cannot open " + file.getFullPathName();
        return false;
    }

    // The reader takes over the stream; true makes it delete the stream even when the file is not
    // a WAV.
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (stream.release(), true));
    if (reader == nullptr)
    {
        error = "not a WAV file: " + file.getFullPathName();
        return false;
    }

    buffer.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    // Fills the buffer from frame 0 with every channel the reader has, sized to match just above.
    reader->read (&buffer, 0, (int) reader->lengthInSamples, 0, true, true);
    sampleRate = reader->sampleRate;
    return true;
}

bool WavFile::write (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate,
                     juce::String& error)
{
    // The old file is deleted first, because a JUCE FileOutputStream opened on an existing file
    // appends to it.
    file.deleteFile();
    std::unique_ptr<juce::FileOutputStream> stream (file.createOutputStream());
    if (stream == nullptr || stream->failedToOpen())
    {
        error = "cannot write " + file.getFullPathName();
        return false;
    }

    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (stream.get(), sampleRate, (unsigned int) buffer.getNumChannels(), 32, {}, 0));
    if (writer == nullptr)
    {
        error = "cannot write WAV at this rate or channel count";
        return false;
    }
    // Released only after the writer exists. On success the writer owns the stream; on failure the
    // unique_ptr still deletes it. The writer is destroyed on return, which completes the file.
    stream.release();
    return writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}
