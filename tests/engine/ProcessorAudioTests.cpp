/*
 * Checks the processor's audio path on sine tones: blocks longer than prepared, mono buses, empty
 * or unprepared blocks, a zero sample rate, MATCH's target gain, the gain-reduction readout's
 * fall, transport restarts of the meters, and the host's bypassed entry. Each test sets parameters
 * before `prepare` and then feeds audio through `processInBlocks` or `processBlock` directly.
 * Where the processor should be transparent, the output is compared with the input shifted by the
 * reported latency.
 */
#include <gtest/gtest.h>

#include "engine/GainReductionReadout.h"
#include "engine/MarvestaProcessor.h"
#include "engine/MatchLevel.h"
#include "tests/support/ProcessorTestAccess.h"

namespace
{
// Each channel gets a phase offset of `c` radians, so stereo channels differ. `amplitude` is the
// peak of each sine.
juce::AudioBuffer<float> tone (int channels, int samples, double rate, float amplitude, double frequency = 997.0)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (c, i, amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / rate + c));
    return buffer;
}

// Compares each output sample with the input `delay` samples earlier, and with 0 before that,
// since a delay line starts silent. With delay 10, out[0..9] is compared with 0 and out[10] with
// in[0].
float maxDelayedDifference (const juce::AudioBuffer<float>& in, const juce::AudioBuffer<float>& out, int delay)
{
    float worst = 0.0f;
    for (int c = 0; c < out.getNumChannels(); ++c)
        for (int i = 0; i < out.getNumSamples(); ++i)
            worst = std::max (worst, std::abs (out.getSample (c, i) - (i >= delay ? in.getSample (c, i - delay) : 0.0f)));
    return worst;
}
}

// With WEIGHT 0 and the other parameters at their defaults, the output must be the delayed input
// within 1e-6. 1000 and 4097 exceed the prepared 64 and must be split internally; 64 is the plain
// case.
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

// `p` runs the mono tone in blocks of 333 while `q` runs both channels as copies in blocks of 100.
// Matching left channels also show that the block size does not change the result.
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
    setParameter (p, "gain", 12.0f);
    prepare (p, 48000.0, 64);
    auto loud = tone (2, 64, 48000.0, 0.9f);
    processInBlocks (p, loud, 64);
    const float reading = p.getGainReductionDb();
    // A reduction above 1 dB is needed so that a readout fall would show. Lowering GAIN means any
    // real processing would change the reading.
    ASSERT_GT (reading, 1.0f);
    setParameter (p, "gain", 3.0f);

    juce::MidiBuffer midi;
    juce::AudioBuffer<float> empty (2, 0), noChannels (0, 64);
    p.processBlock (empty, midi);
    p.processBlock (noChannels, midi);
    // Exact equality: neither empty call may apply the 20 dB per second fall.
    EXPECT_EQ (p.getGainReductionDb(), reading) << "no readout fall";
}

TEST (ProcessorAudio, BlocksBeforeThePreparePassThroughUntouched)
{
    MarvestaProcessor p;
    auto audio = tone (2, 256, 48000.0, 0.9f);
    const auto original = audio;
    juce::MidiBuffer midi;
    // No `prepare` call was made, so the samples must stay bit-identical.
    p.processBlock (audio, midi);
    EXPECT_EQ (maxDelayedDifference (original, audio, 0), 0.0f);
}

TEST (ProcessorAudio, SampleRateZeroPreparesWithoutLookahead)
{
    MarvestaProcessor p;
    prepare (p, 0.0, 32);
    // Lookahead drops to 0 at a zero rate, yet the latency and the bypass delay stay at 10
    // samples.
    EXPECT_EQ (p.getLookaheadSamples(), 0);
    EXPECT_EQ (p.getLatencySamples(), 10);
    EXPECT_EQ (bypassDelay (0.0), 10);
    EXPECT_EQ (bypassFadeFrames (0.0), 1) << "BYPASS switches at once";

    auto audio = tone (2, 128, 48000.0, 0.1f);
    processInBlocks (p, audio, 32);
    for (int i = 0; i < audio.getNumSamples(); ++i)
        ASSERT_TRUE (std::isfinite (audio.getSample (0, i)));
}

