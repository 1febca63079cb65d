/*
 * Runs the plug-in bundle through a host in end-to-end tests of its audio path: bypass gives the
 * input back delayed by the reported latency, or undelayed through the aligned path; switching
 * bypass crossfades; limiting keeps samples and true peak under CEILING; DELTA equals the gained
 * input minus the limited output; and a LEARN gain meets its target. Each test loads a fresh
 * instance with loadBundle, sets parameters by their text, and calls prepare, whose return value
 * is used as the latency, before process or processAligned. The badsamples cases are written into
 * a song and compared against the same song with 0 in their place, across the bundleModes table.
 */
#include <gtest/gtest.h>

#include "tests/support/BadSamples.h"
#include "host/LoudnessReport.h"
#include "tests/host/BundleUnderTest.h"
#include "host/PluginHost.h"
#include "learn/LearnSearch.h"
#include "host/TestSignal.h"

namespace
{
// Wraps TestSignal with a fixed default seed, so two calls with the same arguments ask for the
// same noise and a test can render its input twice.
juce::AudioBuffer<float> noise (double rate, double seconds, float levelDb, int channels = 2, std::uint32_t seed = 7)
{
    TestSignal::Settings s;
    s.kind = TestSignal::Kind::noise;
    s.sampleRate = rate;
    s.seconds = seconds;
    s.levelDb = levelDb;
    s.channels = channels;
    s.seed = seed;
    return TestSignal::generate (s);
}

// Largest difference between out[i] and in[i - delay] (zero before the delay).
float maxDelayedDifference (const juce::AudioBuffer<float>& in, const juce::AudioBuffer<float>& out, int delay,
                            float gain = 1.0f)
{
    // Only the input's channel count and length are read, so the output must have at least as many
    // of each. With delay 100, out[50] must be 0 and out[150] must equal gain times in[50].
    float worst = 0.0f;
    for (int c = 0; c < in.getNumChannels(); ++c)
        for (int i = 0; i < in.getNumSamples(); ++i)
        {
            const float expected = i >= delay ? gain * in.getSample (c, i - delay) : 0.0f;
            worst = std::max (worst, std::abs (out.getSample (c, i) - expected));
        }
    return worst;
}
}

TEST (AudioPath, BypassPlaysTheInputDelayedByExactlyTheLatency)
{
    for (const double rate : { 44100.0, 48000.0 })
    {
        SCOPED_TRACE (rate);
        // A fresh instance for each rate, so nothing prepared or played at 44.1 kHz carries over
        // into the 48 kHz run.
        auto host = loadBundle();
        ASSERT_NE (host, nullptr);
        ASSERT_TRUE (host->setParameterText ("bypass", "On"));
        // GAIN +12 is set on purpose: bypass must ignore it, or the output would be about four
        // times the input.
        ASSERT_TRUE (host->setParameterText ("gain", "12"));
        const int latency = host->prepare (rate, 256);

        const auto input = noise (rate, 1.0, -3.0f);
        auto output = input;
        host->process (output, 256);
        // Exact equality: bypass may delay the samples but must not change a single bit of them.
        EXPECT_EQ (maxDelayedDifference (input, output, latency), 0.0f);
    }
}

// The host's latency-compensated processing: what the plug-in delays is
// taken out again and the tail is flushed, so a bypassed plug-in gives the
// input back sample for sample, first sample to last.
TEST (AlignedProcessing, BypassedOutputNullsAgainstTheInput)
{
    struct Row { double rate; int channels; int block; };
    // Block sizes that do not divide the length test the final partial block. 0.5 s at 44.1 kHz is
    // 22050 samples, 66 blocks of 333 and then 72; at 48 kHz, 24000 samples make 46 blocks of 512
    // and then 448.
    for (const auto row : { Row { 44100.0, 2, 333 }, Row { 48000.0, 2, 512 }, Row { 48000.0, 1, 100 } })
    {
        SCOPED_TRACE (juce::String (row.rate) + " Hz, " + juce::String (row.channels) + " channels, blocks of "
                      + juce::String (row.block));
        auto host = loadBundle();
        ASSERT_NE (host, nullptr);
        ASSERT_TRUE (host->setParameterText ("bypass", "On"));
        // A latency above zero makes the check meaningful; with none, processAligned would have
        // nothing to remove and the test would pass trivially.
        ASSERT_GT (host->prepare (row.rate, row.block, row.channels), 0);

        const auto input = noise (row.rate, 0.5, -3.0f, row.channels);
        auto output = input;
        host->processAligned (output, row.block);
        ASSERT_EQ (output.getNumSamples(), input.getNumSamples());
        EXPECT_EQ (maxDelayedDifference (input, output, 0), 0.0f);
    }
}

