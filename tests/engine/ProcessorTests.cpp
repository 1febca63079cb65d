/*
 * Checks the processor's fixed surface through its public calls and the test-access helpers: the
 * ten parameters with their IDs, names, ranges, steps and defaults as one table lists them, the
 * identity and program answers, the accepted bus layouts, and what prepareToPlay sets up. The
 * later tests feed steady or sinusoidal buffers through processInBlocks and compare every output
 * sample with the input delayed by getLatencySamples and scaled by the expected gain. Those tests
 * rely on prepareToPlay alone setting the latency, the dry ring and both ramps. Each test builds
 * its own processor, so no state passes from one test to the next.
 */
#include <gtest/gtest.h>

#include "engine/MarvestaParameters.h"
#include "engine/MarvestaProcessor.h"
#include "tests/support/ProcessorTestAccess.h"

namespace
{
// One expected parameter. The table below lists them in the order getParameters must return them,
// so a row's index is also the parameter's index.
struct ParameterRow
{
    const char* id;
    const char* name;
    // Picks the JUCE parameter class the dynamic_cast in the test must find; only real rows have
    // their step checked.
    enum Kind { choice, real, boolean } kind;
    // Plain, unnormalised values. The step is the range interval, e.g. 0.1 for GAIN, which is why
    // 3.33 snaps to 3.3 in the test below.
    float minimum, maximum, step, defaultValue;
    const char* label;
};

// These defaults are also what a fresh processor must report through rawParameter, e.g. MODE at 1,
// which is MASTER given the choice order MIX, MASTER.
const ParameterRow parameterTable[] = {
    { "mode",       "MODE",    ParameterRow::choice,  0.0f,   1.0f,   1.0f,   1.0f,  "" },
    { "gain",       "GAIN",    ParameterRow::real,  -12.0f,  24.0f,   0.1f,   0.0f,  "dB" },
    { "ceiling",    "CEILING", ParameterRow::real,   -3.0f,   0.0f,   0.1f,  -1.0f,  "dBTP" },
    { "weight",     "WEIGHT",  ParameterRow::real,    0.0f, 100.0f,   1.0f,  50.0f,  "" },
    { "release",    "RELEASE", ParameterRow::real,    0.0f, 100.0f,   1.0f,  50.0f,  "" },
    { "targetLufs", "TARGET",  ParameterRow::real,  -20.0f,  -6.0f,   0.1f, -14.0f,  "LUFS" },
    { "targetGr",   "AMOUNT",  ParameterRow::real,    1.0f,  10.0f,   0.1f,   3.0f,  "dB" },
    { "delta",      "DELTA",   ParameterRow::boolean, 0.0f,   1.0f,   1.0f,   0.0f,  "" },
    { "matchLevel", "MATCH",   ParameterRow::boolean, 0.0f,   1.0f,   1.0f,   0.0f,  "" },
    { "bypass",     "BYPASS",  ParameterRow::boolean, 0.0f,   1.0f,   1.0f,   0.0f,  "" },
};

// Counts only the change notifications that carry the latency flag, so other audioProcessorChanged
// calls leave the count alone.
struct LatencyCounter : juce::AudioProcessorListener
{
    int latencyChanges = 0;
    // The listener interface requires this override; parameter changes play no part in these
    // counts.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.latencyChanged)
            ++latencyChanges;
    }
};
}

