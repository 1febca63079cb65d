#include "BadSamples.h"
#include "DspPathTest.h"
#include "TestSignals.h"

#include "LimiterChain.h"
#include "LoudnessMeter.h"
#include "TruePeakDetector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

// Samples that are not numbers or infinite count as silence: the chain and
// the meter give, for a song with such samples, exactly what they give for
// the song with 0 in their place, and keep nothing of them in their state.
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

Song music()
{
    return { testsig::musicLike (0.9, rate, songLength, 3), testsig::musicLike (0.9, rate, songLength, 4) };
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

// GAIN +12 into CEILING -1. With raiseWeightAt, WEIGHT is 0 up to that block
// and 100 from there on, else 50 throughout.
ChainRun runChain (Song song, int raiseWeightAt)
{
    LimiterChain chain;
    chain.prepare (rate);
    chain.setParameters (12.0f, ceiling, raiseWeightAt >= 0 ? 0.0f : 50.0f, 50.0f);
    chain.reset();

    ChainRun run;
    run.delta = { std::vector<float> (songLength), std::vector<float> (songLength) };
    run.gains.resize (songLength);
    for (int p = 0, b = 0; p < songLength; p += block, ++b)
    {
        if (b == raiseWeightAt)
            chain.setParameters (12.0f, ceiling, 100.0f, 50.0f);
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

TEST_P (NonFiniteInput, LimiterChainTreatsThemAsSilence)
{
    for (const auto& c : badsamples::cases())
    {
        // WEIGHT 0 over the bad part still runs the band, so raising it
        // afterwards shows whether the band kept anything of them.
        for (const int raiseWeightAt : { -1, c.end (block) / block + 2 })
        {
            SCOPED_TRACE (::testing::Message() << c.name << (raiseWeightAt < 0 ? ", WEIGHT 50" : ", WEIGHT 0 then 100"));
            const auto bad = runChain (withCase (c, true), raiseWeightAt);
            const auto clean = runChain (withCase (c, false), raiseWeightAt);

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
