#pragma once

#include "MarvestaProcessor.h"

// Reads the processor's private members for tests.
struct MarvestaProcessorInspector
{
    explicit MarvestaProcessorInspector (MarvestaProcessor& p) : processor (p) {}

    float matchGainCurrent() const { return processor.matchGain.getCurrentValue(); }
    bool matchGainSmoothing() const { return processor.matchGain.isSmoothing(); }
    float bypassMixCurrent() const { return processor.bypassMix.getCurrentValue(); }
    bool bypassMixSmoothing() const { return processor.bypassMix.isSmoothing(); }
    const juce::AudioBuffer<float>& scratchBuffer() const { return processor.scratchBuffer; }
    const juce::AudioBuffer<float>& monoBuffer() const { return processor.monoBuffer; }
    const juce::AudioBuffer<float>& dryBuffer() const { return processor.dryBuffer; }
    const juce::AudioBuffer<float>& dryDelayBuffer() const { return processor.dryDelayBuffer; }
    int dryWritePos() const { return processor.dryWritePos; }
    float lastGain() const { return processor.lastGain; }
    LoudnessMeter& inputMeter() { return processor.inputMeter; }
    LoudnessMeter& outputMeter() { return processor.outputMeter; }
    LimiterChain& limiter() { return processor.limiter; }
    float matchTarget() const { return processor.matchTarget(); }
    std::atomic<float>& grDisplayDb() { return processor.grDisplayDb; }
    void updateGrDisplay (double minGain, int numSamples) { processor.updateGrDisplay (minGain, numSamples); }
    bool learnAnalysisPending() const { return processor.learnAnalysisPending.load(); }
    bool learnSawPlaying() const { return processor.learnSawPlaying.load(); }
    bool learnResultReady() const { return processor.learnResultReady.load(); }
    void handleAsyncUpdate() { processor.handleAsyncUpdate(); }
    int matchRampSteps() const;
    int bypassRampSteps() const;

    MarvestaProcessor& processor;
};

// Sets a parameter in real units, as a host would.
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

// Counts the steps a smoother takes to reach a new target.
template <typename Smoothed>
int rampLength (Smoothed smoothed)
{
    smoothed.setTargetValue (smoothed.getCurrentValue() + 1.0f);
    int steps = 0;
    while (smoothed.isSmoothing() && steps < 10000000)
    {
        smoothed.getNextValue();
        ++steps;
    }
    return steps;
}

inline int MarvestaProcessorInspector::matchRampSteps() const { return rampLength (processor.matchGain); }
inline int MarvestaProcessorInspector::bypassRampSteps() const { return rampLength (processor.bypassMix); }