TEST (Processor, ExposesTheTenParametersInOrderWithTheirRangesAndDefaults)
{
    MarvestaProcessor processor;
    const auto& params = processor.getParameters();
    // Exactly ten parameters, so the loop below can index both params and parameterTable without
    // going past either.
    ASSERT_EQ (params.size(), 10);

    for (int i = 0; i < 10; ++i)
    {
        const auto& row = parameterTable[i];
        SCOPED_TRACE (row.id);
        // The ID and the range come from the ranged class. ASSERT ends this row before a null
        // pointer would be dereferenced.
        auto* withId = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (withId, nullptr);
        EXPECT_EQ (withId->getParameterID(), row.id);
        EXPECT_EQ (withId->getVersionHint(), 1);
        // getName takes a maximum length, and 100 is longer than any name here, so the full name
        // is compared.
        EXPECT_EQ (withId->getName (100), row.name);
        EXPECT_EQ (withId->getLabel(), row.label);

        const auto& range = withId->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, row.minimum);
        EXPECT_FLOAT_EQ (range.end, row.maximum);
        EXPECT_FLOAT_EQ (range.skew, 1.0f);
        EXPECT_FALSE (range.symmetricSkew);
        // getDefaultValue is normalised to 0..1, and converting it back gives the plain default,
        // e.g. 0.5 of WEIGHT's 0..100 gives 50.
        EXPECT_FLOAT_EQ (withId->convertFrom0to1 (withId->getDefaultValue()), row.defaultValue);
        // Checks the live value as well, so a default that the range declares but the state does
        // not hold would be caught.
        EXPECT_FLOAT_EQ (rawParameter (processor, row.id), row.defaultValue);

        switch (row.kind)
        {
            case ParameterRow::choice:
            {
                auto* c = dynamic_cast<juce::AudioParameterChoice*> (withId);
                ASSERT_NE (c, nullptr);
                // The order of the choices fixes the mapping: raw 0 is MIX and raw 1 is MASTER.
                EXPECT_EQ (c->choices, (juce::StringArray { "MIX", "MASTER" }));
                break;
            }
            case ParameterRow::real:
                ASSERT_NE (dynamic_cast<juce::AudioParameterFloat*> (withId), nullptr);
                EXPECT_FLOAT_EQ (range.interval, row.step);
                break;
            case ParameterRow::boolean:
                ASSERT_NE (dynamic_cast<juce::AudioParameterBool*> (withId), nullptr);
                break;
        }
    }
}

TEST (Processor, FloatParametersSnapToTheirStep)
{
    MarvestaProcessor processor;
    // 3.33 rounds to the 0.1 step, giving 3.3 only up to float error, hence EXPECT_NEAR rather
    // than an exact compare.
    setParameter (processor, "gain", 3.33f);
    EXPECT_NEAR (rawParameter (processor, "gain"), 3.3f, 1.0e-5f);
    setParameter (processor, "weight", 49.6f);
    EXPECT_FLOAT_EQ (rawParameter (processor, "weight"), 50.0f);
    // An out-of-range value is clamped, not refused: 5 lands on CEILING's maximum of 0.
    setParameter (processor, "ceiling", 5.0f);
    EXPECT_FLOAT_EQ (rawParameter (processor, "ceiling"), 0.0f);
}

