#include "plugin/AdoptedThreads.h"

#include <algorithm>
#include <ctime>

AdoptedThreads& AdoptedThreads::instance()
{
    static AdoptedThreads threads;
    return threads;
}

AdoptedThreads::~AdoptedThreads()
{
    for (auto thread : threads)
        pthread_tryjoin_np (thread, nullptr);
}

void AdoptedThreads::adopt (pthread_t thread)
{
    const std::lock_guard<std::mutex> hold (lock);
    threads.erase (std::remove_if (threads.begin(), threads.end(),
                                   [] (pthread_t t) { return pthread_tryjoin_np (t, nullptr) == 0; }),
                   threads.end());
    threads.push_back (thread);
}

bool AdoptedThreads::joinAll (std::chrono::milliseconds limit)
{
    // Joined outside the lock: a thread that is still finishing its work may
    // start (and so adopt) another one before it ends.
    std::vector<pthread_t> waiting;
    {
        const std::lock_guard<std::mutex> hold (lock);
        waiting.swap (threads);
    }

    timespec deadline {};
    clock_gettime (CLOCK_MONOTONIC, &deadline);
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds> (limit).count()
                             + (long long) deadline.tv_nsec;
    deadline.tv_sec += (time_t) (nanoseconds / 1000000000);
    deadline.tv_nsec = (long) (nanoseconds % 1000000000);

    std::vector<pthread_t> running;
    for (auto thread : waiting)
        if (pthread_clockjoin_np (thread, nullptr, CLOCK_MONOTONIC, &deadline) != 0)
            running.push_back (thread);

    const std::lock_guard<std::mutex> hold (lock);
    threads.insert (threads.end(), running.begin(), running.end());
    return running.empty();
}

// The module is linked with --wrap=pthread_detach: every call of the module's
// own code (JUCE's threads) arrives here instead of in the C library.
extern "C" int __real_pthread_detach (pthread_t thread);
extern "C" int __wrap_pthread_detach (pthread_t thread);

extern "C" int __wrap_pthread_detach (pthread_t thread)
{
    try
    {
        AdoptedThreads::instance().adopt (thread);
        return 0;
    }
    catch (...)
    {
        // No room to keep it: detached as its starter asked.
        return __real_pthread_detach (thread);
    }
}
