#include "tests/support/BadSamples.h"
#include "tests/dsp/DspPathTest.h"
#include "tests/dsp/TestSignals.h"

#include "dsp/FiniteSamples.h"
#include "dsp/LimiterChain.h"
#include "dsp/LoudnessMeter.h"
#include "dsp/TruePeakDetector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

// Samples that are not playable (not numbers, infinite, or of magnitude 2^20
// and more) count as silence: the chain and the meter give, for a song with
// such samples, exactly what they give for the song with 0 in their place, and
// keep nothing of them in their state. The loudest playable samples are
// limited under CEILING at every GAIN and WEIGHT.
namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;
constexpr int songLength = 48000;
constexpr float ceiling = -1.0f;

struct Song
{
    std::vector<float> left, right;
};

const Song& music()
{
    static const Song song { testsig::musicLike (0.9, rate, songLength, 3), testsig::musicLike (0.9, rate, songLength, 4) };
    return song;
}

// The song with the case's samples (bad), or with 0 in their place (clean).
Song withCase (const badsamples::Case& c, bool bad)
{
    Song s = music();
    if (bad)
        c.spoil (s.left.data(), s.right.data(), songLength, block);
    else
        c.clean (s.left.data(), s.right.data(), songLength, block);
    return s;
}

// What the chain gives for a song, block by block: the audio, DELTA, the
// gain of each sample and the smallest gain of each block.
struct ChainRun
{
    Song out, delta;
    std::vector<float> gains;
    std::vector<double> blockMinGains;
};

// GAIN and WEIGHT into CEILING -1. With raiseWeightAt, WEIGHT goes to 100
// from that block on.
struct Setting
{
    float gain, weight;
    int raiseWeightAt = -1;
};

// Every WEIGHT at both ends of GAIN's range, and WEIGHT 0 over the case, raised
// two blocks after it: the band runs at WEIGHT 0 too, so raising it
// afterwards shows whether the band kept anything of the samples.
std::vector<Setting> settingsFor (const badsamples::Case& c)
{
    std::vector<Setting> all;
    for (const float gain : { 0.0f, 24.0f })
        for (const float weight : { 0.0f, 50.0f, 100.0f })
            all.push_back ({ gain, weight });
    all.push_back ({ 12.0f, 0.0f, c.end (block) / block + 2 });
    return all;
}

std::string describe (const Setting& s)
{
    return "GAIN " + std::to_string ((int) s.gain) + ", WEIGHT " + std::to_string ((int) s.weight)
           + (s.raiseWeightAt >= 0 ? " then 100" : "");
}

ChainRun runChain (Song song, const Setting& setting)
{
    LimiterChain chain;
    chain.prepare (rate);
    chain.setParameters (setting.gain, ceiling, setting.weight, 50.0f);
    chain.reset();

    ChainRun run;
    run.delta = { std::vector<float> (songLength), std::vector<float> (songLength) };
    run.gains.resize (songLength);
    for (int p = 0, b = 0; p < songLength; p += block, ++b)
    {
        if (b == setting.raiseWeightAt)
            chain.setParameters (setting.gain, ceiling, 100.0f, 50.0f);
        const int n = std::min (block, songLength - p);
        chain.process (song.left.data() + p, song.right.data() + p, n, run.delta.left.data() + p,
                       run.delta.right.data() + p, run.gains.data() + p);
        run.blockMinGains.push_back (chain.getBlockMinGain());
    }
    run.out = std::move (song);
    return run;
}

float largestDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    float worst = 0.0f;
    for (size_t i = 0; i < a.size(); ++i)
        worst = std::max (worst, std::fabs (a[i] - b[i]));
    return worst;
}

bool allFinite (const std::vector<float>& v)
{
    return std::all_of (v.begin(), v.end(), [] (float x) { return std::isfinite (x); });
}

double truePeakDb (const Song& s)
{
    TruePeakDetector detector;
    detector.design();
    double peak = 0.0;
    for (size_t i = 0; i < s.left.size(); ++i)
        peak = std::max (peak, detector.process (s.left[i], s.right[i]));
    return testsig::gainToDb (peak);
}

std::vector<float> readoutsOf (const LoudnessMeter& meter)
{
    const auto r = meter.readouts();
    return { r.momentaryLufs, r.shortTermLufs, r.integratedLufs, r.loudnessRange,
             r.maxMomentaryLufs, r.maxShortTermLufs, r.maxTruePeakDbtp };
}

class NonFiniteInput : public OnEachDspPath
{
};
MARVESTA_ON_EACH_DSP_PATH (NonFiniteInput);
} // namespace

