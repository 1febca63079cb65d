#include "ReferenceDsp.h"
#include "TestSignals.h"

#include "LimiterChain.h"
#include "LoudnessMeter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <vector>

using testsig::dbToGain;
using testsig::gainToDb;

namespace
{
struct Stereo
{
    std::vector<float> left, right;
    explicit Stereo (size_t n = 0) : left (n, 0.0f), right (n, 0.0f) {}
    size_t size() const { return left.size(); }
};

LimiterChain makeChain (double sampleRate, float gainDb = 0.0f, float ceiling = 0.0f, float weight = 0.0f,
                        float release = 50.0f)
{
    LimiterChain chain;
    chain.prepare (sampleRate);
    chain.setParameters (gainDb, ceiling, weight, release);
    chain.reset();
    return chain;
}

void runInChunks (LimiterChain& chain, Stereo& s, int chunk, std::vector<float>* gains = nullptr)
{
    if (gains)
        gains->assign (s.size(), 0.0f);
    for (size_t p = 0; p < s.size(); p += (size_t) chunk)
    {
        const int n = (int) std::min (s.size() - p, (size_t) chunk);
        chain.process (s.left.data() + p, s.right.data() + p, n, nullptr, nullptr,
                       gains ? gains->data() + p : nullptr);
    }
}

double relativeError (double actual, double expected)
{
    return std::fabs (actual - expected) / std::max (std::fabs (expected), 1e-12);
}
} // namespace

TEST (LimiterChainSizes, FollowTheSampleRate)
{
    LimiterChain fresh;
    EXPECT_EQ (fresh.lookahead, 66);
    EXPECT_EQ (fresh.sampleRate, 44100.0);
    EXPECT_EQ (fresh.blockMinGain, 1.0);

    struct Case { double sr; int lookahead, window, hold, line, ramp; };
    const Case cases[] = { { 44100.0, 66, 67, 530, 77, 882 }, { 48000.0, 72, 73, 577, 83, 960 },
                           { 96000.0, 144, 145, 1153, 155, 1920 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sr);
        LimiterChain chain;
        chain.prepare (c.sr);
        EXPECT_EQ (chain.lookahead, c.lookahead);
        EXPECT_EQ (chain.lookaheadMinimum.window, c.window);
        EXPECT_EQ ((int) chain.averageRing.size(), c.window);
        EXPECT_EQ (chain.holdMinimum.window, c.hold);
        for (int ch = 0; ch < 2; ++ch)
        {
            EXPECT_EQ ((int) chain.processedDelay[(size_t) ch].size(), c.line);
            EXPECT_EQ ((int) chain.inputDelay[(size_t) ch].size(), c.line);
        }
        chain.setParameters (6.0f, 0.0f, 0.0f, 50.0f);
        EXPECT_EQ (chain.gainRampRemaining, c.ramp);
    }
}

TEST (LimiterChainParameters, ReleaseCeilingAndWeightMapping)
{
    LimiterChain chain;
    chain.prepare (48000.0);
    struct Case { float release; double timeSamples; };
    for (const Case& c : { Case { 0.0f, 1440.0 }, Case { 50.0f, 720.0 }, Case { 100.0f, 360.0 }, Case { 150.0f, 360.0 } })
    {
        chain.setParameters (0.0f, -1.0f, 50.0f, c.release);
        EXPECT_NEAR (chain.releaseCoefficient, 1.0 - std::exp (-1.0 / c.timeSamples), 1e-15) << "release " << c.release;
    }
    EXPECT_NEAR (chain.ceilingGain, dbToGain (-1.3), 1e-15);
    EXPECT_EQ (chain.weightAmount, 0.25);
    chain.setParameters (0.0f, -1.0f, 130.0f, 50.0f);
    EXPECT_EQ (chain.weightAmount, 0.5);
    chain.setParameters (0.0f, -1.0f, -5.0f, 50.0f);
    EXPECT_EQ (chain.weightAmount, 0.0);

    // The release coefficient follows a new sample rate with the kept RELEASE.
    chain.setParameters (0.0f, -1.0f, 0.0f, 0.0f);
    chain.prepare (96000.0);
    EXPECT_NEAR (chain.releaseCoefficient, 1.0 - std::exp (-1.0 / 2880.0), 1e-15);
}

