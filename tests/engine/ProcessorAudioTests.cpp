#include <gtest/gtest.h>

#include "MarvestaProcessor.h"
#include "ProcessorTestAccess.h"

namespace
{
juce::AudioBuffer<float> tone (int channels, int samples, double rate, float amplitude, double frequency = 997.0)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (c, i, amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / rate + c));
    return buffer;
}

void processInBlocks (MarvestaProcessor& p, juce::AudioBuffer<float>& audio, int blockSize)
{
    juce::MidiBuffer midi;
    for (int start = 0; start < audio.getNumSamples(); start += blockSize)
    {
        const int n = std::min (blockSize, audio.getNumSamples() - start);
        juce::AudioBuffer<float> view (audio.getArrayOfWritePointers(), audio.getNumChannels(), start, n);
        p.processBlock (view, midi);
    }
}

float maxDelayedDifference (const juce::AudioBuffer<float>& in, const juce::AudioBuffer<float>& out, int delay)
{
    float worst = 0.0f;
    for (int c = 0; c < out.getNumChannels(); ++c)
        for (int i = 0; i < out.getNumSamples(); ++i)
            worst = std::max (worst, std::abs (out.getSample (c, i) - (i >= delay ? in.getSample (c, i - delay) : 0.0f)));
    return worst;
}
}

TEST (ProcessorAudio, BlocksLongerThanPreparedRunInChunks)
{
    for (const int block : { 1000, 4097, 64 })
    {
        SCOPED_TRACE (block);
        MarvestaProcessor p;
        setParameter (p, "weight", 0.0f);
        prepare (p, 48000.0, 64);
        const auto input = tone (2, 9000, 48000.0, 0.1f);
        auto output = input;
        processInBlocks (p, output, block);
        EXPECT_LT (maxDelayedDifference (input, output, p.getLatencySamples()), 1.0e-6f);
    }
}

TEST (ProcessorAudio, MonoRunsAsTwoEqualChannels)
{
    MarvestaProcessor p;
    setParameter (p, "gain", 12.0f);
    prepare (p, 48000.0, 100);
    const auto input = tone (1, 5000, 48000.0, 0.5f);

    auto mono = input;
    processInBlocks (p, mono, 333);

    MarvestaProcessor q;
    setParameter (q, "gain", 12.0f);
    prepare (q, 48000.0, 100);
    juce::AudioBuffer<float> stereo (2, input.getNumSamples());
    stereo.copyFrom (0, 0, input, 0, 0, input.getNumSamples());
    stereo.copyFrom (1, 0, input, 0, 0, input.getNumSamples());
    processInBlocks (q, stereo, 100);

    for (int i = 0; i < input.getNumSamples(); ++i)
        ASSERT_NEAR (mono.getSample (0, i), stereo.getSample (0, i), 1.0e-6f) << i;
}

TEST (ProcessorAudio, NothingHappensForEmptyBlocksOrNoChannels)
{
    MarvestaProcessor p;
    MarvestaProcessorInspector inspect (p);
    prepare (p, 48000.0, 64);
    inspect.grDisplayDb() = 5.0f;
    setParameter (p, "gain", 3.0f);

    juce::MidiBuffer midi;
    juce::AudioBuffer<float> empty (2, 0), noChannels (0, 64);
    p.processBlock (empty, midi);
    p.processBlock (noChannels, midi);
    EXPECT_FLOAT_EQ (inspect.grDisplayDb(), 5.0f);
    EXPECT_FLOAT_EQ (inspect.lastGain(), 0.0f) << "no parameter push";
}

TEST (ProcessorAudio, BlocksBeforeThePreparePassThroughUntouched)
{
    MarvestaProcessor p;
    auto audio = tone (2, 256, 48000.0, 0.9f);
    const auto original = audio;
    juce::MidiBuffer midi;
    p.processBlock (audio, midi);
    EXPECT_EQ (maxDelayedDifference (original, audio, 0), 0.0f);
}

TEST (ProcessorAudio, SampleRateZeroPreparesWithoutLookahead)
{
    MarvestaProcessor p;
    MarvestaProcessorInspector inspect (p);
    prepare (p, 0.0, 32);
    EXPECT_EQ (p.getLookaheadSamples(), 0);
    EXPECT_EQ (p.getLatencySamples(), 10);
    EXPECT_EQ (inspect.dryDelayBuffer().getNumSamples(), 11);
    EXPECT_EQ (inspect.bypassRampSteps(), 0);
    EXPECT_EQ (inspect.matchRampSteps(), 0);

    auto audio = tone (2, 128, 48000.0, 0.1f);
    processInBlocks (p, audio, 32);
    for (int i = 0; i < audio.getNumSamples(); ++i)
        ASSERT_TRUE (std::isfinite (audio.getSample (0, i)));
}

