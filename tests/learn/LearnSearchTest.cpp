#include "tests/learn/LearnTestSupport.h"

#include "learn/LearnSearch.h"
#include "learn/LearnSimulation.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <system_error>
#include <vector>

using ::testing::ElementsAre;
using ::testing::DoubleEq;

namespace
{
// Runs the search with a scripted measurement in place of the simulation and
// records the gains of every stage (ends, passes, grid) in order.
struct ScriptedSearch
{
    std::function<double (double)> difference = [] (double g) { return g - 3.33; };
    std::function<double (double)> reduction = [] (double) { return 2.0; };
    std::function<void (std::size_t stage)> afterStage;
    bool valid = true;
    unsigned int hardwareThreads = 8;

    std::vector<std::vector<double>> stages;
    std::vector<double> targetsSeen;
    std::atomic<bool> cancel { false };

    LearnResult run (const LearnSettings& settings = {}, int count = 4800)
    {
        LearnEnvironment env;
        env.hardwareThreads = [this] { return hardwareThreads; };
        env.evaluateStage = [this] (const LearnInputs& in, std::vector<LearnCandidate>& stage)
        {
            std::vector<double> gains;
            for (auto& c : stage)
            {
                gains.push_back (c.gainDb);
                c.valid = valid;
                c.difference = difference (c.gainDb);
                c.integratedLufs = in.target + c.difference;
                c.gainReductionDb = reduction (c.gainDb);
            }
            stages.push_back (gains);
            targetsSeen.push_back (in.target);
            if (afterStage)
                afterStage (stages.size() - 1);
        };
        const std::vector<float> silent ((size_t) std::max (count, 1), 0.0f);
        return solveLearnGain (silent.data(), silent.data(), count, 48000.0, settings, &cancel, env);
    }

    int passes() const { return (int) stages.size() - 2; }
    const std::vector<double>& grid() const { return stages.back(); }
};
} // namespace

TEST (LearnSearch, NarrowsTheWorkedExampleToThreePointThree)
{
    ScriptedSearch search; // crossing at 3.33 dB, eight hardware threads: passes of 7
    const auto result = search.run();

    ASSERT_EQ (search.stages.size(), 4u);
    EXPECT_THAT (search.stages[0], ElementsAre (-12.0, 24.0));
    EXPECT_THAT (search.stages[1], ElementsAre (DoubleEq (-7.5), DoubleEq (-3.0), DoubleEq (1.5), DoubleEq (6.0),
                                                DoubleEq (10.5), DoubleEq (15.0), DoubleEq (19.5)));
    // Bracket 1.5 to 6, then 3.1875 to 3.75.
    EXPECT_THAT (search.stages[2], ElementsAre (DoubleEq (2.0625), DoubleEq (2.625), DoubleEq (3.1875),
                                                DoubleEq (3.75), DoubleEq (4.3125), DoubleEq (4.875),
                                                DoubleEq (5.4375)));
    // Every step inside the bracket and one beyond each end.
    EXPECT_THAT (search.grid(), ElementsAre (3.1, 3.2, 3.3, 3.4, 3.5, 3.6, 3.7, 3.8));

    EXPECT_EQ (result.status, LearnStatus::learned);
    EXPECT_EQ (result.gainDb, 3.3f);
    EXPECT_NEAR (result.integratedLufs, -14.0 + (3.3 - 3.33), 1e-12);
    EXPECT_EQ (result.gainReductionDb, 2.0);
    EXPECT_FALSE (result.captureFull);
    EXPECT_TRUE (result.master);
}

TEST (LearnSearch, PassSizeFollowsTheHardwareThreads)
{
    struct Row { unsigned int threads; int perPass; int passes; double finalBracket; };
    const Row rows[] = {
        { 0, 1, 6, 0.5625 }, { 1, 1, 6, 0.5625 }, { 2, 1, 6, 0.5625 }, { 3, 2, 4, 0.4444 },
        { 4, 3, 3, 0.5625 }, { 5, 4, 3, 0.288 },  { 6, 5, 3, 0.1667 }, { 7, 6, 2, 0.7347 },
        { 8, 7, 2, 0.5625 }, { 16, 7, 2, 0.5625 }, { 64, 7, 2, 0.5625 },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.threads);
        ScriptedSearch search;
        search.hardwareThreads = row.threads;
        const auto result = search.run();

        ASSERT_EQ (search.passes(), row.passes);
        for (int p = 1; p <= row.passes; ++p)
            EXPECT_EQ ((int) search.stages[(size_t) p].size(), row.perPass);
        // The grid covers the final bracket at 0.1 dB, with one step beyond
        // each end, and settles the answer.
        const auto& grid = search.grid();
        EXPECT_LE (grid.back() - grid.front(), row.finalBracket + 2 * gridStepDb + 1e-3);
        EXPECT_EQ (result.gainDb, 3.3f);
    }
}

