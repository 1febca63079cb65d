#include "learn/LearnSearch.h"

#include "learn/LearnSimulation.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <new>
#include <thread>

namespace
{
LearnCandidate candidateAt (double gainDb)
{
    LearnCandidate c;
    c.gainDb = gainDb;
    return c;
}

double roundToGrid (double gainDb)
{
    return std::round (gainDb * 10.0) / 10.0; // halves away from zero
}

LearnResult resultOf (LearnStatus status, const LearnSettings& settings)
{
    LearnResult r;
    r.status = status;
    r.master = settings.master;
    return r;
}

LearnResult resultOf (LearnStatus status, const LearnCandidate& c, const LearnSettings& settings)
{
    LearnResult r = resultOf (status, settings);
    r.gainDb = (float) c.gainDb;
    r.integratedLufs = c.integratedLufs;
    r.gainReductionDb = c.gainReductionDb;
    return r;
}

int passSize (unsigned int hardwareThreads)
{
    if (hardwareThreads <= 1)
        return 1; // 0 means the count is unknown
    return (int) std::min<unsigned int> (hardwareThreads - 1, (unsigned int) maxSearchThreads);
}

// The stage's segments on a pool of worker threads. Everything the workers
// share is allocated before the first starts; each writes only its own tally
// and its own entries of its candidate's gating blocks.
void evaluateInSegments (const LearnInputs& inputs, std::vector<LearnCandidate>& candidates,
                         const LearnEnvironment& environment)
{
    const unsigned int hardware = hardwareThreadCount (environment);
    const std::size_t workers = hardware > 0 ? hardware : candidates.size(); // 0: unknown
    // One worker splits nothing; a huge thread count is held to a sane number of pieces.
    const int pieces = workers > 1 ? (int) std::min<std::size_t> (workers * segmentsPerWorker, 1024) : 1;

    const auto plan = planLearnSegments (inputs.count, inputs.sampleRate, candidates.size(), pieces);
    std::vector<std::uint8_t> ownMask;
    const std::uint8_t* mask = inputs.activityMask;
    if (mask == nullptr)
    {
        ownMask = makeActivityMask (inputs.samples, inputs.count, inputs.sampleRate, inputs.cancelFlag);
        mask = ownMask.data();
    }
    std::vector<LearnSegmentTally> tallies (plan.size());

    // Where each candidate's segments begin in the plan, and the gating
    // blocks of every candidate that is split.
    std::vector<std::size_t> firstSegment (candidates.size() + 1, plan.size());
    for (std::size_t s = plan.size(); s-- > 0;)
        firstSegment[plan[s].candidate] = s;
    std::vector<std::vector<double>> gating (candidates.size());
    const std::size_t gatingBlocks = gatingBlockCount (inputs.count, inputs.sampleRate);
    for (std::size_t c = 0; c < candidates.size(); ++c)
        if (firstSegment[c + 1] - firstSegment[c] > 1)
            gating[c].assign (gatingBlocks, std::numeric_limits<double>::quiet_NaN());

    std::atomic<std::size_t> next { 0 };
    const auto work = [&]
    {
        for (std::size_t s = next.fetch_add (1); s < plan.size(); s = next.fetch_add (1))
        {
            // A cancelled stage sets up no more chains: its candidates are judged cancelled anyway.
            if (inputs.cancelFlag != nullptr && inputs.cancelFlag->load (std::memory_order_relaxed))
                break;
            const LearnSegment& segment = plan[s];
            auto& blocks = gating[segment.candidate];
            simulateSegment (inputs, (float) candidates[segment.candidate].gainDb, mask, segment,
                             tallies[s], blocks.empty() ? nullptr : blocks.data());
        }
    };

    const std::size_t wanted = std::min (workers, plan.size());
    std::vector<std::thread> threads;
    threads.reserve (wanted);
    for (std::size_t i = 0; i < wanted; ++i)
    {
        try
        {
            threads.push_back (startLearnThread (environment, work));
        }
        catch (...)
        {
            // No thread for this worker (std::system_error, or no memory for
            // the task): the calling thread makes up for it below.
        }
    }
    if (threads.size() < wanted)
        work();
    for (auto& t : threads)
        t.join();

    for (std::size_t c = 0; c < candidates.size(); ++c)
    {
        const auto m = mergeSegments (tallies.data() + firstSegment[c], firstSegment[c + 1] - firstSegment[c], gating[c]);
        setCandidateMeasurement (candidates[c], m, inputs);
    }
}
} // namespace

