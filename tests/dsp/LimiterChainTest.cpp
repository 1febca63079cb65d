#include "tests/dsp/DspPathTest.h"
#include "tests/dsp/ReferenceDsp.h"
#include "tests/dsp/TestSignals.h"

#include "dsp/LimiterChain.h"
#include "dsp/LoudnessMeter.h"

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

double relativeGainError (double actual, double expected)
{
    return std::fabs (actual - expected) / std::max (std::fabs (expected), 1e-12);
}

// Where a lone sample of 2.0 in silence leaves the chain, and the gain that
// carries it: the gain falls over the samples before it and holds after it.
struct LonePeak
{
    int out = 0;          // samples from input to output
    int fall = 0;         // samples the gain falls before the peak leaves
    int hold = 0;         // samples at the lowest gain, the peak's own included
    float level = 0.0f;   // the peak as it leaves
};

LonePeak lonePeak (double sampleRate, float ceiling)
{
    auto chain = makeChain (sampleRate, 0.0f, ceiling, 0.0f, 50.0f);
    const int at = 100;
    Stereo s ((size_t) (sampleRate * 0.05));
    s.left[at] = 2.0f;
    std::vector<float> gains;
    runInChunks (chain, s, 512, &gains);

    LonePeak p;
    size_t loudest = 0;
    for (size_t i = 0; i < s.size(); ++i)
        if (std::fabs (s.left[i]) > std::fabs (s.left[loudest]))
            loudest = i;
    p.out = (int) loudest - at;
    p.level = s.left[loudest];
    const auto lowest = gains[loudest];
    const auto firstFall = std::find_if (gains.begin(), gains.end(), [] (float g) { return g < 1.0f; }) - gains.begin();
    p.fall = (int) loudest - (int) firstFall;
    while (gains[loudest + (size_t) p.hold] == lowest)
        ++p.hold;
    return p;
}

// Samples that a GAIN change takes to reach its new value.
int gainRampLength (double sampleRate)
{
    auto chain = makeChain (sampleRate);
    const int latency = chain.getLatencySamples();
    const int n = latency + (int) (sampleRate * 0.05);
    Stereo warm ((size_t) n), s ((size_t) n);
    std::fill (warm.left.begin(), warm.left.end(), 0.1f);
    std::fill (s.left.begin(), s.left.end(), 0.1f);
    runInChunks (chain, warm, 64);
    chain.setParameters (6.0f, 0.0f, 0.0f, 50.0f);
    runInChunks (chain, s, 64);
    const float reached = s.left.back();
    const auto first = std::find (s.left.begin(), s.left.end(), reached) - s.left.begin();
    return (int) first - latency + 1;
}

// The release coefficient that the gain's recovery after a lone peak shows:
// once the hold is over, the gain in dB shrinks by 1 - c every sample.
double releaseCoefficientAfterAPeak (LimiterChain& chain, double sampleRate)
{
    const int at = 100;
    const int span = 500;
    const int start = at + chain.getLatencySamples() + (int) std::lround (sampleRate * 0.012) + 2 * chain.getLookahead() + 60;
    Stereo s ((size_t) (start + span + 1));
    s.left[at] = 2.0f;
    std::vector<float> gains;
    runInChunks (chain, s, 512, &gains);
    const double first = gainToDb (gains[(size_t) start]);
    const double last = gainToDb (gains[(size_t) (start + span)]);
    return 1.0 - std::pow (last / first, 1.0 / span);
}
} // namespace

