#pragma once

#include "host/LoudnessReport.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>

class LoudnessMeter;

// Measures audio that arrives a stretch at a time, for a report on the whole.
// The meter sees the audio in spans of a fixed length however it arrives, so
// the report does not depend on the stretches' lengths.
class LoudnessTally
{
public:
    // Channels 0 and 1 are measured (a single channel counts as both).
    LoudnessTally (double sampleRate, int channels);
    ~LoudnessTally();

    // Adds frames [offset, offset + count) of the buffer's first channels.
    void add (const juce::AudioBuffer<float>& audio, int offset, int count);

    // The report on everything added so far.
    LoudnessReport report();

    // The meter's span.
    static constexpr int span = 4096;

private:
    void flush();

    std::unique_ptr<LoudnessMeter> meter;
    juce::AudioBuffer<float> pending;
    int pendingCount = 0;
};
