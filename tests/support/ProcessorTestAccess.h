#pragma once

#include "engine/MarvestaProcessor.h"

// What the processor tests drive the processor with, as a host would, and
// the measurements they take of its audio.

// A play head whose transport state the test sets.
struct TestPlayHead : juce::AudioPlayHead
{
    bool playing = false;
    bool hasPosition = true;
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! hasPosition)
            return {};
        PositionInfo info;
        info.setIsPlaying (playing);
        return info;
    }
};

// Sets a parameter in real units, as a host would.
inline void setParameter (MarvestaProcessor& p, const juce::String& id, float realValue)
{
    auto* parameter = p.parameters.getParameter (id);
    jassert (parameter != nullptr);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (realValue));
}

// Prepares as a host does: the rate and block size first, then prepareToPlay.
inline void prepare (MarvestaProcessor& p, double sampleRate, int blockSize)
{
    p.setRateAndBufferSizeDetails (sampleRate, blockSize);
    p.prepareToPlay (sampleRate, blockSize);
}

inline float rawParameter (MarvestaProcessor& p, const juce::String& id)
{
    return p.parameters.getRawParameterValue (id)->load();
}

// Processes the buffer through processBlock in blocks of blockSize.
inline void processInBlocks (MarvestaProcessor& p, juce::AudioBuffer<float>& audio, int blockSize)
{
    juce::MidiBuffer midi;
    for (int start = 0; start < audio.getNumSamples(); start += blockSize)
    {
        const int n = std::min (blockSize, audio.getNumSamples() - start);
        juce::AudioBuffer<float> view (audio.getArrayOfWritePointers(), audio.getNumChannels(), start, n);
        p.processBlock (view, midi);
    }
}

// A steady signal: the same value in every sample of every channel.
inline juce::AudioBuffer<float> steady (int channels, int samples, float value)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    for (int c = 0; c < channels; ++c)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (c), value, samples);
    return buffer;
}

// How many samples late BYPASS plays the input: the delay of the dry signal,
// found with BYPASS on from the start and a lone sample at the front.
inline int bypassDelay (double sampleRate)
{
    MarvestaProcessor p;
    setParameter (p, "bypass", 1.0f);
    prepare (p, sampleRate, 512);
    juce::AudioBuffer<float> audio (2, 1000);
    audio.clear();
    audio.setSample (0, 0, 0.5f);
    audio.setSample (1, 0, -0.5f);
    processInBlocks (p, audio, 512);
    int at = -1, nonZero = 0;
    for (int i = 0; i < audio.getNumSamples(); ++i)
        if (audio.getSample (0, i) != 0.0f)
            at = i, ++nonZero;
    return nonZero == 1 && audio.getSample (0, at) == 0.5f && audio.getSample (1, at) == -0.5f ? at : -1;
}

// The frames that the BYPASS fade takes, counted to the first that plays the
// delayed dry signal alone: GAIN +6 dB on a steady input makes the processed
// signal differ from the dry one, and the fade ends exactly on the dry one.
inline int bypassFadeFrames (double sampleRate)
{
    MarvestaProcessor p;
    setParameter (p, "gain", 6.0f);
    setParameter (p, "weight", 0.0f);
    prepare (p, sampleRate, 4096);
    auto before = steady (2, 2048, 0.1f);
    processInBlocks (p, before, 2048);
    setParameter (p, "bypass", 1.0f);
    auto after = steady (2, 4096, 0.1f);
    processInBlocks (p, after, 4096);
    for (int i = 0; i < after.getNumSamples(); ++i)
        if (after.getSample (0, i) == 0.1f)
            return i + 1;
    return -1;
}

// The frames that MATCH takes to follow a change of its target, counted to
// the first at its new gain. Before the meters have a value (the first
// 400 ms) MATCH undoes GAIN, so a GAIN change moves its target; the limiter's
// own 20 ms ramp of GAIN is over long before MATCH's, and from then on the
// output of a steady input changes only with MATCH.
inline int matchRampFrames (double sampleRate)
{
    MarvestaProcessor p;
    setParameter (p, "gain", 6.0f);
    setParameter (p, "weight", 0.0f);
    setParameter (p, "matchLevel", 1.0f);
    const int block = 4096;
    prepare (p, sampleRate, block);
    auto before = steady (2, 2048, 0.05f);
    processInBlocks (p, before, block);
    setParameter (p, "gain", 12.0f);
    auto after = steady (2, (int) (sampleRate * 0.3), 0.05f); // ends before the meters have a value
    processInBlocks (p, after, block);
    const float settled = after.getSample (0, after.getNumSamples() - 1);
    const int limiterSettled = p.getLatencySamples() + (int) std::lround (sampleRate * 0.02);
    for (int i = limiterSettled; i < after.getNumSamples(); ++i)
        if (after.getSample (0, i) == settled)
            return i + 1;
    return -1;
}