TEST (AlignedProcessing, AClickAtTheLastSampleComesOutAtTheLastSample)
{
    // Bypassed, and limiting with nothing to limit (WEIGHT 0, far below CEILING).
    struct Row { const char* bypass; float tolerance; };
    // Bypass must be bit exact; the limiter path, with nothing to limit, may differ by rounding up
    // to 1e-6.
    for (const auto row : { Row { "On", 0.0f }, Row { "Off", 1.0e-6f } })
    {
        SCOPED_TRACE (juce::String ("bypass ") + row.bypass);
        auto host = loadBundle();
        ASSERT_NE (host, nullptr);
        ASSERT_TRUE (host->setParameterText ("bypass", row.bypass));
        ASSERT_TRUE (host->setParameterText ("weight", "0"));
        host->prepare (48000.0, 256);

        // 4800 frames, 0.1 s at 48 kHz, silent except for a click at each end. The last click
        // shows up only if the tail is flushed and the delay taken back out.
        juce::AudioBuffer<float> input (2, 4800);
        input.clear();
        const int last = input.getNumSamples() - 1;
        for (int c = 0; c < 2; ++c)
        {
            input.setSample (c, 0, 0.25f);
            input.setSample (c, last, -0.25f);
        }
        auto output = input;
        host->processAligned (output, 256);
        ASSERT_EQ (output.getNumSamples(), input.getNumSamples());
        EXPECT_LE (maxDelayedDifference (input, output, 0), row.tolerance);
        EXPECT_NEAR (output.getSample (0, last), -0.25f, row.tolerance);
    }
}

TEST (AudioPath, BypassSwitchedDuringPlaybackCrossfadesOverTenMilliseconds)
{
    const auto input = noise (48000.0, 0.5, -6.0f);
    // 480 frames are 10 ms at 48 kHz, and the switch falls on frame 20 × 480 = 9600.
    constexpr int switchBlock = 20, blockSize = 480, fade = 480;
    constexpr int switchAt = switchBlock * blockSize;

    // Both renders write the same latency variable; they use identical settings, so the second
    // value stands for both.
    auto render = [&] (bool switchBypass, int& latency)
    {
        auto host = loadBundle();
        EXPECT_NE (host, nullptr);
        host->setParameterText ("gain", "12");
        latency = host->prepare (48000.0, blockSize);
        auto output = input;
        // The callback runs once per block, so bypass is switched on just before block 20, at
        // frame 9600.
        host->process (output, blockSize, [&] (int block, int)
        {
            if (switchBypass && block == switchBlock)
                host->setParameterText ("bypass", "On");
        });
        return output;
    };

    int latency = 0;
    const auto wet = render (false, latency);
    const auto switched = render (true, latency);

    // Before the switch the output is the processed signal; over the next 480
    // frames the wet share falls by one step per frame; then it is the dry
    // input, delayed by the latency, exactly.
    for (int c = 0; c < 2; ++c)
    {
        for (int i = 0; i < switchAt; ++i)
            ASSERT_EQ (switched.getSample (c, i), wet.getSample (c, i)) << i;

        for (int k = 0; k < fade; ++k)
        {
            const int i = switchAt + k;
            const float dry = input.getSample (c, i - latency);
            const float w = wet.getSample (c, i);
            // Frames where wet and dry are within 0.05 are skipped, because dividing by such a
            // small difference would blow rounding up into a large error in the share.
            if (std::abs (w - dry) < 0.05f)
                continue;
            // The output is taken as dry + share × (wet − dry). For k = 0 the expected share is 1
            // − 1/480 ≈ 0.998; by k = 479 it reaches 0.
            const float share = (switched.getSample (c, i) - dry) / (w - dry);
            EXPECT_NEAR (share, 1.0f - (float) (k + 1) / (float) fade, 2.0e-3f) << "frame " << k;
        }

        // After the fade, exact equality again: the dry path is the delayed input, bit for bit.
        for (int i = switchAt + fade; i < input.getNumSamples(); ++i)
            ASSERT_EQ (switched.getSample (c, i), input.getSample (c, i - latency)) << i;
    }
}