void evaluateCandidatesInParallel (const LearnInputs& inputs, std::vector<LearnCandidate>& candidates,
                                   const LearnEnvironment& environment)
{
    if (candidates.empty())
        return;

    // Cancelled already: the candidates are judged as cancelled runs without
    // a thread started (the destructor waits for every one of them).
    if (inputs.cancelFlag != nullptr && inputs.cancelFlag->load())
    {
        for (auto& candidate : candidates)
            setCandidateMeasurement (candidate, {}, inputs);
        return;
    }

    try
    {
        evaluateInSegments (inputs, candidates, environment);
    }
    catch (const std::bad_alloc&)
    {
        // No memory for the stage's bookkeeping: one candidate after the
        // other, each of which fails on its own if memory stays short.
        for (auto& candidate : candidates)
            evaluateCandidate (candidate, inputs);
    }
}

LearnResult solveLearnGain (const float* left, const float* right, int count, double sampleRate,
                            const LearnSettings& settings, const std::atomic<bool>* cancelFlag,
                            const LearnEnvironment& environment)
{
    return solveLearnGain (CaptureView (left, right), count, sampleRate, settings, cancelFlag, environment);
}

LearnResult solveLearnGain (const CaptureView& samples, int count, double sampleRate, const LearnSettings& settings,
                            const std::atomic<bool>* cancelFlag, const LearnEnvironment& environment)
{
    LearnInputs inputs;
    inputs.samples = samples;
    inputs.count = count;
    inputs.sampleRate = sampleRate;
    inputs.settings = settings;
    inputs.cancelFlag = cancelFlag;
    inputs.target = settings.master ? (double) settings.targetLufs : (double) settings.targetGr;

    // Which blocks of the capture are active is the same for every candidate:
    // found once for the whole search, not once a stage.
    std::vector<std::uint8_t> mask;
    try
    {
        mask = makeActivityMask (samples, count, sampleRate, cancelFlag);
        inputs.activityMask = mask.data();
    }
    catch (const std::bad_alloc&)
    {
        // Each stage then tries to make its own.
    }

    const auto evaluateStage = [&] (std::vector<LearnCandidate>& stage)
    {
        if (environment.evaluateStage)
            environment.evaluateStage (inputs, stage);
        else
            evaluateCandidatesInParallel (inputs, stage, environment);
    };

    std::vector<LearnCandidate> ends { candidateAt (learnMinGainDb), candidateAt (learnMaxGainDb) };
    evaluateStage (ends);
    const LearnCandidate& bottom = ends[0];
    const LearnCandidate& top = ends[1];

    if (count <= 0 || ! bottom.valid)
        return resultOf (LearnStatus::noSignal, settings);

    if (top.difference < -rangeToleranceDb)
        return resultOf (LearnStatus::outOfRange, top, settings);
    if (bottom.difference > rangeToleranceDb)
        return resultOf (LearnStatus::outOfRange, bottom, settings);

    double lo = bottom.gainDb, loDifference = bottom.difference;
    double hi = top.gainDb, hiDifference = top.difference;

    const int n = passSize (hardwareThreadCount (environment));
    while (hi - lo > bracketStopWidthDb)
    {
        std::vector<LearnCandidate> pass;
        pass.reserve ((std::size_t) n);
        for (int i = 0; i < n; ++i)
            pass.push_back (candidateAt ((double) (i + 1) * (hi - lo) / (double) (n + 1) + lo));

        evaluateStage (pass);

        if (cancelFlag != nullptr && cancelFlag->load())
            return resultOf (LearnStatus::idle, settings);

        for (const auto& c : pass)
        {
            if (c.difference >= 0.0)
            {
                hi = c.gainDb;
                hiDifference = c.difference;
                break;
            }
            lo = c.gainDb;
            loDifference = c.difference;
        }
    }

    std::vector<LearnCandidate> grid;
    const double first = std::ceil (lo * 10.0 - gridEpsilonDb) / 10.0;
    for (double f = first; f <= hi + gridEpsilonDb; f += gridStepDb)
        grid.push_back (candidateAt (roundToGrid (f)));

    if (grid.empty())
        grid.push_back (candidateAt (roundToGrid (std::fabs (hiDifference) <= std::fabs (loDifference) ? hi : lo)));

    // The target is crossed inside the bracket, but the ends are seldom
    // grid steps themselves, and the step nearest to the target can be the
    // first one outside either end: the grid reaches one step beyond each,
    // as far as the range allows.
    const double below = roundToGrid (grid.front().gainDb - gridStepDb);
    const double above = roundToGrid (grid.back().gainDb + gridStepDb);
    if (below >= learnMinGainDb - gridEpsilonDb)
        grid.insert (grid.begin(), candidateAt (below));
    if (above <= learnMaxGainDb + gridEpsilonDb)
        grid.push_back (candidateAt (above));

    evaluateStage (grid);

    const LearnCandidate* winner = &grid.front();
    for (const auto& c : grid)
        if (std::fabs (c.difference) < std::fabs (winner->difference))
            winner = &c;

    const auto status = winner->gainReductionDb > tooMuchReductionDb ? LearnStatus::tooMuchReduction
                                                                     : LearnStatus::learned;
    return resultOf (status, *winner, settings);
}
