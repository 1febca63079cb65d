/*
 * Samples each thread of this process from /proc/self/task, taking its CPU time from the thread's
 * own CPU clock and its voluntary context switches from its status file. Two samples are
 * subtracted to get the cost of an interval, with threads matched by id.
 */
#include "tests/support/ThreadCost.h"

#include <dirent.h>
#include <time.h>

#include <cstdlib>
#include <fstream>

namespace
{
// The CPU clock of a thread of this process by its id, as glibc's
// pthread_getcpuclockid makes it from a thread's id.
double threadCpuSeconds (int tid)
{
    // Builds the thread's CPU clock id from its tid by the same bit rule; a failed read returns
    // 0.0 seconds rather than an error.
    const auto clock = (clockid_t) ((~(unsigned) tid << 3) | 6u);
    timespec time {};
    if (clock_gettime (clock, &time) != 0)
        return 0.0;
    return (double) time.tv_sec + (double) time.tv_nsec * 1e-9;
}

long long voluntarySwitches (const std::string& task)
{
    std::ifstream status (task + "/status");
    std::string line;
    const std::string key = "voluntary_ctxt_switches:";
    while (std::getline (status, line))
        if (line.compare (0, key.size(), key) == 0)
            return std::atoll (line.c_str() + key.size());
    return 0;
}
}

std::vector<ThreadCost> ThreadCost::snapshot()
{
    std::vector<ThreadCost> threads;
    DIR* tasks = opendir ("/proc/self/task");
    if (tasks == nullptr)
        return threads;
    while (const dirent* entry = readdir (tasks))
    {
        // Skips the . and .. entries, leaving one numeric entry per thread.
        if (entry->d_name[0] == '.')
            continue;
        ThreadCost thread;
        thread.tid = std::atoi (entry->d_name);
        const std::string task = std::string ("/proc/self/task/") + entry->d_name;
        std::ifstream comm (task + "/comm");
        std::getline (comm, thread.name);
        thread.cpuSeconds = threadCpuSeconds (thread.tid);
        thread.wakeUps = voluntarySwitches (task);
        threads.push_back (thread);
    }
    closedir (tasks);
    return threads;
}

std::vector<ThreadCost> ThreadCost::since (const std::vector<ThreadCost>& before, const std::vector<ThreadCost>& after)
{
    std::vector<ThreadCost> spent;
    // Each thread is taken by copy, so the subtraction leaves after unchanged; a tid missing from
    // before keeps its full totals.
    for (auto thread : after)
    {
        for (const auto& earlier : before)
        {
            if (earlier.tid == thread.tid)
            {
                thread.cpuSeconds -= earlier.cpuSeconds;
                thread.wakeUps -= earlier.wakeUps;
            }
        }
        spent.push_back (thread);
    }
    return spent;
}
