#include "LearnSearch.h"

#include "LearnSimulation.h"

#include <algorithm>
#include <cmath>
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
} // namespace

void evaluateCandidatesInParallel (const LearnInputs& inputs, std::vector<LearnCandidate>& candidates,
                                   const LearnEnvironment& environment)
{
    std::vector<std::thread> threads (candidates.size());
    for (std::size_t i = 0; i < candidates.size(); ++i)
    {
        LearnCandidate& candidate = candidates[i];
        try
        {
            threads[i] = startLearnThread (environment, [&candidate, &inputs] { evaluateCandidate (candidate, inputs); });
        }
        catch (...)
        {
            // No thread for this one (std::system_error, or no memory for the
            // task): the stage still needs it, so it runs here while the
            // others go on in parallel.
            evaluateCandidate (candidate, inputs);
        }
    }

    for (auto& t : threads)
        if (t.joinable())
            t.join();
}

LearnResult solveLearnGain (const float* left, const float* right, int count, double sampleRate,
                            const LearnSettings& settings, const std::atomic<bool>* cancelFlag,
                            const LearnEnvironment& environment)
{
    LearnInputs inputs;
    inputs.left = left;
    inputs.right = right;
    inputs.count = count;
    inputs.sampleRate = sampleRate;
    inputs.settings = settings;
    inputs.cancelFlag = cancelFlag;
    inputs.target = settings.master ? (double) settings.targetLufs : (double) settings.targetGr;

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

    evaluateStage (grid);

    const LearnCandidate* winner = &grid.front();
    for (const auto& c : grid)
        if (std::fabs (c.difference) < std::fabs (winner->difference))
            winner = &c;

    const auto status = winner->gainReductionDb > tooMuchReductionDb ? LearnStatus::tooMuchReduction
                                                                     : LearnStatus::learned;
    return resultOf (status, *winner, settings);
}
