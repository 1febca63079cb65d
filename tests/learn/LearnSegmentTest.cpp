/*
 * Compares the segmented LEARN simulation with references. A search whose stages are split into
 * segments must measure and learn what a search with whole-song candidates does. A split stage
 * must give the same values whether or not worker threads start, and once the cancel flag is set
 * it must report every candidate as cancelled. The segment plan must cover each candidate's output
 * in order without short pieces. Bin lookups that start from a nearby bin must agree with the
 * logarithmic definition of the bin.
 */
#include "tests/learn/LearnTestSupport.h"

#include "learn/GainReductionBins.h"
#include "learn/LearnSearch.h"
#include "learn/LearnSimulation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace
{
// The bin as the statistic defines it, by the logarithm.
int binByLogarithm (float gain)
{
    const double g = gain;
    long bin = 0;
    // Gains of 1 or more are no reduction and stay in bin 0, and so do NaN and infinity, which
    // fail this comparison. Below 1, the bin is the reduction in 0.01 dB steps, rounded: a gain of
    // 0.5 is about 6.0206 dB, which gives bin 602.
    if (g < 1.0)
        bin = std::lround (-20.0 * std::log10 (std::max (1e-12, g)) / 0.01);
    // Zero and negative gains are floored at 1e-12, which is 240 dB or bin 24000, and are clamped
    // here to the last bin, 6000.
    return (int) std::clamp<long> (bin, 0, 6000);
}
} // namespace

// The search with every stage split into segments against the same search with
// every candidate simulated whole, one thread each: each candidate measures
// within 0.01 LU and 0.01 dB of its whole-song run, and the learned GAIN is
// the same, over songs, sample rates, settings, targets and both modes.
TEST (LearnSegments, SplitSearchLearnsWhatTheWholeSongSearchLearns)
{
    struct Row
    {
        const char* name;
        double seconds, sampleRate;
        std::uint32_t seed;
        float peakDb;
        bool master;
        float target, ceiling, weight, release;
        // Sets both the machine the passes are sized for and the number of pieces a stage may be
        // split into.
        unsigned int threads;
    };
    const Row rows[] = {
        { "MASTER -14, the defaults", 12.0, 48000.0, 1, -6.0f, true, -14.0f, -1.0f, 50.0f, 50.0f, 8 },
        { "MASTER -8, no WEIGHT, fastest release", 16.0, 48000.0, 7, -12.0f, true, -8.0f, -0.3f, 0.0f, 0.0f, 3 },
        { "MIX 4 dB, full WEIGHT, slowest release, 44.1 kHz", 11.0, 44100.0, 23, -6.0f, false, 4.0f, -2.0f, 100.0f, 100.0f, 16 },
        { "MIX 1.5 dB, quieter song, two threads", 13.0, 48000.0, 99, -10.0f, false, 1.5f, -1.0f, 25.0f, 75.0f, 2 },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        const auto song = musicCapture (row.seconds, row.sampleRate, row.peakDb, row.seed);
        LearnSettings settings;
        settings.master = row.master;
        (row.master ? settings.targetLufs : settings.targetGr) = row.target;
        settings.ceiling = row.ceiling;
        settings.weight = row.weight;
        settings.release = row.release;

        // The check can tell: the ends' stage really is split.
        const auto pieces = (int) row.threads * segmentsPerWorker;
        // When nothing is cut, two candidates give a plan of two entries, one each. More than two
        // means at least one candidate really runs in parts, so the comparison exercises
        // segmenting.
        ASSERT_GT (planLearnSegments (song.count(), row.sampleRate, 2, pieces).size(), 2u);

        // Keyed by gain, these collect every candidate from every stage of each search. A gain
        // evaluated in two stages keeps its last result.
        std::map<double, LearnCandidate> whole, split;
        LearnEnvironment wholeSearch = machineOf (row.threads);
        // One thread per candidate calling evaluateCandidate directly, so every reference value
        // comes from an unsplit run over the whole song.
        wholeSearch.evaluateStage = [&whole] (const LearnInputs& in, std::vector<LearnCandidate>& stage)
        {
            std::vector<std::thread> threads;
            for (auto& c : stage)
                threads.emplace_back ([&c, &in] { evaluateCandidate (c, in); });
            for (auto& t : threads)
                t.join();
            for (const auto& c : stage)
                whole[c.gainDb] = c;
        };
        LearnEnvironment splitSearch = machineOf (row.threads);
        splitSearch.evaluateStage = [&split, &row] (const LearnInputs& in, std::vector<LearnCandidate>& stage)
        {
            evaluateCandidatesInParallel (in, stage, machineOf (row.threads));
            for (const auto& c : stage)
                split[c.gainDb] = c;
        };

        const auto expected = solveLearnGain (song.l(), song.r(), song.count(), row.sampleRate, settings, nullptr, wholeSearch);
        const auto result = solveLearnGain (song.l(), song.r(), song.count(), row.sampleRate, settings, nullptr, splitSearch);

        // Out-of-range and no-signal outcomes stop after the ends, so this guarantees the passes
        // and the grid were compared too.
        ASSERT_TRUE (expected.status == LearnStatus::learned || expected.status == LearnStatus::tooMuchReduction)
            << (int) expected.status;
        EXPECT_EQ (result.status, expected.status);
        EXPECT_EQ (result.gainDb, expected.gainDb);

        // Equal key sets show both searches visited the same gains, which follows only if every
        // stage chose the same bracket.
        ASSERT_EQ (split.size(), whole.size());
        for (const auto& [gain, reference] : whole)
        {
            SCOPED_TRACE ("gain " + std::to_string (gain));
            ASSERT_EQ (split.count (gain), 1u);
            const auto& c = split[gain];
            EXPECT_NEAR (c.integratedLufs, reference.integratedLufs, 0.01);
            EXPECT_NEAR (c.gainReductionDb, reference.gainReductionDb, 0.01);
            EXPECT_EQ (c.valid, reference.valid);
        }
    }
}