TEST (Processor, IdentityAndFixedAnswers)
{
    MarvestaProcessor processor;
    EXPECT_EQ (processor.getName(), "MARVESTA");
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    // The window comes with the plug-in's processor (the hosted window
    // tests open it through the bundle), not with the engine's.
    EXPECT_FALSE (processor.hasEditor());
    EXPECT_EQ (processor.createEditor(), nullptr);
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    // VST3 hosts list the one program by name; there is no other program.
    EXPECT_EQ (processor.getProgramName (0), "Default");
    // Any index other than 0, on either side of the one program, answers with an empty name.
    EXPECT_EQ (processor.getProgramName (1), juce::String());
    EXPECT_EQ (processor.getProgramName (-1), juce::String());
    // Renaming is ignored, so the name stays "Default".
    processor.changeProgramName (0, "Renamed");
    EXPECT_EQ (processor.getProgramName (0), "Default");
    // Switching to a program that does not exist is ignored and leaves program 0 current.
    processor.setCurrentProgram (3);
    EXPECT_EQ (processor.getCurrentProgram(), 0);

    // One input bus and one output bus, both stereo by default, with the input enabled.
    ASSERT_EQ (processor.getBusCount (true), 1);
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getBus (true, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (processor.getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (processor.getBus (true, 0)->isEnabled());
}

TEST (Processor, BypassParameterIsTheHostVisibleBypass)
{
    MarvestaProcessor processor;
    auto* bypass = processor.getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    // The host's bypass is the same object as the tenth parameter and as the one found by the ID
    // "bypass", so a host toggle and a parameter write act on one value.
    EXPECT_EQ (bypass, processor.getParameters()[9]);
    EXPECT_EQ (bypass, processor.parameters.getParameter ("bypass"));
}

TEST (Processor, AcceptsOnlyEqualMonoOrStereoLayouts)
{
    using S = juce::AudioChannelSet;
    // Only equal mono/mono or stereo/stereo layouts pass. Mixed widths, sets of more than two
    // channels and disabled buses all fail.
    struct Case { S in, out; bool accepted; };
    const Case cases[] = {
        { S::mono(), S::mono(), true },
        { S::stereo(), S::stereo(), true },
        { S::mono(), S::stereo(), false },
        { S::stereo(), S::mono(), false },
        { S::createLCR(), S::createLCR(), false },
        { S::quadraphonic(), S::quadraphonic(), false },
        { S::create5point1(), S::create5point1(), false },
        { S::disabled(), S::disabled(), false },
        { S::disabled(), S::stereo(), false },
    };

    MarvestaProcessor processor;
    for (const auto& c : cases)
    {
        SCOPED_TRACE ((c.in.getDescription() + " / " + c.out.getDescription()).toStdString());
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.accepted);
    }
}

// The latency, and what the dry ring and the two ramps do with it: BYPASS
// plays the input exactly that late, fades in 10 ms, and MATCH follows its
// target over 50 ms. At a rate of 0 both switch at once (the first frame).
TEST (Processor, PrepareSetsLatencyRingAndRamps)
{
    // Expected sample counts per rate. The lookahead is about 1.5 ms (72 at 48 kHz), the latency
    // is always the lookahead plus 10, and the MATCH and BYPASS ramps are 50 ms and 10 ms (2400
    // and 480 at 48 kHz).
    struct Row { double rate; int lookahead, latency, matchSteps, bypassSteps; };
    const Row rows[] = {
        { 44100.0, 66, 76, 2205, 441 },
        { 48000.0, 72, 82, 2400, 480 },
        { 88200.0, 132, 142, 4410, 882 },
        { 96000.0, 144, 154, 4800, 960 },
        { 192000.0, 288, 298, 9600, 1920 },
        { 0.0, 0, 10, 0, 0 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.rate);
        MarvestaProcessor processor;
        processor.prepareToPlay (row.rate, 512);
        EXPECT_EQ (processor.getLookaheadSamples(), row.lookahead);
        EXPECT_EQ (processor.getLatencySamples(), row.latency);
        // The delay of the dry path must equal the reported latency, so that the input BYPASS
        // plays lines up in time with the processed output.
        EXPECT_EQ (bypassDelay (row.rate), row.latency);
        // The fade never has zero frames: at rate 0 the expected 0 becomes 1, so the switch
        // completes within the first frame.
        EXPECT_EQ (bypassFadeFrames (row.rate), std::max (1, row.bypassSteps));
        if (row.rate > 0.0) // at a rate of 0 the meters have their values after 40 samples
        {
            EXPECT_EQ (matchRampFrames (row.rate), row.matchSteps);
        }
    }
}

TEST (Processor, HostHearsOfTheLatencyOnlyWhenItChanges)
{
    MarvestaProcessor processor;
    LatencyCounter counter;
    processor.addListener (&counter);
    // The first prepare sets the latency (82 at 48 kHz) and sends one notification. A new block
    // size at the same rate keeps the latency, so no second notification follows.
    processor.prepareToPlay (48000.0, 512);
    processor.prepareToPlay (48000.0, 256);
    EXPECT_EQ (counter.latencyChanges, 1);
    // At 96 kHz the latency rises to 154, which gives the second notification.
    processor.prepareToPlay (96000.0, 256);
    EXPECT_EQ (counter.latencyChanges, 2);
    processor.removeListener (&counter);
}

// With MATCH on, the first blocks after prepareToPlay already play at the
// GAIN compensation (the output of a quiet input at its own level for a
// positive GAIN, raised by GAIN for a negative one), with no ramp to it.
TEST (Processor, PrepareStartsMatchFromTheGainCompensationWithoutARamp)
{
    // Expected output per unit of input once the latency has passed: 1 for zero or positive GAIN,
    // and 10^(-6/20), about 0.501, for -6 dB.
    struct Row { float gain, expected; };
    const Row rows[] = { { 6.0f, 1.0f }, { -6.0f, std::pow (10.0f, -6.0f / 20.0f) }, { 0.0f, 1.0f }, { 24.0f, 1.0f } };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.gain);
        MarvestaProcessor processor;
        setParameter (processor, "gain", row.gain);
        setParameter (processor, "weight", 0.0f);
        setParameter (processor, "matchLevel", 1.0f);
        prepare (processor, 48000.0, 512);
        // A level of 0.01 is -40 dBFS, far under the default ceiling of -1 dBTP.
        auto audio = steady (2, 4800, 0.01f);
        processInBlocks (processor, audio, 512);
        // Samples before the latency are the delay's silence and are skipped. From there every
        // sample must already be at the final level, with no ramp towards it.
        for (int i = processor.getLatencySamples(); i < audio.getNumSamples(); ++i)
            ASSERT_NEAR (audio.getSample (0, i), 0.01f * row.expected, 1.0e-8f) << i;
    }
}

