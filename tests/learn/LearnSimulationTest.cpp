#include "tests/learn/LearnTestSupport.h"

#include "dsp/LimiterChain.h"
#include "dsp/LoudnessMeter.h"
#include "learn/LearnSearch.h"
#include "learn/LearnSimulation.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

namespace
{
double meterIntegrated (const float* left, const float* right, int count, double sampleRate)
{
    LoudnessMeter meter;
    meter.prepare (sampleRate);
    const float* channels[2] = { left, right };
    meter.process (channels, count);
    return (double) meter.readouts().integratedLufs;
}

int latencyAt (double sampleRate)
{
    LimiterChain chain;
    chain.prepare (sampleRate);
    return chain.getLatencySamples();
}
} // namespace

// With the chain transparent (0 dB, no WEIGHT, far below the ceiling) the
// simulation must meter exactly the captured samples: not the chain's delay
// before them, and every one of them up to the last.
TEST (LearnSimulation, MetersExactlyTheCapturedSamples)
{
    // 0.7 s: the last 400 ms loudness block ends on the last captured sample.
    const auto music = musicCapture (0.7, 48000.0, -20.0f);
    const int latency = latencyAt (48000.0);
    ASSERT_EQ (latency, 82);

    const double expected = meterIntegrated (music.l(), music.r(), music.count(), 48000.0);
    ASSERT_TRUE (std::isfinite (expected));
    // The check can tell: losing the tail, or metering the delay first, moves the value.
    ASSERT_NE (meterIntegrated (music.l(), music.r(), music.count() - latency, 48000.0), expected);
    auto delayed = silenceCapture (latency);
    delayed.append (music);
    ASSERT_NE (meterIntegrated (delayed.l(), delayed.r(), music.count(), 48000.0), expected);

    const auto m = simulateChainAtGain (music.l(), music.r(), music.count(), 48000.0, 0.0f,
                                        transparentSettings (true));
    EXPECT_EQ (m.integratedLufs, expected);
    EXPECT_EQ (m.gainReductionDb, 0.0);
    EXPECT_TRUE (m.valid);
}

TEST (LearnSimulation, ActivityComesFromTheRawCapture)
{
    // 0.15 s at -6 dBFS, then 1.85 s at -46 dBFS: at +24 dB the loud part is
    // limited hard and the quiet part (-22 dBFS then) not at all.
    auto capture = sineCapture (0.15, -6.0f);
    capture.append (sineCapture (1.85, -46.0f));
    const auto quietOnly = sineCapture (2.0, -46.0f);
    LearnSettings mix = transparentSettings (false);

    const auto m = simulateChainAtGain (capture.l(), capture.r(), capture.count(), 48000.0, 24.0f, mix);
    ASSERT_TRUE (m.valid);
    // Only the loud blocks count: had the quiet ones counted (92% of the
    // samples), the 90th percentile would be about 0 dB.
    EXPECT_GT (m.gainReductionDb, 15.0);

    const auto q = simulateChainAtGain (quietOnly.l(), quietOnly.r(), quietOnly.count(), 48000.0, 24.0f, mix);
    EXPECT_FALSE (q.valid);
    EXPECT_EQ (q.gainReductionDb, 0.0);
    EXPECT_GT (q.integratedLufs, -30.0); // the meter still measured the raised signal
}

TEST (LearnSimulation, OneSampleAtMinus40DbfsMakesItsBlockActive)
{
    struct Row { const char* name; int count; int index; bool right; float value; bool valid; };
    const Row rows[] = {
        { "left at 0.01", 4800, 1234, false, 0.01f, true },
        { "right at -0.01", 4800, 2400, true, -0.01f, true },
        { "just below", 4800, 1234, false, 0.0099f, false },
        { "last sample of a short last block", 1000, 999, false, 0.01f, true },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        auto capture = silenceCapture (row.count);
        (row.right ? capture.right : capture.left)[(size_t) row.index] = row.value;
        const auto m = simulateChainAtGain (capture.l(), capture.r(), capture.count(), 48000.0, 0.0f,
                                            transparentSettings (false));
        EXPECT_EQ (m.valid, row.valid);
    }
}

