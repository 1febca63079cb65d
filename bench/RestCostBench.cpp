// What an instance of the bundle costs while it sits in a host with its window
// closed: the CPU time (as a share of one core) and the wake-ups a second of
// each of the module's threads and of all of them together, apart from the
// host's, read by marvesta-rest-host in a process of its own. Cases: at rest,
// with music playing through the instance in real time (the host's audio
// thread, in which the processing runs, is reported apart), and at rest after
// the window was opened once and closed (skipped without a display).
//
// For scale, the same run also measures a bare thread of this process that
// does nothing but wake as often as the module's threads do at rest: what a
// wake-up alone costs on this machine (in a loaded virtual machine it can be
// a few hundred microseconds).
//
// MARVESTA_REST_BASELINE_MODULE, when set to another build's MARVESTA.so,
// runs each case on that module too, in the same run, for a before and after.
// MARVESTA_REST_SECONDS sets how long each case measures (default 10).
#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include <sys/resource.h>
#include <time.h>

namespace
{
struct Case
{
    const char* name;
    const char* flags;
};

constexpr Case cases[] {
    { "noWindow", "" },
    { "noWindowMusic", "--audio" },
    { "afterWindowClosed", "--window-first" },
};

double secondsPerCase()
{
    const char* text = std::getenv ("MARVESTA_REST_SECONDS");
    const double seconds = text != nullptr ? std::atof (text) : 0.0;
    return seconds > 0.0 ? seconds : 10.0;
}

// Turns a thread's name into a counter's: no spaces, and a number after a
// name already taken.
std::string counterName (const std::string& name, std::map<std::string, int>& taken)
{
    std::string clean = name;
    for (auto& c : clean)
        if (c == ' ')
            c = '_';
    const int count = taken[clean]++;
    return count == 0 ? clean : clean + "#" + std::to_string (count + 1);
}

void restCost (benchmark::State& state, std::string module, Case c)
{
    if (std::string (c.flags).find ("--window") != std::string::npos && std::getenv ("DISPLAY") == nullptr)
    {
        state.SkipWithError ("no X display");
        for (auto _ : state)
        {
        }
        return;
    }

    const double seconds = secondsPerCase();
    for (auto _ : state)
    {
        std::ostringstream command;
        command << "timeout 120 " MARVESTA_REST_HOST " " << module << " --seconds " << seconds << " " << c.flags << " 2>&1";
        FILE* pipe = popen (command.str().c_str(), "r");
        if (pipe == nullptr)
        {
            state.SkipWithError ("cannot start the rest host");
            return;
        }

        std::map<std::string, int> taken;
        double measured = 0.0;
        bool summed = false;
        char buffer[512];
        while (std::fgets (buffer, sizeof (buffer), pipe) != nullptr)
        {
            std::istringstream line (buffer);
            std::string word;
            line >> word;
            if (word == "thread")
            {
                // thread TID KIND cpu S wakeups W NAME
                std::string tid, kind, key;
                double cpu = 0.0;
                long long wakeUps = 0;
                line >> tid >> kind >> key >> cpu >> key >> wakeUps;
                std::string name;
                std::getline (line >> std::ws, name);
                if (kind == "host")
                    continue;
                const auto counter = kind == "host-audio" ? std::string ("host_audio_thread") : counterName (name, taken);
                state.counters[counter + "_core%"] = 100.0 * cpu / seconds;
                state.counters[counter + "_wakeups/s"] = (double) wakeUps / seconds;
            }
            else if (word == "module")
            {
                // module threads N cpu S percent P wakeups W per-second R
                std::string key;
                double value = 0.0;
                while (line >> key >> value)
                {
                    if (key == "threads")
                        state.counters["module_threads"] = value;
                    else if (key == "percent")
                        state.counters["module_core%"] = value;
                    else if (key == "per-second")
                        state.counters["module_wakeups/s"] = value;
                }
                summed = true;
            }
            else if (word == "measured")
                line >> measured;
        }
        const int status = pclose (pipe);
        if (! summed || status != 0)
        {
            state.SkipWithError ("the rest host failed");
            return;
        }
        state.SetIterationTime (measured);
    }
}

// A thread that sleeps on a condition variable and wakes by its time-out,
// state.range (0) times a second.
void bareThreadWaking (benchmark::State& state)
{
    const double seconds = secondsPerCase();
    const auto perSecond = (int) state.range (0);
    for (auto _ : state)
    {
        double cpu = 0.0;
        long wakeUps = 0;
        std::thread thread ([&]
        {
            std::mutex mutex;
            std::condition_variable never;
            rusage before {}, after {};
            timespec start {}, end {};
            getrusage (RUSAGE_THREAD, &before);
            clock_gettime (CLOCK_THREAD_CPUTIME_ID, &start);
            std::unique_lock<std::mutex> lock (mutex);
            for (int i = 0; i < (int) (seconds * perSecond); ++i)
                never.wait_for (lock, std::chrono::microseconds (1000000 / perSecond));
            clock_gettime (CLOCK_THREAD_CPUTIME_ID, &end);
            getrusage (RUSAGE_THREAD, &after);
            cpu = (double) (end.tv_sec - start.tv_sec) + 1e-9 * (double) (end.tv_nsec - start.tv_nsec);
            wakeUps = after.ru_nvcsw - before.ru_nvcsw;
        });
        thread.join();
        state.SetIterationTime (seconds);
        state.counters["core%"] = 100.0 * cpu / seconds;
        state.counters["wakeups/s"] = (double) wakeUps / seconds;
        state.counters["us_per_wakeup"] = wakeUps > 0 ? 1e6 * cpu / (double) wakeUps : 0.0;
    }
}

const bool registered = []
{
    benchmark::RegisterBenchmark ("RestCost_bareThreadWaking/perSecond", bareThreadWaking)
        ->Arg (8)
        ->Iterations (1)
        ->UseManualTime()
        ->Unit (benchmark::kSecond);
    std::map<std::string, std::string> modules { { "built", MARVESTA_MODULE_PATH } };
    if (const char* baseline = std::getenv ("MARVESTA_REST_BASELINE_MODULE"))
        modules["baseline"] = baseline;
    for (const auto& c : cases)
        for (const auto& [label, path] : modules)
            benchmark::RegisterBenchmark (("RestCost_" + std::string (c.name) + "/" + label).c_str(), restCost, path, c)
                ->Iterations (1)
                ->UseManualTime()
                ->Unit (benchmark::kSecond);
    return true;
}();
}