TEST (AudioPath, BelowCeilingTheOutputIsTheInputDelayedByTheLatency)
{
    auto host = loadBundle();
    ASSERT_NE (host, nullptr);
    // WEIGHT 0 with noise at −20 dB, far below CEILING, so the limiter has nothing to do and only
    // rounding may remain.
    ASSERT_TRUE (host->setParameterText ("weight", "0"));
    const int latency = host->prepare (48000.0, 512);

    const auto input = noise (48000.0, 1.0, -20.0f);
    auto output = input;
    host->process (output, 512);
    EXPECT_LT (maxDelayedDifference (input, output, latency), 1.0e-6f);
}

TEST (AudioPath, DeltaIsTheGainedInputMinusTheLimitedOutput)
{
    // Must agree with the "9" passed as text below, since the expected delta is computed from this
    // value.
    const float gainDb = 9.0f;
    const auto input = noise (48000.0, 1.0, -6.0f);

    auto render = [&] (bool delta)
    {
        auto host = loadBundle();
        EXPECT_NE (host, nullptr);
        host->setParameterText ("weight", "0");
        host->setParameterText ("gain", "9");
        host->setParameterText ("delta", delta ? "On" : "Off");
        host->prepare (48000.0, 512);
        auto output = input;
        host->process (output, 512);
        // The latency is read back from the instance instead of from prepare, and the two renders
        // must agree on it.
        return std::make_pair (output, host->getInstance().getLatencySamples());
    };

    const auto [limited, latency] = render (false);
    const auto [delta, latency2] = render (true);
    ASSERT_EQ (latency, latency2);

    // 10^(9/20) ≈ 2.818, the linear factor that GAIN 9 applies.
    const float g = std::pow (10.0f, gainDb / 20.0f);
    float worst = 0.0f, deltaPeak = 0.0f;
    for (int c = 0; c < 2; ++c)
        for (int i = latency + 960; i < input.getNumSamples(); ++i)
        {
            const float expected = g * input.getSample (c, i - latency) - limited.getSample (c, i);
            worst = std::max (worst, std::abs (delta.getSample (c, i) - expected));
            deltaPeak = std::max (deltaPeak, std::abs (delta.getSample (c, i)));
        }
    EXPECT_LT (worst, 1.0e-4f);
    // Guards against a delta that matches only because both sides are near zero.
    EXPECT_GT (deltaPeak, 0.1f) << "the limiter worked, so DELTA carries signal";
}

TEST (AudioPath, MonoInMonoOut)
{
    auto host = loadBundle();
    ASSERT_NE (host, nullptr);
    host->setParameterText ("weight", "0");
    host->setParameterText ("bypass", "On");
    // Prepared with one channel, so both the input and output buses must come out mono.
    const int latency = host->prepare (48000.0, 256, 1);
    EXPECT_EQ (host->getInstance().getTotalNumInputChannels(), 1);
    EXPECT_EQ (host->getInstance().getTotalNumOutputChannels(), 1);

    const auto input = noise (48000.0, 0.5, -6.0f, 1);
    auto output = input;
    host->process (output, 256);
    EXPECT_EQ (maxDelayedDifference (input, output, latency), 0.0f);
}

TEST (AudioPath, EmptyBlocksChangeNothing)
{
    auto host = loadBundle();
    ASSERT_NE (host, nullptr);
    host->setParameterText ("weight", "0");
    const int latency = host->prepare (44100.0, 64);

    const auto input = noise (44100.0, 0.2, -20.0f);
    auto output = input;
    // A block of zero samples, handed straight to processBlock between the host's blocks. It must
    // leave the output as if it had never been called.
    juce::AudioBuffer<float> empty (2, 0);
    juce::MidiBuffer midi;
    host->process (output, 64, [&] (int, int) { host->getInstance().processBlock (empty, midi); });
    EXPECT_LT (maxDelayedDifference (input, output, latency), 1.0e-6f);
}