TEST (ProcessorAudio, MatchTargetFollowsIntegratedThenMomentaryThenGain)
{
    const float inf = std::numeric_limits<float>::infinity();
    struct Case { const char* name; float inI, outI, inM, outM, gain, expected; };
    const Case cases[] = {
        { "integrated louder out", -14.0f, -9.0f, -30.0f, -30.0f, 0.0f, std::pow (10.0f, -5.0f / 20.0f) },
        { "integrated quieter out", -9.0f, -14.0f, -30.0f, -30.0f, 0.0f, 1.0f },
        { "momentary when no integrated", -inf, -9.0f, -20.0f, -12.0f, 0.0f, std::pow (10.0f, -8.0f / 20.0f) },
        { "gain when no readouts", -inf, -inf, -inf, -inf, 6.0f, std::pow (10.0f, -6.0f / 20.0f) },
        { "negative gain is unity", -inf, -inf, -inf, -inf, -6.0f, 1.0f },
        { "more than 100 dB is silence", -inf, -inf, -150.0f, 0.0f, 0.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        MarvestaProcessor p;
        MarvestaProcessorInspector inspect (p);
        setParameter (p, "gain", c.gain);
        prepare (p, 48000.0, 64);
        inspect.inputMeter().integratedLufs = c.inI;
        inspect.outputMeter().integratedLufs = c.outI;
        inspect.inputMeter().momentaryLufs = c.inM;
        inspect.outputMeter().momentaryLufs = c.outM;
        EXPECT_NEAR (inspect.matchTarget(), c.expected, 1.0e-6f);
    }
}

TEST (ProcessorAudio, MatchNeverRaisesTheLevel)
{
    MarvestaProcessor p;
    setParameter (p, "matchLevel", 1.0f);
    setParameter (p, "gain", -6.0f);
    prepare (p, 48000.0, 480);
    auto audio = tone (2, 48000, 48000.0, 0.25f);
    const auto input = audio;
    processInBlocks (p, audio, 480);
    EXPECT_LE (audio.getMagnitude (0, audio.getNumSamples()), input.getMagnitude (0, input.getNumSamples()) * 0.5012f + 1.0e-4f);
}

TEST (ProcessorAudio, ReadoutRisesAtOnceAndFallsTwentyDecibelsPerSecond)
{
    MarvestaProcessor p;
    MarvestaProcessorInspector inspect (p);
    prepare (p, 48000.0, 480);

    inspect.updateGrDisplay (0.5, 480);
    EXPECT_NEAR (inspect.grDisplayDb(), 6.0206f, 1.0e-3f);
    inspect.updateGrDisplay (1.0, 480);
    EXPECT_NEAR (inspect.grDisplayDb(), 6.0206f - 0.2f, 1.0e-3f);
    inspect.updateGrDisplay (0.0, 480);
    EXPECT_FLOAT_EQ (inspect.grDisplayDb(), 240.0f);

    inspect.grDisplayDb() = 0.1f;
    inspect.updateGrDisplay (1.0, 480);
    EXPECT_FLOAT_EQ (inspect.grDisplayDb(), 0.0f);
}

TEST (ProcessorAudio, TransportStartRestartsBothMeters)
{
    MarvestaProcessor p;
    MarvestaProcessorInspector inspect (p);
    TestPlayHead head;
    p.setPlayHead (&head);
    prepare (p, 48000.0, 480);

    auto audio = tone (2, 48000, 48000.0, 0.3f);
    processInBlocks (p, audio, 480);
    ASSERT_TRUE (std::isfinite (inspect.inputMeter().integratedLufs.load()));
    ASSERT_TRUE (std::isfinite (inspect.outputMeter().integratedLufs.load()));

    head.playing = true;
    auto block = tone (2, 480, 48000.0, 0.3f);
    juce::MidiBuffer midi;
    p.processBlock (block, midi);
    EXPECT_FALSE (std::isfinite (inspect.inputMeter().integratedLufs.load()));
    EXPECT_FALSE (std::isfinite (inspect.outputMeter().integratedLufs.load()));
    EXPECT_TRUE (std::isfinite (inspect.inputMeter().momentaryLufs.load())) << "momentary carries on";
    p.setPlayHead (nullptr);
}

TEST (ProcessorAudio, BypassedPathPlaysDelayedDryAndKeepsTheReadouts)
{
    MarvestaProcessor p;
    MarvestaProcessorInspector inspect (p);
    setParameter (p, "gain", 12.0f);
    prepare (p, 44100.0, 128);
    inspect.grDisplayDb() = 3.0f;

    // A second: long enough for a meter that ran to show a momentary value.
    const auto input = tone (2, 44100, 44100.0, 0.8f);
    auto audio = input;
    juce::MidiBuffer midi;
    for (int start = 0; start < audio.getNumSamples(); start += 128)
    {
        juce::AudioBuffer<float> view (audio.getArrayOfWritePointers(), 2, start, std::min (128, audio.getNumSamples() - start));
        p.processBlockBypassed (view, midi);
    }
    EXPECT_EQ (maxDelayedDifference (input, audio, p.getLatencySamples()), 0.0f);
    EXPECT_FLOAT_EQ (inspect.grDisplayDb(), 3.0f);
    EXPECT_FALSE (std::isfinite (inspect.inputMeter().momentaryLufs.load()));
    EXPECT_FLOAT_EQ (inspect.bypassMixCurrent(), 0.0f);
    EXPECT_LT (inspect.limiter().blockMinGain, 0.9) << "the limiter kept running on the copy";
}