// A lone sample of 2.0 at 48 kHz, GAIN 0, CEILING 0, WEIGHT 0, RELEASE 50.
TEST (LimiterChain, SingleSampleGetsExactlyItsNeededGain)
{
    auto chain = makeChain (48000.0);
    const int n = 2000, at = 100;
    Stereo s (n);
    s.left[at] = 2.0f;
    std::vector<float> gains;
    runInChunks (chain, s, 512, &gains);

    const int out = at + 82;
    size_t loudest = 0;
    for (size_t i = 0; i < s.size(); ++i)
        if (std::fabs (s.left[i]) > std::fabs (s.left[loudest]))
            loudest = i;
    EXPECT_EQ ((int) loudest, out);
    EXPECT_NEAR (s.left[out], 0.9654, 5e-5);
    EXPECT_LE (s.left[out], dbToGain (-0.3));
    EXPECT_NEAR (dbToGain (-0.3), 0.96605, 5e-6);

    const float lowest = *std::min_element (gains.begin(), gains.end());
    EXPECT_NEAR (lowest, 0.4827, 5e-5);
    EXPECT_EQ (gains[out], lowest);

    const auto firstFall = std::find_if (gains.begin(), gains.end(), [] (float g) { return g < 1.0f; }) - gains.begin();
    EXPECT_EQ (out - firstFall, 73) << "the gain starts falling 73 samples before the peak";
    for (int i = (int) firstFall; i < out; ++i)
        EXPECT_GT (gains[(size_t) i], gains[(size_t) i + 1]) << "falls steadily, at " << i;

    for (int k = 0; k <= 576; ++k)
        ASSERT_EQ (gains[(size_t) (out + k)], lowest) << "hold at +" << k;
    EXPECT_GT (gains[(size_t) out + 577], lowest) << "release after the hold";
    EXPECT_EQ (s.right[out], 0.0f);
}

TEST (LimiterChain, QuietSignalPassesDelayedAndDeltaIsMinusTheHarmonics)
{
    const double sr = 48000.0;
    const auto l = testsig::musicLike (0.3, sr, 9600, 3);
    const auto r = testsig::sine (300.0, 0.2, sr, 9600);

    for (float weight : { 0.0f, 50.0f })
    {
        SCOPED_TRACE (weight);
        auto chain = makeChain (sr, 0.0f, 0.0f, weight, 50.0f);
        Stereo s;
        s.left = l;
        s.right = r;
        Stereo delta (s.size());
        std::vector<float> gains (s.size());
        chain.process (s.left.data(), s.right.data(), (int) s.size(), delta.left.data(), delta.right.data(), gains.data());

        EXPECT_EQ (chain.blockMinGain, 1.0);
        for (size_t i = 0; i < s.size(); ++i)
        {
            ASSERT_EQ (gains[i], 1.0f);
            const float inL = i >= 82 ? l[i - 82] : 0.0f;
            const float inR = i >= 82 ? r[i - 82] : 0.0f;
            if (weight == 0.0f)
            {
                ASSERT_EQ (s.left[i], inL) << i;
                ASSERT_EQ (s.right[i], inR) << i;
                ASSERT_EQ (delta.left[i], 0.0f);
                ASSERT_EQ (delta.right[i], 0.0f);
            }
            else
            {
                // DELTA is the gained input minus the output: the harmonics, negated.
                ASSERT_NEAR (delta.left[i], inL - s.left[i], 1e-6f) << i;
                ASSERT_NEAR (delta.right[i], inR - s.right[i], 1e-6f) << i;
            }
        }
        if (weight > 0.0f)
        {
            float maxDelta = 0.0f;
            for (float d : delta.right)
                maxDelta = std::max (maxDelta, std::fabs (d));
            EXPECT_GT (maxDelta, 1e-4f) << "WEIGHT added something";
        }
    }
}