TEST (LimiterChainTiming, LatencyLookaheadHoldAndRampFollowTheSampleRate)
{
    LimiterChain fresh;
    EXPECT_EQ (fresh.getLookahead(), 66);
    EXPECT_EQ (fresh.getLatencySamples(), 76);
    EXPECT_EQ (fresh.getBlockMinGain(), 1.0);

    // The look-ahead lround(sr x 1.5 ms) and the interpolator's 10 samples
    // make the delay; the gain falls over look-ahead + 1 samples, holds for
    // lround(sr x 12 ms) + 1 and a GAIN change ramps over 20 ms.
    struct Case { double sr; float ceiling; int lookahead, latency, fall, hold, ramp; };
    const Case cases[] = { { 44100.0, 0.0f, 66, 76, 67, 530, 882 }, { 48000.0, -1.0f, 72, 82, 73, 577, 960 },
                           { 96000.0, -3.0f, 144, 154, 145, 1153, 1920 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sr);
        LimiterChain chain;
        chain.prepare (c.sr);
        EXPECT_EQ (chain.getLookahead(), c.lookahead);
        EXPECT_EQ (chain.getLatencySamples(), c.latency);

        const auto peak = lonePeak (c.sr, c.ceiling);
        EXPECT_EQ (peak.out, c.latency);
        EXPECT_EQ (peak.fall, c.fall);
        EXPECT_EQ (peak.hold, c.hold);
        // It leaves at CEILING minus 0.3 dB, less the interpolator's gain on a lone sample.
        EXPECT_NEAR (peak.level, dbToGain (c.ceiling - 0.3) / 1.0006366, 5e-5) << "ceiling " << c.ceiling;

        EXPECT_EQ (gainRampLength (c.sr), c.ramp);
    }
}

TEST (LimiterChainParameters, ReleaseSetsTheRecoveryTimeConstant)
{
    struct Case { double sr; float release; double timeSamples; };
    const Case cases[] = { { 48000.0, 0.0f, 1440.0 }, { 48000.0, 50.0f, 720.0 }, { 48000.0, 100.0f, 360.0 },
                           { 48000.0, 150.0f, 360.0 }, { 96000.0, 0.0f, 2880.0 } };
    for (const auto& c : cases)
    {
        auto chain = makeChain (c.sr, 0.0f, 0.0f, 0.0f, c.release);
        const double expected = 1.0 - std::exp (-1.0 / c.timeSamples);
        EXPECT_NEAR (releaseCoefficientAfterAPeak (chain, c.sr), expected, expected * 1e-4)
            << c.sr << " Hz, release " << c.release;
    }

    // A new sample rate keeps RELEASE and sets the coefficient for the new rate.
    auto chain = makeChain (48000.0, 0.0f, 0.0f, 0.0f, 0.0f);
    chain.prepare (96000.0);
    const double expected = 1.0 - std::exp (-1.0 / 2880.0);
    EXPECT_NEAR (releaseCoefficientAfterAPeak (chain, 96000.0), expected, expected * 1e-4);
}

// WEIGHT and RELEASE beyond 0..100 act as their nearest bound.
TEST (LimiterChainParameters, WeightAndReleaseBeyondTheirRangeActAsTheirBounds)
{
    const double sr = 48000.0;
    const auto l = testsig::musicLike (0.9, sr, 24000, 41);
    const auto r = testsig::musicLike (0.9, sr, 24000, 42);
    auto run = [&] (float weight, float release)
    {
        auto chain = makeChain (sr, 12.0f, -1.0f, weight, release);
        Stereo s;
        s.left = l;
        s.right = r;
        runInChunks (chain, s, 300);
        return s.left;
    };
    EXPECT_EQ (run (130.0f, 150.0f), run (100.0f, 100.0f));
    EXPECT_EQ (run (-5.0f, -20.0f), run (0.0f, 0.0f));
    EXPECT_NE (run (100.0f, 100.0f), run (0.0f, 0.0f));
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

        EXPECT_EQ (chain.getBlockMinGain(), 1.0);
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
    ref::Limiter slow;
    slow.prepare (sr);
    slow.setParameters (12.0f, -1.0f, 0.0f, 50.0f);
    slow.reset();

    const int n = LimiterChain::averageRebuildInterval + 2000;
    Stereo s, t;
    s.left = s.right = t.left = t.right = testsig::sine (1000.0, 0.5, sr, n);
    std::vector<float> gains (s.size()), slowGains (s.size());

    // The rebuild falls inside the second call, as it does for any block size.
    const int before = LimiterChain::averageRebuildInterval - 1;
    chain.process (s.left.data(), s.right.data(), before, nullptr, nullptr, gains.data());
    chain.process (s.left.data() + before, s.right.data() + before, n - before, nullptr, nullptr, gains.data() + before);
    slow.process (t.left.data(), t.right.data(), n, nullptr, nullptr, slowGains.data());

    // Only rounding drift was removed: the gains stay those of the literal loop.
    for (int i = before - 1000; i < n; ++i)
        ASSERT_LE (relativeGainError (gains[(size_t) i], slowGains[(size_t) i]), 1e-6) << i;

    // A steady tone settles to a constant gain; the rebuild adds no step to it.
    const float settled = gains[(size_t) before - 1000];
    EXPECT_LT (settled, 0.5f);
    for (int i = before - 1000; i < before + 1000; ++i)
        ASSERT_NEAR (gains[(size_t) i], settled, 1e-6f) << i;
}