// With BYPASS on, the first block already plays the delayed input alone;
// with it off, the processed signal, with no fade from the other.
TEST (Processor, PrepareJumpsBypassToTheCurrentSwitch)
{
    for (const bool on : { false, true })
    {
        SCOPED_TRACE (on);
        MarvestaProcessor processor;
        setParameter (processor, "gain", 6.0f);
        setParameter (processor, "weight", 0.0f);
        setParameter (processor, "bypass", on ? 1.0f : 0.0f);
        prepare (processor, 44100.0, 64);
        auto audio = steady (2, 256, 0.1f);
        processInBlocks (processor, audio, 64);
        // With BYPASS on, the 0.1 input comes out unchanged. With it off, 6 dB of GAIN gives 0.1 ×
        // 10^(6/20), about 0.1995.
        const float played = on ? 0.1f : (float) (0.1f * std::pow (10.0, 6.0f / 20.0));
        // Exact compares: zeros before the latency and the one expected level after it, so any
        // fade between the two paths would fail.
        for (int i = 0; i < audio.getNumSamples(); ++i)
            ASSERT_EQ (audio.getSample (1, i), i < processor.getLatencySamples() ? 0.0f : played) << i;
    }
}

// Whatever the largest block the host announces (none, one sample, less than
// none), stereo and mono blocks of any length come out processed and on time.
TEST (Processor, BuffersAreSizedForTheLargestBlockAndAtLeastOneSample)
{
    // 6 dB as a linear factor, about 1.995.
    const auto gain = (float) std::pow (10.0, 6.0f / 20.0);
    // 0, 1 and -5 are announced sizes that no real block could fit; 480 and 4096 lie below and
    // above the 700-sample blocks fed below.
    for (const int announced : { 0, 1, -5, 480, 4096 })
    {
        for (const int channels : { 2, 1 })
        {
            SCOPED_TRACE (juce::String (announced) + " announced, " + juce::String (channels) + " channels");
            MarvestaProcessor processor;
            setParameter (processor, "gain", 6.0f);
            setParameter (processor, "weight", 0.0f);
            processor.prepareToPlay (48000.0, announced);
            juce::AudioBuffer<float> audio (channels, 2000);
            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < audio.getNumSamples(); ++i)
                    audio.setSample (c, i, 0.1f * (float) std::sin (0.01 * i + c));
            const auto input = audio;
            // Blocks of 700 exceed the announced size in every row except 4096, so the buffers
            // must hold what actually arrives, not just what was announced.
            processInBlocks (processor, audio, 700);
            // Each channel must come out as its input shifted by the latency and scaled by the
            // gain to within 1e-6, with silence before the shift.
            const int latency = processor.getLatencySamples();
            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < audio.getNumSamples(); ++i)
                    ASSERT_NEAR (audio.getSample (c, i), i < latency ? 0.0f : input.getSample (c, i - latency) * gain, 1.0e-6f)
                        << "channel " << c << " at " << i;
        }
    }
}

// Preparing again clears the dry ring: what BYPASS plays first after it is
// silence, not the audio from before.
TEST (Processor, RepeatedPrepareClearsTheDryRing)
{
    MarvestaProcessor processor;
    // With BYPASS on, the output is the dry ring's delayed input, so any content left in the ring
    // would show directly.
    setParameter (processor, "bypass", 1.0f);
    processor.prepareToPlay (48000.0, 64);

    juce::AudioBuffer<float> audio (2, 50);
    juce::MidiBuffer midi;
    // Fills the ring with +1 on the left and -1 on the right, values that cannot be mistaken for
    // silence or for the later 0.25 input.
    for (int i = 0; i < 50; ++i)
        audio.setSample (0, i, 1.0f), audio.setSample (1, i, -1.0f);
    processor.processBlock (audio, midi);

    // Same rate and block size, so the latency stays the same and only the clearing of the ring is
    // under test.
    processor.prepareToPlay (48000.0, 64);
    auto after = steady (2, 200, 0.25f);
    processInBlocks (processor, after, 64);
    const int latency = processor.getLatencySamples();
    // The first latency samples must be 0, not the ±1 from before, and every later sample the new
    // 0.25 input.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < after.getNumSamples(); ++i)
            ASSERT_EQ (after.getSample (c, i), i < latency ? 0.0f : 0.25f) << "channel " << c << " at " << i;
}