// Whoever runs the segments, the outcome is the same: with no worker thread
// at all the calling thread runs them; with the cancel flag set every
// candidate reports a cancelled run.
TEST (LearnSegments, SplitStageDependsNeitherOnThreadStartsNorOutlivesACancel)
{
    const auto song = musicCapture (12.0, 48000.0, -6.0f, 5);
    LearnSettings settings;
    const auto in = inputsFor (song, settings);
    const auto stageAt = [] (std::initializer_list<double> gains)
    {
        std::vector<LearnCandidate> stage;
        for (const double g : gains)
        {
            LearnCandidate c;
            c.gainDb = g;
            stage.push_back (c);
        }
        return stage;
    };

    auto withThreads = stageAt ({ -12.0, 6.0, 24.0 });
    evaluateCandidatesInParallel (in, withThreads, machineOf (8));

    auto noThreads = stageAt ({ -12.0, 6.0, 24.0 });
    LearnEnvironment failing = machineOf (8);
    // Every thread start throws, so every segment must run on the calling thread. The values below
    // must still match exactly.
    failing.startThread = [] (std::function<void()>) -> std::thread
    {
        throw std::system_error (std::make_error_code (std::errc::resource_unavailable_try_again));
    };
    evaluateCandidatesInParallel (in, noThreads, failing);

    for (std::size_t i = 0; i < withThreads.size(); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_TRUE (withThreads[i].valid);
        EXPECT_EQ (noThreads[i].integratedLufs, withThreads[i].integratedLufs);
        EXPECT_EQ (noThreads[i].gainReductionDb, withThreads[i].gainReductionDb);
        EXPECT_EQ (noThreads[i].valid, withThreads[i].valid);
    }

    // The flag is set before the call, so no candidate can finish a run. The difference then
    // follows from the -100 LUFS floor, which is -86 for the default -14 LUFS target.
    std::atomic<bool> cancel { true };
    auto cancelled = stageAt ({ -12.0, 6.0, 24.0 });
    auto cancelledInputs = in;
    cancelledInputs.cancelFlag = &cancel;
    evaluateCandidatesInParallel (cancelledInputs, cancelled, machineOf (8));
    for (const auto& c : cancelled)
    {
        EXPECT_EQ (c.integratedLufs, -100.0);
        EXPECT_EQ (c.gainReductionDb, 0.0);
        EXPECT_FALSE (c.valid);
        EXPECT_EQ (c.difference, -100.0 - in.target);
    }
}