TEST (LimiterChain, GainChangeRampsOverTwentyMillisecondsUnlessReset)
{
    const double sr = 48000.0;
    const double target = std::pow (10.0, (double) 6.0f / 20.0);
    const int n = 3000;

    auto ramped = makeChain (sr);
    Stereo warm (200);
    std::fill (warm.left.begin(), warm.left.end(), 0.1f);
    std::fill (warm.right.begin(), warm.right.end(), 0.1f);
    runInChunks (ramped, warm, 64);

    ramped.setParameters (6.0f, 0.0f, 0.0f, 50.0f);
    Stereo s (n);
    std::fill (s.left.begin(), s.left.end(), 0.1f);
    std::fill (s.right.begin(), s.right.end(), 0.1f);
    runInChunks (ramped, s, 100);
    // Output k belongs to the input 82 samples before it: sample k - 82 of this run.
    for (int k = 82; k < n; ++k)
    {
        const int step = k - 82 + 1;
        const double expected = step >= 960 ? target : 1.0 + step * (target - 1.0) / 960.0;
        ASSERT_NEAR (s.left[(size_t) k], 0.1 * expected, 2e-7) << k;
    }
    EXPECT_EQ (s.left[82 + 959], (float) (0.1f * target)) << "the ramp ends exactly on the target";

    auto jumped = makeChain (sr);
    runInChunks (jumped, warm, 64);
    jumped.setParameters (6.0f, 0.0f, 0.0f, 50.0f);
    jumped.reset();
    Stereo t (n);
    std::fill (t.left.begin(), t.left.end(), 0.1f);
    runInChunks (jumped, t, 100);
    for (int k = 0; k < n; ++k)
        ASSERT_EQ (t.left[(size_t) k], k < 82 ? 0.0f : (float) (0.1f * target)) << k;
}

TEST (LimiterChain, AverageRebuildKeepsTheGainContinuous)
{
    const double sr = 48000.0;
    auto chain = makeChain (sr, 12.0f, -1.0f, 0.0f, 50.0f);
    const int n = LimiterChain::averageRebuildInterval + 2000;
    Stereo s;
    s.left = testsig::sine (1000.0, 0.5, sr, n);
    s.right = s.left;
    std::vector<float> gains (s.size());

    const int before = LimiterChain::averageRebuildInterval - 1;
    chain.process (s.left.data(), s.right.data(), before, nullptr, nullptr, gains.data());
    EXPECT_EQ (chain.averageCount, before);
    const double runningSum = chain.averageSum;
    chain.process (s.left.data() + before, s.right.data() + before, n - before, nullptr, nullptr, gains.data() + before);

    double plainSum = 0.0;
    for (double v : chain.averageRing)
        plainSum += v;
    EXPECT_NEAR (runningSum, plainSum, 1e-9) << "only rounding drift was removed";

    // A steady tone settles to a constant gain; the rebuild adds no step to it.
    const float settled = gains[(size_t) before - 1000];
    EXPECT_LT (settled, 0.5f);
    for (int i = before - 1000; i < before + 1000; ++i)
        ASSERT_NEAR (gains[(size_t) i], settled, 1e-6f) << i;
}

TEST (LimiterChain, ZeroSamplesChangeNothing)
{
    auto chain = makeChain (48000.0, 10.0f, -1.0f, 50.0f, 50.0f);
    Stereo s;
    s.left = testsig::noise (0.8, 700, 4);
    s.right = testsig::noise (0.8, 700, 5);
    runInChunks (chain, s, 700);
    ASSERT_LT (chain.blockMinGain, 1.0);

    const LimiterChain& c = chain;
    const auto snapshot = std::make_tuple (c.currentGain, c.gainRampRemaining, c.averageIndex, c.averageSum, c.averageCount,
                                           c.smoothedGainDb, c.delayWriteIndex, c.truePeak.writeIndex, c.truePeak.history,
                                           c.lookaheadMinimum.counter, c.holdMinimum.head, c.weightBandPass[1][2].s1,
                                           c.processedDelay[0], c.inputDelay[1], c.averageRing);
    chain.process (s.left.data(), s.right.data(), 0, nullptr, nullptr, nullptr);
    EXPECT_EQ (chain.blockMinGain, 1.0);
    EXPECT_TRUE (snapshot == std::make_tuple (c.currentGain, c.gainRampRemaining, c.averageIndex, c.averageSum, c.averageCount,
                                              c.smoothedGainDb, c.delayWriteIndex, c.truePeak.writeIndex, c.truePeak.history,
                                              c.lookaheadMinimum.counter, c.holdMinimum.head, c.weightBandPass[1][2].s1,
                                              c.processedDelay[0], c.inputDelay[1], c.averageRing));
}