// Expected values are linear gains. Integrated out 5 dB above in gives 10^(-5/20). A quieter
// output is never raised, giving 1. With no integrated input, the momentary gap of -12 minus -20 =
// 8 dB is used. With no readouts, GAIN +6 is undone but -6 is not. A 150 dB gap gives 0.
TEST (MatchLevel, TargetFollowsIntegratedThenMomentaryThenGain)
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
        LoudnessMeter::Readouts in {}, out {};
        in.integratedLufs = c.inI;
        out.integratedLufs = c.outI;
        in.momentaryLufs = c.inM;
        out.momentaryLufs = c.outM;
        EXPECT_NEAR (MatchLevel::targetGain (in, out, c.gain), c.expected, 1.0e-6f);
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
    // 0.5012 is about 10^(-6/20), the level after GAIN -6. MATCH may not bring the output back up
    // toward the input.
    EXPECT_LE (audio.getMagnitude (0, audio.getNumSamples()), input.getMagnitude (0, input.getNumSamples()) * 0.5012f + 1.0e-4f);
}

TEST (GainReductionReadout, RisesAtOnceAndFallsTwentyDecibelsPerSecond)
{
    struct Case { float previous; double minGain; float expected; };
    // 20·log10(1/0.5) = 6.0206 dB. 480 samples at 48 kHz is 0.01 s, so the fall is 0.2 dB. In the
    // last case, 0.9 is about 0.915 dB, below the fallen 5.8. In the fourth, 0.1 − 0.2 is clamped
    // to 0.
    const Case cases[] = {
        { 0.0f, 0.5, 6.0206f },              // a deeper reduction shows at once
        { 6.0206f, 1.0, 6.0206f - 0.2f },    // 480 samples at 48 kHz: 0.2 dB down
        { 6.0206f, 0.0, 240.0f },            // no gain at all reads 240 dB
        { 0.1f, 1.0, 0.0f },                 // never below 0
        { 6.0f, 0.9, 5.8f },                 // the fall wins over a smaller reduction
    };
    for (const auto& c : cases)
        EXPECT_NEAR (GainReductionReadout::next (c.previous, c.minGain, 480, 48000.0), c.expected, 1.0e-3f)
            << c.previous << " then " << c.minGain;
    // With no rate the fall is skipped, so a gain of 1 reads exactly 0.
    EXPECT_FLOAT_EQ (GainReductionReadout::next (0.1f, 1.0, 480, 0.0), 0.0f) << "no rate: the block's own reduction";
}

// The processor's readout after a loud burst: it falls by exactly 0.2 dB per
// 480-sample block at 48 kHz once the limiter has let go.
TEST (ProcessorAudio, ReadoutFallsTwentyDecibelsPerSecondAfterABurst)
{
    MarvestaProcessor p;
    setParameter (p, "gain", 12.0f);
    prepare (p, 48000.0, 480);
    auto burst = tone (2, 480, 48000.0, 0.9f);
    processInBlocks (p, burst, 480);
    ASSERT_GT (p.getGainReductionDb(), 6.0f);

    std::vector<float> readings;
    for (int b = 0; b < 20; ++b)
    {
        juce::AudioBuffer<float> silence (2, 480);
        silence.clear();
        processInBlocks (p, silence, 480);
        readings.push_back (p.getGainReductionDb());
    }
    // The first blocks are skipped to leave the limiter time to let go before the fall must be
    // exactly 0.2 dB per block.
    for (size_t b = 5; b < readings.size(); ++b)
        EXPECT_NEAR (readings[b - 1] - readings[b], 0.2f, 1.0e-4f) << "block " << b;
}

