#pragma once

#include <pthread.h>

#include <chrono>
#include <mutex>
#include <vector>

// The threads that JUCE starts detached (its message thread and its timer
// thread on Linux), kept joinable instead. JUCE stops such a thread by waiting
// until the thread has cleared its own handle, which it does a few steps
// before it really ends, so a thread that JUCE reports stopped may still be
// running code of the module. A host that unloads the module right after
// ModuleExit would then unmap that code under it. The module's link sends
// JUCE's pthread_detach calls to adopt(), and the module's exit waits for the
// real end of every adopted thread.
class AdoptedThreads
{
public:
    static AdoptedThreads& instance();

    // Takes over a thread that its starter would have detached. Threads
    // adopted earlier that have ended are joined on the way, so ended threads
    // never pile up over a long session.
    void adopt (pthread_t thread);

    // Waits until every adopted thread has ended, for at most the limit in
    // all; true when none is left. A thread still running at the limit stays
    // adopted.
    bool joinAll (std::chrono::milliseconds limit);

private:
    AdoptedThreads() = default;
    // At the module's unload: joins the threads that have ended, so that a
    // host that unloads without ModuleExit leaves no stacks behind.
    ~AdoptedThreads();

    std::mutex lock;
    std::vector<pthread_t> threads;
};