// The chain flushes denormals while it runs (filter states decaying through
// silence) and gives the caller its own floating-point mode back.
TEST (LimiterChain, LeavesTheCallersDenormalModeAlone)
{
    auto chain = makeChain (48000.0, 0.0f, -1.0f, 50.0f, 50.0f);
    Stereo s;
    s.left = testsig::sine (200.0, 0.5, 48000.0, 4800);
    s.right = std::vector<float> (4800, 1e-39f); // a denormal input
    volatile double tiny = 1e-310;
    ASSERT_NE (tiny * 0.5, 0.0);
    runInChunks (chain, s, 512);
    EXPECT_NE (tiny * 0.5, 0.0);
    for (float x : s.left)
        ASSERT_TRUE (std::isfinite (x));
}

TEST (LimiterChain, DeltaNeedsBothPointers)
{
    const int n = 512;
    for (int missing = 0; missing < 2; ++missing)
    {
        auto chain = makeChain (48000.0, 12.0f, -1.0f, 50.0f, 50.0f);
        Stereo s;
        s.left = testsig::noise (0.9, n, 6);
        s.right = testsig::noise (0.9, n, 7);
        std::vector<float> given ((size_t) n, 123.0f);
        float* dl = missing == 0 ? nullptr : given.data();
        float* dr = missing == 1 ? nullptr : given.data();
        chain.process (s.left.data(), s.right.data(), n, dl, dr, nullptr);
        EXPECT_TRUE (std::all_of (given.begin(), given.end(), [] (float v) { return v == 123.0f; }));
    }
}

// The look-ahead lets every true peak through at or below CEILING, whatever the
// material and RELEASE, with WEIGHT adding harmonics before the detector.
TEST (LimiterChain, OutputTruePeakStaysUnderTheCeiling)
{
    const double sr = 48000.0;
    const int n = (int) (3.0 * sr);
    const Stereo noise = [&] { Stereo s; s.left = testsig::noise (1.0, n, 11); s.right = testsig::noise (1.0, n, 12); return s; }();
    const Stereo music = [&] { Stereo s; s.left = testsig::musicLike (1.0, sr, n, 13); s.right = testsig::musicLike (1.0, sr, n, 14); return s; }();

    double worstDetectorMargin = 1e9, worstMeterMargin = 1e9;
    for (const Stereo* material : { &noise, &music })
        for (float ceiling : { -3.0f, -1.0f, 0.0f })
            for (float release : { 0.0f, 50.0f, 100.0f })
                for (float weight : { 0.0f, 50.0f, 100.0f })
                {
                    // Material peaking near 0 dBFS with 20 dB of GAIN: driven 20 dB and more into the ceiling.
                    auto chain = makeChain (sr, 20.0f, ceiling, weight, release);
                    Stereo s = *material;
                    runInChunks (chain, s, 512);

                    TruePeakDetector detector;
                    detector.design();
                    double peak = 0.0;
                    for (size_t i = 0; i < s.size(); ++i)
                        peak = std::max (peak, detector.process (s.left[i], s.right[i]));
                    for (int i = 0; i < 30; ++i)
                        peak = std::max (peak, detector.process (0.0, 0.0));

                    LoudnessMeter meter;
                    meter.prepare (sr);
                    const float* channels[] = { s.left.data(), s.right.data() };
                    meter.process (channels, (int) s.size());

                    const double detectorMargin = ceiling - gainToDb (peak);
                    const double meterMargin = ceiling - (double) meter.maxTruePeakDbtp.load();
                    EXPECT_GE (detectorMargin, 0.0) << "ceiling " << ceiling << " release " << release << " weight " << weight;
                    EXPECT_GE (meterMargin, 0.0) << "ceiling " << ceiling << " release " << release << " weight " << weight;
                    EXPECT_LT (detectorMargin, 1.0) << "the limiter works up to the ceiling, not far below";
                    worstDetectorMargin = std::min (worstDetectorMargin, detectorMargin);
                    worstMeterMargin = std::min (worstMeterMargin, meterMargin);
                }
    std::cout << "worst true-peak margin under CEILING: detector " << worstDetectorMargin << " dB, BS.1770 meter "
              << worstMeterMargin << " dB\n";
    RecordProperty ("worstDetectorMarginDb", std::to_string (worstDetectorMargin));
    RecordProperty ("worstMeterMarginDb", std::to_string (worstMeterMargin));
}