TEST (LearnSearch, EndsWithinTheToleranceAreStillInRange)
{
    struct Row
    {
        const char* name;
        std::function<double (double)> difference;
        LearnStatus status;
        float gain;
    };
    const Row rows[] = {
        // Even +24 dB falls short, by exactly the tolerance: the top of the range wins.
        { "top at -0.1", [] (double g) { return (g - 24.0) - 0.1; }, LearnStatus::learned, 24.0f },
        { "top below -0.1", [] (double g) { return (g - 24.0) - 0.1000001; }, LearnStatus::outOfRange, 24.0f },
        // Even -12 dB overshoots a little: the bottom of the range wins.
        { "bottom at +0.05", [] (double g) { return (g + 12.0) + 0.05; }, LearnStatus::learned, -12.0f },
        { "bottom at +0.1", [] (double g) { return (g + 12.0) + 0.1; }, LearnStatus::learned, -12.0f },
        { "bottom above +0.1", [] (double g) { return (g + 12.0) + 0.1000001; }, LearnStatus::outOfRange, -12.0f },
        // Both ends fail: the top is reported.
        { "both ends", [] (double g) { return -g; }, LearnStatus::outOfRange, 24.0f },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        ScriptedSearch search;
        search.difference = row.difference;
        const auto result = search.run();

        EXPECT_EQ (result.status, row.status);
        EXPECT_EQ (result.gainDb, row.gain);
        // Out of range ends the search after the ends; otherwise two passes of 7 and the grid.
        EXPECT_EQ (search.stages.size(), row.status == LearnStatus::outOfRange ? 1u : 4u);
        // The values reported are those of the candidate at that gain.
        EXPECT_NEAR (result.integratedLufs, -14.0 + row.difference (row.gain), 1e-9);
        EXPECT_EQ (result.gainReductionDb, 2.0);
        if (row.status == LearnStatus::learned)
        {
            EXPECT_TRUE (row.gain == -12.0f ? search.grid().front() == -12.0 : search.grid().back() == 24.0);
        }
    }
}

TEST (LearnSearch, TheNearestStepMayLieJustBeyondTheBracket)
{
    // The bracket ends at 3.1875 and 3.75 (see the worked example). A
    // difference that bends at the crossing puts the nearest step outside it.
    struct Row { const char* name; std::function<double (double)> difference; float gain; };
    const Row rows[] = {
        // Shallow above 3.72: 3.7 misses by 0.02, 3.8 by only 0.008.
        { "above", [] (double g) { return g < 3.72 ? g - 3.72 : 0.1 * (g - 3.72); }, 3.8f },
        // Shallow below 3.19: 3.2 misses by 0.01, 3.1 by only 0.009.
        { "below", [] (double g) { return g < 3.19 ? 0.1 * (g - 3.19) : g - 3.19; }, 3.1f },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        ScriptedSearch search;
        search.difference = row.difference;
        const auto result = search.run();
        ASSERT_EQ (search.stages.size(), 4u);
        EXPECT_EQ (result.gainDb, row.gain);
    }
}

TEST (LearnSearch, ATieGoesToTheLowerGain)
{
    ScriptedSearch search;
    // 3.3 and 3.4 both miss by exactly 0.05 dB; everything else by more.
    search.difference = [] (double g) { return std::round ((g - 3.35) * 100.0) / 100.0; };
    const auto result = search.run();

    ASSERT_THAT (search.grid(), ::testing::Contains (3.3));
    ASSERT_THAT (search.grid(), ::testing::Contains (3.4));
    EXPECT_EQ (result.gainDb, 3.3f);
}

TEST (LearnSearch, MoreThanTwelveDbOfReductionIsReportedButStillLearned)
{
    struct Row { double reduction; LearnStatus status; };
    const Row rows[] = { { 11.99, LearnStatus::learned }, { 12.0, LearnStatus::learned },
                         { 12.01, LearnStatus::tooMuchReduction }, { 30.0, LearnStatus::tooMuchReduction } };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.reduction);
        ScriptedSearch search;
        search.reduction = [&row] (double g) { return std::fabs (g - 3.3) < 1e-9 ? row.reduction : 0.0; };
        const auto result = search.run();
        EXPECT_EQ (result.status, row.status);
        EXPECT_EQ (result.gainDb, 3.3f);
        EXPECT_EQ (result.gainReductionDb, row.reduction);
    }
}

