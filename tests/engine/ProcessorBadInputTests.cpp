#include <gtest/gtest.h>

#include "tests/support/BadSamples.h"
#include "engine/MarvestaProcessor.h"
#include "tests/support/ProcessorTestAccess.h"
#include "host/TestSignal.h"
#include "dsp/TruePeakDetector.h"

#include <functional>

// Input samples that are not playable (not numbers, infinite, or of magnitude
// 2^20 and more) count as silence on every path through the processor: the
// output, the meters, MATCH, the readout and LEARN are exactly those of the
// same song with 0 in their place. The loudest playable ones are limited.
namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;
constexpr float ceilingDbtp = -1.0f; // CEILING's default

// How the processor runs: parameters set before the prepare, whether the
// output is the limited signal (so under CEILING), the channel count, which
// processing entry, and a change made before a given block.
struct Mode
{
    const char* name;
    std::vector<std::pair<const char*, float>> settings;
    bool limited = false;
    int channels = 2;
    bool bypassedPath = false;
    std::function<void (MarvestaProcessor&, int blockIndex, const badsamples::Case&)> beforeBlock = {};
};

const std::vector<Mode>& modes()
{
    static const std::vector<Mode> table = {
        { "normal", { { "gain", 12.0f } }, true },
        { "normal, GAIN 0, WEIGHT 0", { { "gain", 0.0f }, { "weight", 0.0f } }, true },
        { "normal, GAIN +24, WEIGHT 100", { { "gain", 24.0f }, { "weight", 100.0f } }, true },
        { "DELTA", { { "gain", 12.0f }, { "delta", 1.0f } } },
        { "DELTA, GAIN +24, WEIGHT 100", { { "gain", 24.0f }, { "weight", 100.0f }, { "delta", 1.0f } } },
        { "MATCH", { { "gain", 12.0f }, { "matchLevel", 1.0f } }, true },
        { "MATCH, GAIN +24, WEIGHT 100", { { "gain", 24.0f }, { "weight", 100.0f }, { "matchLevel", 1.0f } }, true },
        { "BYPASS", { { "gain", 12.0f }, { "bypass", 1.0f } } },
        // The fade mixes the dry and the processed signal over the bad part.
        { "BYPASS fade",
          { { "gain", 12.0f } },
          false,
          2,
          false,
          [] (MarvestaProcessor& p, int b, const badsamples::Case& c) {
              if (b == c.block)
                  setParameter (p, "bypass", 1.0f);
          } },
        { "bypassed path", { { "gain", 12.0f } }, false, 2, true },
        // WEIGHT 0 still runs its band: raised later, it shows what the band kept.
        { "WEIGHT 0, raised after",
          { { "gain", 12.0f }, { "weight", 0.0f } },
          true,
          2,
          false,
          [] (MarvestaProcessor& p, int b, const badsamples::Case& c) {
              if (b == c.end (block) / block + 2)
                  setParameter (p, "weight", 100.0f);
          } },
        // A mono bus carries the case's left channel.
        { "mono", { { "gain", 12.0f } }, true, 1 },
    };
    return table;
}

juce::AudioBuffer<float> song (int channels, double seconds)
{
    TestSignal::Settings s;
    s.kind = TestSignal::Kind::music;
    s.sampleRate = rate;
    s.seconds = seconds;
    s.levelDb = -3.0f;
    s.channels = channels;
    return TestSignal::generate (s);
}

// The song with the case's samples, or with 0 in their place.
juce::AudioBuffer<float> withCase (const badsamples::Case& c, bool bad, int channels, double seconds)
{
    auto audio = song (channels, seconds);
    const int n = audio.getNumSamples();
    std::vector<float> unused ((size_t) n);
    float* left = audio.getWritePointer (0);
    float* right = channels > 1 ? audio.getWritePointer (1) : unused.data();
    if (bad)
        c.spoil (left, right, n, block);
    else
        c.clean (left, right, n, block);
    return audio;
}

std::vector<float> readoutsOf (const LoudnessMeter& meter)
{
    const auto r = meter.readouts();
    return { r.momentaryLufs, r.shortTermLufs, r.integratedLufs, r.loudnessRange,
             r.maxMomentaryLufs, r.maxShortTermLufs, r.maxTruePeakDbtp };
}

struct Render
{
    juce::AudioBuffer<float> audio;
    std::vector<float> in, out;
    float gainReduction = 0.0f;
};