// The restructured loop against the literal one: parameter changes between
// calls, uneven chunks, DELTA and per-sample gains, several sample rates.
TEST (LimiterChain, MatchesTheStraightforwardReference)
{
    for (double sr : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (sr);
        const int n = (int) (1.5 * sr);
        const auto srcL = testsig::musicLike (0.6, sr, n, 21);
        const auto srcR = testsig::noise (0.4, n, 22);

        LimiterChain chain;
        ref::Limiter slow;
        chain.prepare (sr);
        slow.prepare (sr);
        chain.setParameters (8.0f, -1.0f, 50.0f, 50.0f);
        slow.setParameters (8.0f, -1.0f, 50.0f, 50.0f);
        chain.reset();
        slow.reset();

        Stereo a, b;
        a.left = b.left = srcL;
        a.right = b.right = srcR;
        Stereo deltaA (a.size()), deltaB (a.size());
        std::vector<float> gainsA (a.size()), gainsB (a.size());

        const int chunks[] = { 512, 1, 37, 4096, 333, 2, 700 };
        const float settings[][4] = { { 8, -1, 50, 50 }, { 14, -3, 0, 0 }, { 2, 0, 100, 100 }, { 20, -0.5f, 73, 21 } };
        size_t pos = 0;
        for (int k = 0; pos < a.size(); ++k)
        {
            if (k % 5 == 4)
            {
                const auto& p = settings[(k / 5) % 4];
                chain.setParameters (p[0], p[1], p[2], p[3]);
                slow.setParameters (p[0], p[1], p[2], p[3]);
            }
            const int m = (int) std::min (a.size() - pos, (size_t) chunks[k % 7]);
            const bool withDelta = k % 3 != 0;
            chain.process (a.left.data() + pos, a.right.data() + pos, m, withDelta ? deltaA.left.data() + pos : nullptr,
                           withDelta ? deltaA.right.data() + pos : nullptr, gainsA.data() + pos);
            slow.process (b.left.data() + pos, b.right.data() + pos, m, withDelta ? deltaB.left.data() + pos : nullptr,
                          withDelta ? deltaB.right.data() + pos : nullptr, gainsB.data() + pos);
            ASSERT_LE (relativeError (chain.blockMinGain, slow.blockMinGain), 1e-6);
            pos += (size_t) m;
        }

        double worst = 0.0;
        for (size_t i = 0; i < a.size(); ++i)
        {
            const double scale = 1e-6 * std::max ({ std::fabs ((double) b.left[i]), std::fabs ((double) b.right[i]), 1e-6 });
            ASSERT_NEAR (a.left[i], b.left[i], scale) << i;
            ASSERT_NEAR (a.right[i], b.right[i], scale) << i;
            ASSERT_NEAR (deltaA.left[i], deltaB.left[i], 1e-6 * std::max (std::fabs ((double) deltaB.left[i]), 1e-6)) << i;
            ASSERT_NEAR (deltaA.right[i], deltaB.right[i], 1e-6 * std::max (std::fabs ((double) deltaB.right[i]), 1e-6)) << i;
            ASSERT_LE (relativeError (gainsA[i], gainsB[i]), 1e-6) << i;
            worst = std::max (worst, relativeError (gainsA[i], gainsB[i]));
        }
        EXPECT_LT (chain.blockMinGain, 1.0);
    }
}

// A rate of 0 (a host that never says) or one too low for the WEIGHT band
// still gives finite audio: no look-ahead, and no harmonics where the band
// cannot exist.
TEST (LimiterChain, UnusableSampleRatesGiveFiniteOutput)
{
    for (const double sr : { 0.0, -44100.0, 500.0 })
    {
        auto chain = makeChain (sr, 12.0f, -1.0f, 100.0f, 50.0f);
        EXPECT_GE (chain.lookahead, 0) << sr;
        Stereo s (4096);
        for (size_t i = 0; i < s.size(); ++i)
            s.left[i] = s.right[i] = 0.8f * (float) std::sin (0.05 * (double) i);
        runInChunks (chain, s, 256);
        for (size_t i = 0; i < s.size(); ++i)
            ASSERT_TRUE (std::isfinite (s.left[i]) && std::isfinite (s.right[i])) << sr << " at " << i;
    }
}