TEST (LearnSimulation, NothingToMeasureReportsNoLoudness)
{
    const auto music = musicCapture (1.0);
    {
        SCOPED_TRACE ("empty capture");
        const auto m = simulateChainAtGain (music.l(), music.r(), 0, 48000.0, 6.0f, {});
        EXPECT_EQ (m.integratedLufs, -100.0);
        EXPECT_EQ (m.gainReductionDb, 0.0);
        EXPECT_FALSE (m.valid);
    }
    {
        SCOPED_TRACE ("cancelled");
        const std::atomic<bool> cancel { true };
        const auto m = simulateChainAtGain (music.l(), music.r(), music.count(), 48000.0, 6.0f, {}, &cancel);
        EXPECT_EQ (m.integratedLufs, -100.0);
        EXPECT_EQ (m.gainReductionDb, 0.0);
        EXPECT_FALSE (m.valid);
    }
}

TEST (LearnSimulation, DifferenceIsMeasuredValueMinusTarget)
{
    const auto music = musicCapture (1.0);
    LearnInputs inputs;
    inputs.samples = CaptureView (music.l(), music.r());
    inputs.count = music.count();
    inputs.sampleRate = 48000.0;

    LearnCandidate master, mix;
    master.gainDb = mix.gainDb = 9.0;
    inputs.settings.master = true;
    inputs.target = -14.0;
    evaluateCandidate (master, inputs);
    inputs.settings.master = false;
    inputs.target = 3.0;
    evaluateCandidate (mix, inputs);

    EXPECT_TRUE (master.valid && mix.valid);
    EXPECT_EQ (master.difference, master.integratedLufs + 14.0);
    EXPECT_EQ (mix.difference, mix.gainReductionDb - 3.0);
    EXPECT_GT (mix.gainReductionDb, 0.0);
    // The reduction is reported on the histogram's 0.01 dB grid.
    EXPECT_NEAR (mix.gainReductionDb * 100.0, std::round (mix.gainReductionDb * 100.0), 1e-6);
}

// The whole search on a song-like signal, with the real simulation on
// candidate threads: the learned GAIN meets the target at 0.1 dB resolution.
TEST (LearnSearchEndToEnd, MeetsTheTargetOnMusic)
{
    const auto music = musicCapture (10.0);

    struct Row { bool master; float target; };
    const Row rows[] = { { true, -14.0f }, { false, 3.0f } };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (std::string (row.master ? "MASTER " : "MIX ") + std::to_string (row.target));
        LearnSettings settings; // CEILING -1, WEIGHT 50, RELEASE 50
        settings.master = row.master;
        (row.master ? settings.targetLufs : settings.targetGr) = row.target;

        const auto result = solveLearnGain (music.l(), music.r(), music.count(), 48000.0, settings);
        ASSERT_TRUE (result.status == LearnStatus::learned || result.status == LearnStatus::tooMuchReduction);
        EXPECT_TRUE (isGainStep (result.gainDb)) << result.gainDb;

        // The reported values are those of the simulated output at the learned
        // gain, measured in segments: within the merge's tolerance of a run of
        // the whole song.
        const auto check = simulateChainAtGain (music.l(), music.r(), music.count(), 48000.0, result.gainDb, settings);
        EXPECT_NEAR (check.integratedLufs, result.integratedLufs, 0.01);
        EXPECT_NEAR (check.gainReductionDb, result.gainReductionDb, 0.01);
        if (row.master)
            EXPECT_NEAR (check.integratedLufs, row.target, 0.2);
        else
            EXPECT_NEAR (check.gainReductionDb, row.target, 0.2);
    }
}