TEST (LearnSearch, TargetFollowsTheMode)
{
    LearnSettings settings;
    settings.targetLufs = -9.0f;
    settings.targetGr = 4.5f;

    ScriptedSearch master;
    settings.master = true;
    EXPECT_TRUE (master.run (settings).master);

    ScriptedSearch mix;
    settings.master = false;
    EXPECT_FALSE (mix.run (settings).master);

    ASSERT_FALSE (master.targetsSeen.empty());
    ASSERT_FALSE (mix.targetsSeen.empty());
    for (double t : master.targetsSeen)
        EXPECT_EQ (t, -9.0);
    for (double t : mix.targetsSeen)
        EXPECT_EQ (t, 4.5);
}

TEST (LearnSearch, NoSignalEndsTheSearchAfterTheEnds)
{
    {
        SCOPED_TRACE ("nothing captured");
        ScriptedSearch search;
        const auto result = search.run ({}, 0);
        EXPECT_EQ (result.status, LearnStatus::noSignal);
        EXPECT_EQ (search.stages.size(), 1u);
    }
    {
        SCOPED_TRACE ("no active block");
        ScriptedSearch search;
        search.valid = false;
        const auto result = search.run();
        EXPECT_EQ (result.status, LearnStatus::noSignal);
        EXPECT_EQ (result.gainDb, 0.0f);
        EXPECT_EQ (result.integratedLufs, -100.0);
        EXPECT_EQ (result.gainReductionDb, 0.0);
        EXPECT_EQ (search.stages.size(), 1u);
    }
    {
        SCOPED_TRACE ("real silence");
        const auto silence = silenceCapture (24000);
        int stages = 0;
        LearnEnvironment env;
        env.evaluateStage = [&stages] (const LearnInputs& in, std::vector<LearnCandidate>& c)
        {
            ++stages;
            evaluateCandidatesInParallel (in, c);
        };
        const auto result = solveLearnGain (silence.l(), silence.r(), silence.count(), 48000.0, {}, nullptr, env);
        EXPECT_EQ (result.status, LearnStatus::noSignal);
        EXPECT_EQ (result.integratedLufs, -100.0);
        EXPECT_EQ (stages, 1);
    }
}

TEST (LearnSearch, CancellationEndsTheSearchAfterThePassAsIdle)
{
    ScriptedSearch search;
    search.afterStage = [&search] (std::size_t stage)
    {
        if (stage == 1)
            search.cancel = true;
    };
    const auto result = search.run();

    EXPECT_EQ (search.stages.size(), 2u); // the ends and the pass that saw the flag
    EXPECT_EQ (result.status, LearnStatus::idle);
    EXPECT_EQ (result.gainDb, 0.0f);
    EXPECT_EQ (result.integratedLufs, -100.0);
    EXPECT_EQ (result.gainReductionDb, 0.0);
}

TEST (LearnSearch, CandidatesWhoseThreadCannotStartAreEvaluatedAnyway)
{
    const auto music = musicCapture (0.5);
    LearnInputs inputs;
    inputs.samples = CaptureView (music.l(), music.r());
    inputs.count = music.count();
    inputs.sampleRate = music.sampleRate;
    inputs.target = -14.0;

    std::vector<LearnCandidate> expected (4);
    for (size_t i = 0; i < expected.size(); ++i)
    {
        expected[i].gainDb = -6.0 + 6.0 * (double) i;
        evaluateCandidate (expected[i], inputs);
    }

    struct Row { const char* name; std::function<bool (int)> fails; int threads; };
    const Row rows[] = {
        { "every start works", [] (int) { return false; }, 4 },
        { "every other start fails", [] (int i) { return i % 2 == 1; }, 2 },
        { "no start works", [] (int) { return true; }, 0 },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        int attempts = 0, started = 0;
        LearnEnvironment env;
        env.hardwareThreads = [] { return 8u; }; // a worker for each of the four whole candidates
        env.startThread = [&] (std::function<void()> task)
        {
            if (row.fails (attempts++))
                throw std::system_error (std::make_error_code (std::errc::resource_unavailable_try_again));
            ++started;
            return std::thread (std::move (task));
        };

        std::vector<LearnCandidate> candidates (expected.size());
        for (size_t i = 0; i < candidates.size(); ++i)
            candidates[i].gainDb = expected[i].gainDb;
        evaluateCandidatesInParallel (inputs, candidates, env);

        EXPECT_EQ (started, row.threads);
        for (size_t i = 0; i < candidates.size(); ++i)
        {
            SCOPED_TRACE (i);
            EXPECT_EQ (candidates[i].integratedLufs, expected[i].integratedLufs);
            EXPECT_EQ (candidates[i].gainReductionDb, expected[i].gainReductionDb);
            EXPECT_EQ (candidates[i].valid, expected[i].valid);
            EXPECT_EQ (candidates[i].difference, expected[i].difference);
            EXPECT_TRUE (candidates[i].valid);
        }
    }
}

