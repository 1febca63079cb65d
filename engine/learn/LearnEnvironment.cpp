/*
 * Each helper uses the environment's replacement when one is set, and otherwise falls back to
 * hardware_concurrency, a plain std::thread or a plain resize.
 */
#include "learn/LearnEnvironment.h"

#include <utility>

unsigned int hardwareThreadCount (const LearnEnvironment& environment)
{
    return environment.hardwareThreads ? environment.hardwareThreads()
                                       : std::thread::hardware_concurrency();
}

std::thread startLearnThread (const LearnEnvironment& environment, std::function<void()> task)
{
    if (environment.startThread)
        return environment.startThread (std::move (task));
    return std::thread (std::move (task));
}

void resizeCaptureChannel (const LearnEnvironment& environment, std::vector<float>& channel, std::size_t size)
{
    // Either path leaves the new samples at 0.
    if (environment.resizeCapture)
        environment.resizeCapture (channel, size);
    else
        channel.resize (size, 0.0f);
}