Render render (const Mode& mode, const badsamples::Case& c, bool bad)
{
    MarvestaProcessor p;
    for (const auto& [id, value] : mode.settings)
        setParameter (p, id, value);
    prepare (p, rate, block);

    Render r;
    r.audio = withCase (c, bad, mode.channels, 2.0);
    juce::MidiBuffer midi;
    for (int start = 0, b = 0; start < r.audio.getNumSamples(); start += block, ++b)
    {
        if (mode.beforeBlock)
            mode.beforeBlock (p, b, c);
        juce::AudioBuffer<float> view (r.audio.getArrayOfWritePointers(), mode.channels, start,
                                       std::min (block, r.audio.getNumSamples() - start));
        if (mode.bypassedPath)
            p.processBlockBypassed (view, midi);
        else
            p.processBlock (view, midi);
    }
    r.in = readoutsOf (p.getInputMeter());
    r.out = readoutsOf (p.getOutputMeter());
    r.gainReduction = p.getGainReductionDb();
    return r;
}

float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    float worst = 0.0f;
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            worst = std::max (worst, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));
    return worst;
}

double truePeakDbtp (const juce::AudioBuffer<float>& a)
{
    TruePeakDetector detector;
    detector.design();
    const float* right = a.getReadPointer (a.getNumChannels() > 1 ? 1 : 0);
    double peak = 0.0;
    for (int i = 0; i < a.getNumSamples(); ++i)
        peak = std::max (peak, detector.process (a.getSample (0, i), right[i]));
    return 20.0 * std::log10 (peak);
}

int firstNonFinite (const juce::AudioBuffer<float>& a)
{
    for (int i = 0; i < a.getNumSamples(); ++i)
        for (int ch = 0; ch < a.getNumChannels(); ++ch)
            if (! std::isfinite (a.getSample (ch, i)))
                return i;
    return -1;
}

// Lets the analysis finish and its hand-off reach the message thread.
LearnResult learnFrom (juce::AudioBuffer<float> audio)
{
    MarvestaProcessor p;
    prepare (p, rate, block);
    p.toggleLearn();
    processInBlocks (p, audio, block);
    p.toggleLearn();
    for (int i = 0; i < 3000 && p.getLearner().getState() == LearnStatus::analysing; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    return p.getLearner().readLearnResult();
}

class ProcessorBadInput : public ::testing::TestWithParam<badsamples::Case>
{
};
INSTANTIATE_TEST_SUITE_P (EveryCase, ProcessorBadInput, ::testing::ValuesIn (badsamples::cases()),
                          badsamples::CaseName());
} // namespace

TEST_P (ProcessorBadInput, EveryModeTreatsThemAsSilence)
{
    for (const auto& mode : modes())
    {
        SCOPED_TRACE (mode.name);
        const auto bad = render (mode, GetParam(), true);
        const auto clean = render (mode, GetParam(), false);
        ASSERT_EQ (firstNonFinite (bad.audio), -1);
        EXPECT_LE (largestDifference (bad.audio, clean.audio), 1.0e-6f);
        EXPECT_EQ (bad.in, clean.in) << "input meter";
        EXPECT_EQ (bad.out, clean.out) << "output meter";
        EXPECT_EQ (bad.gainReduction, clean.gainReduction);
        if (mode.limited)
        {
            EXPECT_LE (truePeakDbtp (bad.audio), ceilingDbtp);
        }
    }
}

class ProcessorLoudestPlayableInput : public ::testing::TestWithParam<badsamples::Case>
{
};
INSTANTIATE_TEST_SUITE_P (EveryCase, ProcessorLoudestPlayableInput,
                          ::testing::ValuesIn (badsamples::loudestPlayable()), badsamples::CaseName());

// They play, and every mode that limits keeps them under CEILING; nothing
// that the meters or the readout show becomes NaN.
TEST_P (ProcessorLoudestPlayableInput, EveryModeKeepsTheOutputFiniteAndTheLimitedOnesUnderTheCeiling)
{
    for (const auto& mode : modes())
    {
        SCOPED_TRACE (mode.name);
        const auto loud = render (mode, GetParam(), true);
        ASSERT_EQ (firstNonFinite (loud.audio), -1);
        if (mode.limited)
        {
            EXPECT_LE (truePeakDbtp (loud.audio), ceilingDbtp);
        }
        for (const auto* readouts : { &loud.in, &loud.out })
            for (const float v : *readouts)
                EXPECT_FALSE (std::isnan (v));
        EXPECT_FALSE (std::isnan (loud.gainReduction));
    }
}

TEST_P (ProcessorBadInput, LearnGetsTheGainOfTheSongWithSilenceInTheirPlace)
{
    const auto bad = learnFrom (withCase (GetParam(), true, 2, 4.0));
    const auto clean = learnFrom (withCase (GetParam(), false, 2, 4.0));
    ASSERT_EQ (clean.status, LearnStatus::learned);
    EXPECT_EQ (bad.status, clean.status);
    EXPECT_EQ (bad.gainDb, clean.gainDb);
    EXPECT_EQ (bad.integratedLufs, clean.integratedLufs);
    EXPECT_EQ (bad.gainReductionDb, clean.gainReductionDb);
}