TEST (AudioPath, ClippingInputStaysUnderTheCeiling)
{
    // Up to GAIN +20 into a song that already peaks at -1 dBFS: the samples
    // and the true peak between them stay under CEILING.
    for (const char* gain : { "18", "20" })
    {
        SCOPED_TRACE (gain);
        auto host = loadBundle();
        ASSERT_NE (host, nullptr);
        host->setParameterText ("gain", gain);
        host->setParameterText ("ceiling", "-1.0");
        host->prepare (48000.0, 512);

        TestSignal::Settings s;
        s.kind = TestSignal::Kind::music;
        s.seconds = 4.0;
        s.levelDb = -1.0f;
        auto output = TestSignal::generate (s);
        host->process (output, 512);
        // 10^(−1/20) ≈ 0.891 linear, with 0.01 % slack for the samples; the true peak is allowed
        // 0.001 dB over.
        EXPECT_LE (output.getMagnitude (0, output.getNumSamples()), std::pow (10.0f, -1.0f / 20.0f) * 1.0001f);
        EXPECT_LE (LoudnessReport::measure (output, 48000.0).maxTruePeakDbtp, -1.0f + 0.001f);
    }
}

// LEARN's promise, end to end: the GAIN it finds, played through the real
// plug-in, gives the TARGET loudness (the search works on 0.1 dB steps).
TEST (AudioPath, LearnedGainMeetsTheTargetThroughTheBundle)
{
    TestSignal::Settings s;
    s.kind = TestSignal::Kind::music;
    s.seconds = 20.0;
    s.levelDb = -6.0f;
    const auto input = TestSignal::generate (s);

    for (const float target : { -14.0f, -9.0f })
    {
        SCOPED_TRACE (target);
        LearnSettings settings;
        settings.targetLufs = target;
        // The search sees only the left and right channels of the same song that is then played
        // through the plug-in.
        const auto result = solveLearnGain (input.getReadPointer (0), input.getReadPointer (1), input.getNumSamples(),
                                            s.sampleRate, settings);
        ASSERT_EQ (result.status, LearnStatus::learned);

        auto host = loadBundle();
        ASSERT_NE (host, nullptr);
        // The gain is passed as text with one decimal, e.g. 7.34 becomes "7.3", which matches the
        // search's 0.1 dB steps. 0.2 LU is then allowed on the measured loudness.
        ASSERT_TRUE (host->setParameterText ("gain", juce::String (result.gainDb, 1)));
        host->prepare (s.sampleRate, 512);
        auto output = input;
        host->process (output, 512);
        EXPECT_NEAR (LoudnessReport::measure (output, s.sampleRate).integratedLufs, target, 0.2);
    }
}

