/*
 * Gives tests read access to the processor's smoothers, buffers and write position. It also
 * provides helpers to set and read parameters as a host would and to count how many steps a
 * smoother's ramp lasts.
 */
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
    int matchRampSteps() const;
    int bypassRampSteps() const;

    MarvestaProcessor& processor;
};

// Sets a parameter in real units, as a host would.
inline void setParameter (MarvestaProcessor& p, const juce::String& id, float realValue)
{
    auto* parameter = p.parameters.getParameter (id);
    jassert (parameter != nullptr);
    // Real units are mapped to 0..1 first, since setValueNotifyingHost takes the normalised value
    // and tells listeners and the host.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (realValue));
}

inline float rawParameter (MarvestaProcessor& p, const juce::String& id)
{
    return p.parameters.getRawParameterValue (id)->load();
}

// Counts the steps a smoother takes to reach a new target.
template <typename Smoothed>
int rampLength (Smoothed smoothed)
{
    // The smoother is a copy, so counting leaves the processor's own ramp where it was; a target
    // one above the current value starts a ramp unless its length is zero.
    smoothed.setTargetValue (smoothed.getCurrentValue() + 1.0f);
    int steps = 0;
    // The cap ends the loop for a smoother that never settles.
    while (smoothed.isSmoothing() && steps < 10000000)
    {
        smoothed.getNextValue();
        ++steps;
    }
    return steps;
}

inline int MarvestaProcessorInspector::matchRampSteps() const { return rampLength (processor.matchGain); }
inline int MarvestaProcessorInspector::bypassRampSteps() const { return rampLength (processor.bypassMix); }
