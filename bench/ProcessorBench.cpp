// The whole audio path of the plug-in, one 512-frame stereo block at a time,
// at 48 kHz with the limiter working.
#include <benchmark/benchmark.h>

#include <juce_events/juce_events.h>

#include "engine/MarvestaProcessor.h"

namespace
{
void setParameter (MarvestaProcessor& p, const char* id, float value)
{
    auto* parameter = p.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

void processorBlock (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    constexpr int block = 512;
    constexpr double rate = 48000.0;
    const bool everything = state.range (0) != 0;

    MarvestaProcessor processor;
    setParameter (processor, "gain", 12.0f);
    setParameter (processor, "weight", 50.0f);
    if (everything)
    {
        setParameter (processor, "matchLevel", 1.0f);
        processor.toggleLearn(); // capturing as well
    }
    processor.setRateAndBufferSizeDetails (rate, block);
    processor.prepareToPlay (rate, block);

    juce::AudioBuffer<float> source (2, (int) rate);
    juce::Random random (1);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < source.getNumSamples(); ++i)
            source.setSample (c, i, 0.5f * (float) std::sin (0.03 * i) + 0.4f * (random.nextFloat() * 2.0f - 1.0f));

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    int position = 0;
    for (auto _ : state)
    {
        if (position + block > source.getNumSamples())
            position = 0;
        buffer.copyFrom (0, 0, source, 0, position, block);
        buffer.copyFrom (1, 0, source, 1, position, block);
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        position += block;
    }

    state.SetItemsProcessed ((int64_t) state.iterations() * block);
    state.counters["rt_factor"] = benchmark::Counter ((double) state.iterations() * block / rate,
                                                      benchmark::Counter::kIsRate);
}
}

// 0: GAIN +12 dB into the limiter with WEIGHT 50; 1: the same with MATCH on and
// a LEARN capture running.
BENCHMARK (processorBlock)->Arg (0)->Arg (1);