// Samples that are not playable (not numbers, infinite, or of magnitude 2^20
// and more), from the host into the real plug-in: they play as silence, in
// every mode and on a mono bus, and leave nothing behind; the output is the
// song's with 0 in their place. The loudest playable ones stay under CEILING.
namespace
{
constexpr double badInputRate = 44100.0;
constexpr int badInputBlock = 256;

struct BundleMode
{
    const char* name;
    // Null for modes that change only GAIN, WEIGHT or the channel count.
    const char* parameter; // switched on, when given
    int channels;
    // Whether the output must stay under CEILING; false for DELTA and BYPASS, whose output is not
    // the limited signal.
    bool limited;
    const char* gain = "12";
    const char* weight = "50";
};

const BundleMode bundleModes[] = {
    { "normal", nullptr, 2, true },
    { "normal, GAIN +24, WEIGHT 100", nullptr, 2, true, "24", "100" },
    { "DELTA", "delta", 2, false },
    { "MATCH", "matchLevel", 2, true },
    { "BYPASS", "bypass", 2, false },
    { "mono", nullptr, 1, true },
};

// The song through a fresh instance, with the case's samples (bad) or with 0
// in their place.
juce::AudioBuffer<float> renderThroughTheBundle (const BundleMode& mode, const badsamples::Case& c, bool bad)
{
    auto host = loadBundle();
    EXPECT_NE (host, nullptr);
    host->setParameterText ("gain", mode.gain);
    host->setParameterText ("weight", mode.weight);
    host->setParameterText ("ceiling", "-1.0");
    if (mode.parameter != nullptr)
        host->setParameterText (mode.parameter, "On");
    host->prepare (badInputRate, badInputBlock, mode.channels);

    TestSignal::Settings s;
    s.kind = TestSignal::Kind::music;
    s.sampleRate = badInputRate;
    s.seconds = 1.5;
    s.levelDb = -3.0f;
    s.channels = mode.channels;
    auto audio = TestSignal::generate (s);
    const int n = audio.getNumSamples();
    // A mono bus has no right channel, so the case writes its right-channel samples into this
    // scratch buffer, and they are never played.
    std::vector<float> noRight ((size_t) n); // a mono bus carries the case's left channel
    float* right = mode.channels > 1 ? audio.getWritePointer (1) : noRight.data();
    // The same song either way: spoil writes the case's samples and clean writes 0 in their place,
    // both told the block size the host will use.
    if (bad)
        c.spoil (audio.getWritePointer (0), right, n, badInputBlock);
    else
        c.clean (audio.getWritePointer (0), right, n, badInputBlock);
    host->process (audio, badInputBlock);
    return audio;
}
} // namespace

class BadInputThroughTheBundle : public ::testing::TestWithParam<badsamples::Case>
{
};
// One test per case from badsamples::cases(), each named by CaseName.
INSTANTIATE_TEST_SUITE_P (EveryCase, BadInputThroughTheBundle, ::testing::ValuesIn (badsamples::cases()),
                          badsamples::CaseName());

TEST_P (BadInputThroughTheBundle, PlaysThemAsSilenceInEveryMode)
{
    constexpr double rate = badInputRate;
    const badsamples::Case& c = GetParam();

    for (const auto& mode : bundleModes)
    {
        SCOPED_TRACE (mode.name);
        // Two fresh instances per mode, so the bad render cannot leave state behind in the clean
        // one.
        const auto bad = renderThroughTheBundle (mode, c, true);
        const auto clean = renderThroughTheBundle (mode, c, false);

        float worst = 0.0f;
        for (int ch = 0; ch < bad.getNumChannels(); ++ch)
            for (int i = 0; i < bad.getNumSamples(); ++i)
            {
                // ASSERT stops at the first sample that is not finite, instead of reporting
                // thousands of them.
                ASSERT_TRUE (std::isfinite (bad.getSample (ch, i))) << "channel " << ch << " at " << i;
                worst = std::max (worst, std::abs (bad.getSample (ch, i) - clean.getSample (ch, i)));
            }
        // The bad samples must be indistinguishable from zeros, up to rounding.
        EXPECT_LE (worst, 1.0e-6f);
        if (mode.limited)
        {
            EXPECT_LE (LoudnessReport::measure (bad, rate).maxTruePeakDbtp, -1.0f + 0.001f);
        }
    }
}

TEST (LoudestPlayableThroughTheBundle, StaysFiniteAndUnderTheCeilingInTheModesThatLimit)
{
    for (const auto& c : badsamples::loudestPlayable())
        for (const auto& mode : bundleModes)
        {
            // Only the limiting modes are checked against the ceiling; DELTA and BYPASS pass these
            // loud samples through unlimited.
            if (! mode.limited)
                continue;
            SCOPED_TRACE (juce::String (c.name) + ", " + mode.name);
            const auto loud = renderThroughTheBundle (mode, c, true);
            for (int ch = 0; ch < loud.getNumChannels(); ++ch)
                for (int i = 0; i < loud.getNumSamples(); ++i)
                    ASSERT_TRUE (std::isfinite (loud.getSample (ch, i))) << "channel " << ch << " at " << i;
            EXPECT_LE (LoudnessReport::measure (loud, badInputRate).maxTruePeakDbtp, -1.0f + 0.001f);
        }
}
