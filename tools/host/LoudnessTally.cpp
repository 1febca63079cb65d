/*
 * Gathers incoming frames into a buffer of span frames and hands it to the LoudnessMeter each time
 * it fills. report flushes any partial span first, then copies the meter's integrated loudness and
 * highest true peak.
 */
#include "host/LoudnessTally.h"

#include "dsp/LoudnessMeter.h"

LoudnessTally::LoudnessTally (double sampleRate, int channels)
    : meter (std::make_unique<LoudnessMeter>()), pending (juce::jlimit (1, 2, channels), span)
{
    meter->prepare (sampleRate);
}

LoudnessTally::~LoudnessTally() = default;

void LoudnessTally::add (const juce::AudioBuffer<float>& audio, int offset, int count)
{
    if (audio.getNumChannels() == 0)
        return;
    const int channels = pending.getNumChannels();
    while (count > 0)
    {
        // Takes at most what fills the current span. For example, with 4000 frames pending and 500
        // arriving, 96 complete the span and trigger a flush, and the remaining 404 start the next
        // span.
        const int n = std::min (count, span - pendingCount);
        for (int c = 0; c < channels; ++c)
            pending.copyFrom (c, pendingCount, audio, std::min (c, audio.getNumChannels() - 1), offset, n);
        pendingCount += n;
        offset += n;
        count -= n;
        if (pendingCount == span)
            flush();
    }
}

void LoudnessTally::flush()
{
    if (pendingCount == 0)
        return;
    // With a single pending channel, both pointers point at that same channel.
    const float* at[] = { pending.getReadPointer (0), pending.getReadPointer (pending.getNumChannels() - 1) };
    meter->process (at, pendingCount);
    pendingCount = 0;
}

LoudnessReport LoudnessTally::report()
{
    flush();
    const auto readouts = meter->readouts();
    LoudnessReport result;
    result.integratedLufs = readouts.integratedLufs;
    result.maxTruePeakDbtp = readouts.maxTruePeakDbtp;
    return result;
}