// A call with no samples leaves the chain as it was: what follows comes out
// exactly as from a twin that never had the call. The call falls while a
// GAIN ramp runs and while peaks are released, held, approached and still
// inside the detector, so that every part of the chain carries something
// across it.
TEST (LimiterChain, ZeroSamplesChangeNothing)
{
    auto chain = makeChain (48000.0, 10.0f, -1.0f, 50.0f, 50.0f);
    auto twin = chain;
    Stereo s, t;
    s.left = t.left = testsig::noise (0.05, 1400, 4);
    s.right = t.right = testsig::noise (0.05, 1400, 5);
    s.left[20] = t.left[20] = 2.0f;   // released at the call,
    s.left[100] = t.left[100] = 1.2f; // towards this one, still held;
    s.left[650] = t.left[650] = 1.5f; // its gain is falling at the call;
    s.left[695] = t.left[695] = 2.0f; // still in the detector at the call

    for (auto* c : { &chain, &twin })
    {
        auto& x = c == &chain ? s : t;
        c->process (x.left.data(), x.right.data(), 600, nullptr, nullptr, nullptr);
        c->setParameters (12.0f, -1.0f, 50.0f, 50.0f);
        c->process (x.left.data() + 600, x.right.data() + 600, 100, nullptr, nullptr, nullptr);
    }
    chain.process (s.left.data() + 700, s.right.data() + 700, 0, nullptr, nullptr, nullptr);
    EXPECT_EQ (chain.getBlockMinGain(), 1.0);

    std::vector<float> gains (700), twinGains (700);
    chain.process (s.left.data() + 700, s.right.data() + 700, 700, nullptr, nullptr, gains.data());
    twin.process (t.left.data() + 700, t.right.data() + 700, 700, nullptr, nullptr, twinGains.data());
    EXPECT_LT (twin.getBlockMinGain(), 0.9) << "the peak left after the call";
    EXPECT_EQ (s.left, t.left);
    EXPECT_EQ (s.right, t.right);
    EXPECT_EQ (gains, twinGains);
    EXPECT_EQ (chain.getBlockMinGain(), twin.getBlockMinGain());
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
                    const double meterMargin = ceiling - (double) meter.readouts().maxTruePeakDbtp;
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
// calls, uneven chunks, DELTA and per-sample gains, several sample rates, on
// each kernel path.
class LimiterChainOnEachPath : public OnEachDspPath
{
};
MARVESTA_ON_EACH_DSP_PATH (LimiterChainOnEachPath);

TEST_P (LimiterChainOnEachPath, MatchesTheStraightforwardReference)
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
        ASSERT_EQ (chain.getDspPath(), GetParam());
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
            ASSERT_LE (relativeGainError (chain.getBlockMinGain(), slow.blockMinGain), 1e-6);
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
            ASSERT_LE (relativeGainError (gainsA[i], gainsB[i]), 1e-6) << i;
            worst = std::max (worst, relativeGainError (gainsA[i], gainsB[i]));
        }
        EXPECT_LT (chain.getBlockMinGain(), 1.0);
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
        EXPECT_GE (chain.getLookahead(), 0) << sr;
        Stereo s (4096);
        for (size_t i = 0; i < s.size(); ++i)
            s.left[i] = s.right[i] = 0.8f * (float) std::sin (0.05 * (double) i);
        runInChunks (chain, s, 256);
        for (size_t i = 0; i < s.size(); ++i)
            ASSERT_TRUE (std::isfinite (s.left[i]) && std::isfinite (s.right[i])) << sr << " at " << i;
    }
}