TEST (ProcessorAudio, TransportStartRestartsBothMeters)
{
    MarvestaProcessor p;
    TestPlayHead head;
    // The play head starts stopped, so setting `playing` later is a transport start.
    p.setPlayHead (&head);
    prepare (p, 48000.0, 480);

    auto audio = tone (2, 48000, 48000.0, 0.3f);
    processInBlocks (p, audio, 480);
    ASSERT_TRUE (std::isfinite (p.getInputMeter().readouts().integratedLufs));
    ASSERT_TRUE (std::isfinite (p.getOutputMeter().readouts().integratedLufs));

    // This block is the first one with the transport playing. The integrated readouts must reset
    // to non-finite while momentary keeps its history.
    head.playing = true;
    auto block = tone (2, 480, 48000.0, 0.3f);
    juce::MidiBuffer midi;
    p.processBlock (block, midi);
    EXPECT_FALSE (std::isfinite (p.getInputMeter().readouts().integratedLufs));
    EXPECT_FALSE (std::isfinite (p.getOutputMeter().readouts().integratedLufs));
    EXPECT_TRUE (std::isfinite (p.getInputMeter().readouts().momentaryLufs)) << "momentary carries on";
    p.setPlayHead (nullptr);
}

// The bypassed path plays the delayed input and leaves the meters and the
// readout alone, while the limiter keeps running on a copy: back in normal
// processing, the output is exactly that of a processor that had the
// "bypass" parameter on all along (the same fade from the dry signal, over a
// limiter that heard the same music).
TEST (ProcessorAudio, BypassedPathPlaysDelayedDryAndKeepsTheReadouts)
{
    // `twin` has BYPASS on throughout. It is the reference for both the bypassed stretch and the
    // return to normal processing.
    MarvestaProcessor p, twin;
    for (auto* q : { &p, &twin })
        setParameter (*q, "gain", 12.0f);
    setParameter (twin, "bypass", 1.0f);
    prepare (p, 44100.0, 128);
    prepare (twin, 44100.0, 128);

    // Normal processing first, so that there are readouts to keep.
    auto first = tone (2, 44100, 44100.0, 0.8f);
    auto twinFirst = first;
    // Both processors hear the first second with "bypass" on, so their limiters and fades match
    // when `p` turns to the bypassed entry.
    setParameter (p, "bypass", 1.0f);
    processInBlocks (p, first, 128);
    processInBlocks (twin, twinFirst, 128);
    setParameter (p, "bypass", 0.0f);
    const float reading = p.getGainReductionDb();
    const auto inBefore = p.getInputMeter().readouts();
    const auto outBefore = p.getOutputMeter().readouts();
    ASSERT_GT (reading, 0.0f);

    const auto input = tone (2, 44100, 44100.0, 0.8f, 1234.0);
    auto audio = input, twinAudio = input;
    juce::MidiBuffer midi;
    for (int start = 0; start < audio.getNumSamples(); start += 128)
    {
        // 44100 is 344 blocks of 128 plus 68, so the last view is 68 samples.
        juce::AudioBuffer<float> view (audio.getArrayOfWritePointers(), 2, start, std::min (128, audio.getNumSamples() - start));
        p.processBlockBypassed (view, midi);
    }
    processInBlocks (twin, twinAudio, 128);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            ASSERT_EQ (audio.getSample (c, i), twinAudio.getSample (c, i)) << "channel " << c << " at " << i;
    const int latency = p.getLatencySamples();
    // Checked bit for bit: the bypassed output is exactly the input shifted by the latency.
    for (int i = latency; i < audio.getNumSamples(); ++i)
        ASSERT_EQ (audio.getSample (0, i), input.getSample (0, i - latency)) << "the input, delayed, at " << i;
    EXPECT_EQ (p.getGainReductionDb(), reading);
    EXPECT_EQ (p.getInputMeter().readouts().momentaryLufs, inBefore.momentaryLufs);
    EXPECT_EQ (p.getOutputMeter().readouts().integratedLufs, outBefore.integratedLufs);

    // Both leave bypass together. Exact equality then shows that `p`'s limiter kept running on the
    // copy during the bypassed stretch.
    setParameter (twin, "bypass", 0.0f);
    auto back = tone (2, 4410, 44100.0, 0.8f, 500.0), twinBack = back;
    processInBlocks (p, back, 128);
    processInBlocks (twin, twinBack, 128);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < back.getNumSamples(); ++i)
            ASSERT_EQ (back.getSample (c, i), twinBack.getSample (c, i)) << "channel " << c << " at " << i;
    // The second half of the output, samples 2205 to 4409, peaks above the tone's 0.8 only if GAIN
    // is applied again.
    EXPECT_GT (back.getMagnitude (0, 2205, 2205), 0.82f) << "GAIN into the limiter again, not the 0.8 of the input";
}