TEST (InputRule, NaNInfinityAndFromTwoToTheTwentiethOnCountAsSilence)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    constexpr float largest = std::numeric_limits<float>::max();
    constexpr float bound = finitesamples::firstUnplayable;
    std::uint32_t boundBits;
    std::memcpy (&boundBits, &bound, sizeof boundBits);
    ASSERT_EQ (boundBits, finitesamples::firstUnplayableBits);
    ASSERT_EQ (bound, std::ldexp (1.0f, 20));
    const float underBound = std::nextafter (bound, 0.0f);
    struct Row
    {
        float in, out;
    };
    const Row rows[] = {
        { 0.0f, 0.0f },           { 1.0f, 1.0f },           { -0.5f, -0.5f },
        { 1.0e-40f, 1.0e-40f },   { 1.0e5f, 1.0e5f },       { underBound, underBound },
        { -underBound, -underBound }, { bound, 0.0f },       { -bound, 0.0f },
        { 1.0e9f, 0.0f },         { -1.0e30f, 0.0f },       { largest, 0.0f },
        { -largest, 0.0f },       { inf, 0.0f },            { -inf, 0.0f },
        { nan, 0.0f },            { -nan, 0.0f },
    };
    std::vector<float> in, expected;
    for (const auto& r : rows)
    {
        in.push_back (r.in);
        expected.push_back (r.out);
        EXPECT_EQ (finitesamples::orSilence (r.in), r.out) << r.in;
    }
    std::vector<float> copied (in.size());
    finitesamples::copySilencingUnplayable (in.data(), copied.data(), (int) in.size());
    EXPECT_EQ (copied, expected);
    finitesamples::silenceUnplayable (in.data(), (int) in.size());
    EXPECT_EQ (in, expected);
}

TEST_P (NonFiniteInput, LimiterChainTreatsThemAsSilence)
{
    for (const auto& c : badsamples::cases())
    {
        for (const auto& setting : settingsFor (c))
        {
            SCOPED_TRACE (::testing::Message() << c.name << ", " << describe (setting));
            const auto bad = runChain (withCase (c, true), setting);
            const auto clean = runChain (withCase (c, false), setting);

            for (const auto* v : { &bad.out.left, &bad.out.right, &bad.delta.left, &bad.delta.right, &bad.gains })
                ASSERT_TRUE (allFinite (*v));
            EXPECT_LE (largestDifference (bad.out.left, clean.out.left), 1e-7f);
            EXPECT_LE (largestDifference (bad.out.right, clean.out.right), 1e-7f);
            EXPECT_LE (largestDifference (bad.delta.left, clean.delta.left), 1e-7f);
            EXPECT_LE (largestDifference (bad.delta.right, clean.delta.right), 1e-7f);
            EXPECT_LE (largestDifference (bad.gains, clean.gains), 1e-7f);
            EXPECT_EQ (bad.blockMinGains, clean.blockMinGains);
            EXPECT_LE (truePeakDb (bad.out), ceiling);
        }
    }
}

// Within the bound the chain limits whatever comes: at +24 dB of GAIN and
// WEIGHT 100 the loudest playable samples need about 150 dB of reduction.
TEST_P (NonFiniteInput, LimiterChainHoldsTheCeilingForTheLoudestPlayableSamples)
{
    for (const auto& c : badsamples::loudestPlayable())
        for (const auto& setting : settingsFor (c))
        {
            SCOPED_TRACE (::testing::Message() << c.name << ", " << describe (setting));
            const auto run = runChain (withCase (c, true), setting);
            for (const auto* v : { &run.out.left, &run.out.right, &run.delta.left, &run.delta.right, &run.gains })
                ASSERT_TRUE (allFinite (*v));
            EXPECT_LE (truePeakDb (run.out), ceiling);
        }
}

TEST_P (NonFiniteInput, LoudnessMeterTreatsThemAsSilence)
{
    for (const auto& c : badsamples::cases())
    {
        SCOPED_TRACE (c.name);
        auto bad = withCase (c, true), clean = withCase (c, false);
        LoudnessMeter badMeter, cleanMeter;
        badMeter.prepare (rate);
        cleanMeter.prepare (rate);
        for (int p = 0; p < songLength; p += block)
        {
            const int n = std::min (block, songLength - p);
            const float* badChannels[] = { bad.left.data() + p, bad.right.data() + p };
            const float* cleanChannels[] = { clean.left.data() + p, clean.right.data() + p };
            badMeter.process (badChannels, n);
            cleanMeter.process (cleanChannels, n);
            ASSERT_EQ (readoutsOf (badMeter), readoutsOf (cleanMeter)) << "after sample " << p + n;
        }
        EXPECT_TRUE (std::isfinite (badMeter.readouts().integratedLufs));
        EXPECT_TRUE (std::isfinite (badMeter.readouts().maxTruePeakDbtp));
    }
}
