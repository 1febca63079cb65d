/*
 * Streams 32-bit WAV data into a temporary file through a JUCE writer. finish() then closes the
 * writer and moves the file over the target. A failed write is remembered, so later writes do
 * nothing and finish() reports the error without replacing the target.
 */
#include "host/WavWriter.h"

WavWriter::WavWriter (const juce::File& file, int channels)
    : temporary (file, juce::TemporaryFile::useHiddenFile), numChannels (channels)
{
}

WavWriter::~WavWriter() = default;

std::unique_ptr<WavWriter> WavWriter::open (const juce::File& file, double sampleRate, int channels,
                                            juce::String& error)
{
    // If any step below fails, the new object is destroyed on return, taking its temporary file
    // with it.
    std::unique_ptr<WavWriter> result (new WavWriter (file, channels));
    std::unique_ptr<juce::FileOutputStream> stream (result->temporary.getFile().createOutputStream());
    if (stream == nullptr || stream->failedToOpen())
    {
        error = "cannot write " + file.getFullPathName();
        return nullptr;
    }

    juce::WavAudioFormat format;
    result->writer.reset (format.createWriterFor (stream.get(), sampleRate, (unsigned int) channels, 32, {}, 0));
    if (result->writer == nullptr)
    {
        error = "cannot write WAV at this rate or channel count";
        return nullptr;
    }
    // Released only after the writer exists; from here the writer owns the stream.
    stream.release();
    return result;
}

bool WavWriter::write (const juce::AudioBuffer<float>& source, int offset, int count)
{
    // A count of zero or less writes nothing. After any failure, every call returns false without
    // writing.
    if (failed || count <= 0)
        return ! failed;
    failed = ! writer->writeFromAudioSampleBuffer (source, offset, count);
    return ! failed;
}

bool WavWriter::finish (juce::String& error)
{
    // The writer completes the header as it closes.
    writer.reset();
    // A failed write or move leaves the target untouched. If finish() is never called, the
    // temporary file is removed with the object.
    if (failed || ! temporary.overwriteTargetFileWithTemporary())
    {
        error = "cannot write " + temporary.getTargetFile().getFullPathName();
        return false;
    }
    return true;
}