namespace
{
// Every step of the GAIN range simulated; the first of the smallest distance
// from the target, as the search's own tie rule has it.
LearnCandidate nearestStepByBruteForce (const Capture& capture, const LearnSettings& settings)
{
    std::vector<LearnCandidate> steps;
    for (int tenths = (int) (learnMinGainDb * 10.0); tenths <= (int) (learnMaxGainDb * 10.0); ++tenths)
    {
        LearnCandidate c;
        c.gainDb = tenths / 10.0;
        steps.push_back (c);
    }
    evaluateCandidatesInParallel (inputsFor (capture, settings), steps);

    LearnCandidate nearest = steps.front();
    for (const auto& c : steps)
        if (std::fabs (c.difference) < std::fabs (nearest.difference))
            nearest = c;
    return nearest;
}

// Passes sized for a machine of that many threads, every stage evaluated on
// all of this one's: a song shorter than two segments is never split, so its
// values do not depend on the workers.
LearnEnvironment passesForThreads (unsigned int threads)
{
    auto env = machineOf (threads);
    env.evaluateStage = [] (const LearnInputs& in, std::vector<LearnCandidate>& stage)
    {
        evaluateCandidatesInParallel (in, stage);
    };
    return env;
}
} // namespace

// The case that showed the grid must look past the bracket: the song-like
// signal, 40 s at a -6 dBFS peak, MASTER at -14 LUFS, passes of 7. The
// bracket ends at 6.0 and 6.5625; 6.5 dB gives -14.055 LUFS, 6.6 dB -13.960.
TEST (LearnSearch, LearnsTheStepJustAboveTheBracketOnTheSong)
{
    const auto song = musicCapture (40.0);
    const LearnSettings settings; // MASTER, TARGET -14 LUFS

    const auto machine = machineOf (8);
    auto env = machine;
    std::vector<double> grid;
    env.evaluateStage = [&grid, machine] (const LearnInputs& in, std::vector<LearnCandidate>& stage)
    {
        grid.clear();
        for (const auto& c : stage)
            grid.push_back (c.gainDb);
        evaluateCandidatesInParallel (in, stage, machine);
    };
    const auto result = solveLearnGain (song.l(), song.r(), song.count(), song.sampleRate, settings, nullptr, env);

    EXPECT_THAT (grid, ElementsAre (5.9, 6.0, 6.1, 6.2, 6.3, 6.4, 6.5, 6.6));
    EXPECT_EQ (result.status, LearnStatus::learned);
    EXPECT_EQ (result.gainDb, 6.6f);
    EXPECT_NEAR (result.integratedLufs, -13.960, 0.005);
}

// LEARN's promise on real simulations: the step it learns is the nearest one
// of the whole range, on machines whose passes leave different brackets.
// Each row is a short song on which, for some pass size, the nearest step
// lies just below or just above the final bracket.
TEST (LearnSearch, LearnsTheNearestStepOfTheWholeRange)
{
    struct Row
    {
        const char* name;
        double seconds;
        std::uint32_t seed;
        float peakDb;
        bool hot; // CEILING -0.3, WEIGHT 80, RELEASE 20 (else the defaults)
        bool master;
        float target;
    };
    const Row rows[] = {
        { "MASTER -16 LUFS", 4.0, 2, -6.0f, false, true, -16.0f },
        { "MASTER -8 LUFS, hot", 3.0, 2, -12.0f, true, true, -8.0f },
        { "MIX 4.5 dB", 3.0, 3, -6.0f, false, false, 4.5f },
        { "MIX 2 dB, hot", 4.0, 2, -12.0f, true, false, 2.0f },
        { "MIX 8 dB, hot", 3.0, 10, -12.0f, true, false, 8.0f },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        ASSERT_LT (row.seconds, 2 * minSegmentSeconds);
        const auto song = musicCapture (row.seconds, 48000.0, row.peakDb, row.seed);
        LearnSettings settings;
        settings.master = row.master;
        settings.targetLufs = row.target;
        settings.targetGr = row.target;
        if (row.hot)
        {
            settings.ceiling = -0.3f;
            settings.weight = 80.0f;
            settings.release = 20.0f;
        }
        const auto nearest = nearestStepByBruteForce (song, settings);

        for (const unsigned int threads : { 1u, 4u, 6u, 8u }) // passes of 1, 3, 5 and 7
        {
            SCOPED_TRACE (threads);
            const auto result = solveLearnGain (song.l(), song.r(), song.count(), song.sampleRate, settings, nullptr,
                                                passesForThreads (threads));
            const double measured = row.master ? result.integratedLufs : result.gainReductionDb;
            EXPECT_EQ (result.gainDb, (float) nearest.gainDb)
                << "learned " << result.gainDb << " dB, " << measured - row.target << " from the target; "
                << nearest.gainDb << " dB is " << nearest.difference << " from it";
        }
    }
}
