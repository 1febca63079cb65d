#pragma once

#include <string>
#include <vector>

// The CPU time and the wake-ups of each thread of this process, read from the
// kernel: CPU time from the thread's own CPU clock (nanoseconds; /proc's
// ticks are 10 ms, too coarse for a thread at rest), wake-ups as the times the
// thread went to sleep by itself (voluntary context switches), each of which
// ends in one wake-up.
struct ThreadCost
{
    int tid = 0;
    std::string name;
    double cpuSeconds = 0.0;
    long long wakeUps = 0;

    // Every thread of this process now.
    static std::vector<ThreadCost> snapshot();

    // What each thread of after cost since before; a thread that started in
    // between counts from zero. Threads that ended in between are missing.
    static std::vector<ThreadCost> since (const std::vector<ThreadCost>& before, const std::vector<ThreadCost>& after);
};
