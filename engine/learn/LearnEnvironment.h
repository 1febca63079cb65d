#pragma once

#include "learn/LearnTypes.h"

#include <cstddef>
#include <functional>
#include <thread>
#include <vector>

// The few things LEARN takes from its surroundings: the machine's thread
// count, thread creation (the analysis, its workers and the capture's
// preparer), the evaluation of a stage of candidates and the allocation of
// the capture. An empty member means the real thing; tests
// replace members to steer the search or to make an allocation or a thread
// start fail. Nothing here changes what LEARN does with what it gets.
struct LearnEnvironment
{
    // Hardware threads as std::thread::hardware_concurrency reports them (0: unknown).
    std::function<unsigned int()> hardwareThreads;

    // Starts a thread running the task; may throw std::system_error.
    std::function<std::thread (std::function<void()>)> startThread;

    // Fills in every candidate of one stage (the ends, a pass, the grid);
    // the real one is evaluateCandidatesInParallel.
    std::function<void (const LearnInputs&, std::vector<LearnCandidate>&)> evaluateStage;

    // Resizes one channel of one chunk of the capture, new samples 0; may
    // throw std::bad_alloc. Runs on the message thread for the first chunks
    // of a capture and on the capture's preparer thread for the others.
    std::function<void (std::vector<float>&, std::size_t)> resizeCapture;
};

unsigned int hardwareThreadCount (const LearnEnvironment& environment);
std::thread startLearnThread (const LearnEnvironment& environment, std::function<void()> task);
void resizeCaptureChannel (const LearnEnvironment& environment, std::vector<float>& channel, std::size_t size);