// Every candidate's segments cover its whole output once, in order, and none
// is shorter than the minimum unless the capture is.
TEST (LearnSegments, PlanCoversEveryCandidateOnceWithoutShortSegments)
{
    struct Row { const char* name; int count; double rate; std::size_t candidates; int pieces; std::size_t segments; };
    const Row rows[] = {
        { "180 s, the ends on 8 threads", 180 * 48000, 48000.0, 2, 16, 16 },
        { "180 s, a pass of 7", 180 * 48000, 48000.0, 7, 16, 22 },
        { "600 s, a grid of 6 at 44.1 kHz", 600 * 44100, 44100.0, 6, 16, 20 },
        { "12 s: segments of 5 s at least", 12 * 48000, 48000.0, 2, 16, 3 },
        { "9.9 s: too short to split", 475200, 48000.0, 3, 16, 3 },
        { "one piece: nothing split", 180 * 48000, 48000.0, 2, 1, 2 },
        { "nothing captured", 0, 48000.0, 2, 16, 2 },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        const auto plan = planLearnSegments (row.count, row.rate, row.candidates, row.pieces);
        EXPECT_EQ (plan.size(), row.segments);

        // The minimum segment length in samples at this row's rate. A piece may be shorter only
        // when it is the whole capture, which covers the empty and short rows.
        const auto shortest = (std::int64_t) (minSegmentSeconds * row.rate);
        std::size_t s = 0;
        // The plan must list each candidate's segments together and in candidate order. `s`
        // carries over from one candidate to the next, so interleaved or out-of-order entries fail
        // the begin checks.
        for (std::size_t c = 0; c < row.candidates; ++c)
        {
            SCOPED_TRACE (c);
            std::int64_t covered = 0;
            for (; s < plan.size() && plan[s].candidate == c; ++s)
            {
                EXPECT_EQ (plan[s].begin, covered);
                EXPECT_TRUE (plan[s].end - plan[s].begin >= shortest || plan[s].end - plan[s].begin == row.count);
                covered = plan[s].end;
            }
            EXPECT_EQ (covered, row.count);
        }
        // Catches segments left over after the last candidate, or segments tagged with a candidate
        // index past the range.
        EXPECT_EQ (s, plan.size());
    }
}

// The linear bin edges put every gain in the bin the logarithm gives: at each
// edge and the floats around it, from any starting bin, and over the range.
TEST (LearnSegments, LinearBinEdgesGiveTheBinsOfTheLogarithm)
{
    const auto& bins = GainReductionBins::get();
    int mismatches = 0;
    const auto check = [&] (float g, int near)
    {
        const int expected = binByLogarithm (g);
        const int got = bins.binOf (g, near);
        // Counts every mismatch but reports only the first five, so a systematic error does not
        // flood the output.
        if (got != expected && ++mismatches <= 5)
            ADD_FAILURE() << "gain " << g << " from bin " << near << ": " << got << ", logarithm " << expected;
    };

    for (int k = 1; k <= 6000; ++k)
    {
        // The edge between bins k-1 and k lies at a reduction of (k-0.5)*0.01 dB, where rounding
        // flips. For k = 1 this is 0.005 dB, a gain of about 0.999424.
        const auto edge = (float) std::pow (10.0, -((double) k - 0.5) * 0.01 / 20.0);
        float g = edge;
        // Starts three floats below the edge and walks seven consecutive floats across it. Each is
        // looked up from the first bin, from the last bin, and from the bins beside k; values past
        // 6000 are clamped.
        for (int step = 0; step < 3; ++step)
            g = std::nextafter (g, 0.0f);
        for (int step = 0; step < 7; ++step, g = std::nextafter (g, 2.0f))
            for (const int near : { 0, k - 1, k, k + 1, 6000 })
                check (g, std::clamp (near, 0, 6000));
    }

    // From 1e-14 (far past 60 dB) to 2 (no reduction), each from the last bin.
    int recent = 0;
    for (int i = 0; i <= 400000; ++i)
    {
        // The exponent runs from -14 to 0.3, so the gain goes from 1e-14 to about 2 over 400001
        // points. Each lookup starts from the bin of the previous gain.
        const auto g = (float) std::pow (10.0, -14.0 + 14.3 * i / 400000.0);
        check (g, recent);
        recent = binByLogarithm (g);
    }

    // The expected bin is 0 for exactly 1, 1.5, NaN and infinity, and 6000 for zero, -0.5 and the
    // smallest denormal. Each is tried from the first, middle and last bins.
    for (const float g : { 0.0f, -0.5f, 1.0f, 1.5f, std::numeric_limits<float>::denorm_min(),
                           std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
        for (const int near : { 0, 3000, 6000 })
            check (g, near);
    EXPECT_EQ (mismatches, 0);
}
