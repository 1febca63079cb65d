// LEARN on whole songs: the wall time of the gain search over a 180 s and a
// 600 s stereo 48 kHz capture of the song-like test signal in MASTER mode,
// with the number of simulations it ran, and the peak memory of the process
// during a complete 600 s LEARN (capture, analysis, release). And the LEARN
// press: how long startCapture keeps the message thread (the lamp lights at
// the window's next refresh after it), and what a capture holds right after
// the press and after 10 s of audio, at 48, 192 and 384 kHz.
//
// The captures are fed as a host rendering faster than real time would feed
// them (captureFeedSpeed), and each figure says how much was captured.
//
// And the two edges of a capture: what a render far faster than real time
// leaves out of it (at 40 and 250 times real time, 48 and 192 kHz, on an
// idle machine and beside eight busy loops), and how long the message thread
// waits when an instance goes away in each LEARN state, after a full 600 s
// capture at 384 kHz.
//
// The second argument of the search is the machine's thread count: 0 for this
// machine as it is; n > 0 stands for a machine with n hardware threads: the
// search is told n, and on Linux it runs on n of this machine's cores.
//
// Run on its own for clean memory figures:
//   marvesta_bench --benchmark_filter=Learn

#include "host/TestSignal.h"
#include "learn/CaptureRelease.h"
#include "learn/GainLearner.h"
#include "learn/LearnSearch.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#if defined(__linux__)
 #include <sched.h>
 #include <sys/resource.h>
#endif

namespace
{
constexpr double sampleRate = 48000.0;

const juce::AudioBuffer<float>& song (int seconds)
{
    static std::map<int, juce::AudioBuffer<float>> songs;
    auto found = songs.find (seconds);
    if (found == songs.end())
    {
        TestSignal::Settings s;
        s.kind = TestSignal::Kind::music;
        s.sampleRate = sampleRate;
        s.seconds = seconds;
        s.channels = 2;
        s.levelDb = -6.0f;
        found = songs.emplace (seconds, TestSignal::generate (s)).first;
    }
    return found->second;
}

double megabytes (double bytes) { return bytes / (1024.0 * 1024.0); }

// The feed's speed, in times real time.
constexpr double captureFeedSpeed = 50.0;

// Feeds `seconds` of the looped signal to the learner in 512-sample blocks,
// no faster than captureFeedSpeed times real time.
void feedCapture (GainLearner& learner, const juce::AudioBuffer<float>& loop, double rate, double seconds)
{
    constexpr int blockSize = 512;
    const int loopLength = loop.getNumSamples();
    const auto total = (std::int64_t) (rate * seconds);
    const auto start = std::chrono::steady_clock::now();
    for (std::int64_t p = 0; p < total;)
    {
        const int offset = (int) (p % loopLength);
        const int n = (int) std::min<std::int64_t> ({ blockSize, loopLength - offset, total - p });
        learner.pushCaptureSamples (loop.getReadPointer (0, offset), loop.getReadPointer (1, offset), n);
        p += n;
        std::this_thread::sleep_until (start + std::chrono::duration<double> ((double) p / rate / captureFeedSpeed));
    }
}

// Peak resident memory of the process in bytes. On Linux the peak can be
// restarted (clear_refs 5), so that a figure covers one phase only.
bool restartPeakMemory()
{
   #if defined(__linux__)
    std::ofstream f ("/proc/self/clear_refs");
    f << "5";
    return (bool) f;
   #else
    return false;
   #endif
}

double peakMemoryBytes()
{
   #if defined(__linux__)
    std::ifstream status ("/proc/self/status");
    std::string line;
    while (std::getline (status, line))
        if (line.rfind ("VmHWM:", 0) == 0)
            return std::stod (line.substr (6)) * 1024.0;
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return (double) usage.ru_maxrss * 1024.0;
   #else
    return 0.0;
   #endif
}

double residentMemoryBytes()
{
   #if defined(__linux__)
    std::ifstream status ("/proc/self/status");
    std::string line;
    while (std::getline (status, line))
        if (line.rfind ("VmRSS:", 0) == 0)
            return std::stod (line.substr (6)) * 1024.0;
   #endif
    return 0.0;
}

// Keeps the calling thread, and the threads it starts, on the first n cores
// it may use, for as long as it lives; n = 0 changes nothing.
class CoreLimit
{
public:
    explicit CoreLimit (int n)
    {
       #if defined(__linux__)
        if (n <= 0 || sched_getaffinity (0, sizeof (saved), &saved) != 0)
            return;
        cpu_set_t limited;
        CPU_ZERO (&limited);
        for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < n; ++cpu)
            if (CPU_ISSET (cpu, &saved))
            {
                CPU_SET (cpu, &limited);
                ++taken;
            }
        active = sched_setaffinity (0, sizeof (limited), &limited) == 0;
       #else
        (void) n;
       #endif
    }

    ~CoreLimit()
    {
       #if defined(__linux__)
        if (active)
            sched_setaffinity (0, sizeof (saved), &saved);
       #endif
    }

    CoreLimit (const CoreLimit&) = delete;
    CoreLimit& operator= (const CoreLimit&) = delete;

private:
   #if defined(__linux__)
    cpu_set_t saved {};
   #endif
    bool active = false;
};

// The real stages, counted, on a machine of `threads` hardware threads (0: this one).
LearnEnvironment countingEnvironment (std::atomic<int>& simulations, std::atomic<int>& stages, int threads)
{
    LearnEnvironment machine;
    if (threads > 0)
        machine.hardwareThreads = [threads] { return (unsigned int) threads; };

    LearnEnvironment env = machine;
    env.evaluateStage = [&simulations, &stages, machine] (const LearnInputs& in, std::vector<LearnCandidate>& c)
    {
        simulations += (int) c.size();
        ++stages;
        evaluateCandidatesInParallel (in, c, machine);
    };
    return env;
}

void learnSearchMaster (benchmark::State& state)
{
    const int seconds = (int) state.range (0);
    const int threads = (int) state.range (1);
    const auto& capture = song (seconds);
    LearnSettings settings; // MASTER, TARGET -14 LUFS, CEILING -1, WEIGHT 50, RELEASE 50

    std::atomic<int> simulations { 0 }, stages { 0 };
    const auto env = countingEnvironment (simulations, stages, threads);
    const CoreLimit cores (threads);
    LearnResult result;
    int runs = 0;
    for (auto _ : state)
    {
        result = solveLearnGain (capture.getReadPointer (0), capture.getReadPointer (1), capture.getNumSamples(),
                                 sampleRate, settings, nullptr, env);
        ++runs;
    }

    state.counters["simulations"] = (double) simulations / runs;
    state.counters["stages"] = (double) stages / runs;
    state.counters["gain_dB"] = result.gainDb;
    state.counters["out_LUFS"] = result.integratedLufs;
    state.counters["hw_threads"] = (double) hardwareThreadCount (env);
    if (result.status != LearnStatus::learned && result.status != LearnStatus::tooMuchReduction)
        state.SkipWithError ("nothing was learned");
}

// A complete LEARN of 600 s through the learner: the capture started for
// 600 s, filled block by block from a looped 30 s song (so that the
// benchmark's own signal stays small), then the analysis until it publishes.
void learnPeakMemory (benchmark::State& state)
{
    const auto& loop = song (30);

    double peak = 0.0, before = 0.0, after = 0.0, captureBytes = 0.0, captured = 0.0;
    LearnResult result;
    for (auto _ : state)
    {
        before = residentMemoryBytes();
        const bool restarted = restartPeakMemory();

        GainLearner learner;
        learner.startCapture (sampleRate);
        feedCapture (learner, loop, sampleRate, maxCaptureSeconds);
        captureBytes = (double) learner.getCaptureBytes();
        captured = learner.getCapturedCount() / sampleRate;

        std::mutex m;
        std::condition_variable cv;
        bool done = false;
        learner.finishCapture (LearnSettings {}, [&]
        {
            std::lock_guard<std::mutex> lock (m);
            done = true;
            cv.notify_all();
        });
        {
            std::unique_lock<std::mutex> lock (m);
            cv.wait (lock, [&] { return done; });
        }
        result = learner.readLearnResult();
        CaptureRelease::instance().finish(); // the capture's memory goes back on a thread of its own
        peak = restarted ? peakMemoryBytes() : 0.0;
        after = residentMemoryBytes();
    }

    state.counters["captured_s"] = captured;
    state.counters["capture_MB"] = megabytes (captureBytes);
    state.counters["rss_before_MB"] = megabytes (before);
    state.counters["peak_rss_MB"] = megabytes (peak);
    state.counters["peak_over_capture_MB"] = megabytes (peak - before - captureBytes);
    state.counters["rss_after_MB"] = megabytes (after);
    state.counters["gain_dB"] = result.gainDb;
    if (result.status != LearnStatus::learned && result.status != LearnStatus::tooMuchReduction)
        state.SkipWithError ("nothing was learned");
}

// The LEARN press at a sample rate: the time of startCapture (the benchmark's
// time), then the bytes the capture holds and the resident memory it added,
// right after the press and once 10 s are captured, and what stays resident
// once the learner has gone (while still capturing).
void learnCaptureStart (benchmark::State& state)
{
    const double rate = (double) state.range (0);
    constexpr double capturedSeconds = 10.0;
    const auto& loop = song (30); // made before the figures: its memory is not the capture's

    double pressMs = 0.0, bytesAtPress = 0.0, rssAtPress = 0.0, bytesAfter = 0.0, rssAfter = 0.0, rssGone = 0.0;
    double captured = 0.0;
    for (auto _ : state)
    {
        const double before = residentMemoryBytes();
        auto learner = std::make_unique<GainLearner>();

        const auto pressed = std::chrono::steady_clock::now();
        learner->startCapture (rate);
        const std::chrono::duration<double> press = std::chrono::steady_clock::now() - pressed;
        state.SetIterationTime (press.count());

        pressMs = press.count() * 1000.0;
        bytesAtPress = (double) learner->getCaptureBytes();
        rssAtPress = residentMemoryBytes() - before;

        feedCapture (*learner, loop, rate, capturedSeconds);
        bytesAfter = (double) learner->getCaptureBytes();
        rssAfter = residentMemoryBytes() - before;
        captured = learner->getCapturedCount() / rate;
        learner.reset();
        CaptureRelease::instance().finish();
        rssGone = residentMemoryBytes() - before;
    }

    state.counters["press_ms"] = pressMs;
    state.counters["press_bytes_MB"] = megabytes (bytesAtPress);
    state.counters["press_rss_MB"] = megabytes (rssAtPress);
    state.counters["captured_s"] = captured;
    state.counters["held_bytes_MB"] = megabytes (bytesAfter);
    state.counters["held_rss_MB"] = megabytes (rssAfter);
    state.counters["gone_rss_MB"] = megabytes (rssGone);
}
// Busy loops on the machine for as long as it lives.
class BusyLoops
{
public:
    explicit BusyLoops (int n)
    {
        for (int i = 0; i < n; ++i)
            threads.emplace_back ([this]
            {
                volatile std::uint64_t x = 0;
                while (! stop.load (std::memory_order_relaxed))
                    x = x + 1;
            });
    }

    ~BusyLoops()
    {
        stop = true;
        for (auto& t : threads)
            t.join();
    }

private:
    std::atomic<bool> stop { false };
    std::vector<std::thread> threads;
};

// Feeds `seconds` of the looped signal in 512-sample blocks at `speed` times
// real time, as a render loop does: each block as soon as it is due, the wait
// for it spun, not slept.
void renderCapture (GainLearner& learner, const juce::AudioBuffer<float>& loop, double rate, double seconds,
                    double speed, bool offline)
{
    constexpr int blockSize = 512;
    const int loopLength = loop.getNumSamples();
    const auto total = (std::int64_t) (rate * seconds);
    const auto start = std::chrono::steady_clock::now();
    for (std::int64_t p = 0; p < total;)
    {
        const int offset = (int) (p % loopLength);
        const int n = (int) std::min<std::int64_t> ({ blockSize, loopLength - offset, total - p });
        const auto due = start + std::chrono::duration_cast<std::chrono::steady_clock::duration> (
                                     std::chrono::duration<double> ((double) p / rate / speed));
        while (std::chrono::steady_clock::now() < due)
        {
        }
        learner.pushCaptureSamples (loop.getReadPointer (0, offset), loop.getReadPointer (1, offset), n, offline);
        p += n;
    }
}

// A 120 s capture rendered at range(1) times real time at range(0) Hz, beside
// range(2) busy loops, in real time (range(3) 0) or offline (1): the samples
// per channel it left out, and how long the render took.
void learnFastRender (benchmark::State& state)
{
    const double rate = (double) state.range (0);
    const double speed = (double) state.range (1);
    constexpr double seconds = 120.0;
    const auto& loop = song (30);

    double dropped = 0.0, captured = 0.0;
    for (auto _ : state)
    {
        {
            const BusyLoops load ((int) state.range (2));
            GainLearner learner;
            learner.startCapture (rate);
            renderCapture (learner, loop, rate, seconds, speed, state.range (3) != 0);
            dropped = (double) learner.getDroppedCount();
            captured = learner.getCapturedCount() / rate;
        }
        // The capture's memory is given back before the next figure's capture starts.
        CaptureRelease::instance().finish();
    }
    state.counters["captured_s"] = captured;
    state.counters["dropped_s"] = dropped / rate;
    state.counters["dropped_blocks"] = dropped / 512.0;
}

// Fills a learner's capture to its end as fast as its memory is prepared.
void fillCapture (GainLearner& learner, const juce::AudioBuffer<float>& loop)
{
    constexpr int blockSize = 4096;
    const int loopLength = loop.getNumSamples();
    for (;;)
    {
        const auto capacity = learner.getCaptureCapacity();
        const auto stored = (std::size_t) learner.getCapturedCount();
        if (stored >= capacity)
            return;
        const int offset = (int) (stored % (std::size_t) loopLength);
        const int n = (int) std::min<std::size_t> ({ (std::size_t) blockSize, (std::size_t) (loopLength - offset), capacity - stored });
        while (learner.getPreparedCount() < std::min (capacity, stored + (std::size_t) n))
            std::this_thread::yield();
        learner.pushCaptureSamples (loop.getReadPointer (0, offset), loop.getReadPointer (1, offset), n);
    }
}

// The time an instance takes to go away (the learner's destructor on the
// message thread) after a full 600 s capture at 384 kHz, in one LEARN state:
// 0 capturing; 1 right after the capture ends, as the analysis takes the
// capture over; 2 while the search simulates candidates (half a second in);
// 3 as the analysis publishes, with a search standing in for the real one
// that ends at once (its last stage is the grid, the fourth on a machine of
// eight threads), so that the analysis lets go of the capture and hands the
// outcome on to the message thread, which then writes GAIN.
void learnRelease (benchmark::State& state)
{
    constexpr double rate = 384000.0;
    const int when = (int) state.range (0);
    const auto& loop = song (30);

    double releaseMs = 0.0, captured = 0.0;
    for (auto _ : state)
    {
        LearnEnvironment environment;
        std::atomic<bool> published { false };
        std::atomic<int> stages { 0 };
        if (when == 3)
        {
            environment.hardwareThreads = [] { return 8u; };
            environment.evaluateStage = [&stages] (const LearnInputs&, std::vector<LearnCandidate>& stage)
            {
                for (auto& c : stage)
                {
                    c.valid = true;
                    c.difference = c.gainDb - 3.33;
                }
                ++stages;
            };
        }

        auto learner = std::make_unique<GainLearner> (environment);
        learner->startCapture (rate);
        fillCapture (*learner, loop);
        captured = learner->getCapturedCount() / rate;

        if (when >= 1)
            learner->finishCapture (LearnSettings {}, [&published] { published = true; });
        if (when == 2)
            std::this_thread::sleep_for (std::chrono::milliseconds (500));
        if (when == 3)
            while (stages.load() < 4)
                std::this_thread::yield();

        const auto started = std::chrono::steady_clock::now();
        learner.reset();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
        state.SetIterationTime (took.count());
        releaseMs = took.count() * 1000.0;
        CaptureRelease::instance().finish(); // before the next state's capture
    }
    state.counters["captured_s"] = captured;
    state.counters["release_ms"] = releaseMs;
}
} // namespace

BENCHMARK (learnSearchMaster)->Args ({ 180, 0 })->Args ({ 600, 0 })->Args ({ 180, 2 })->Iterations (1)->Unit (benchmark::kSecond)->UseRealTime();
BENCHMARK (learnPeakMemory)->Iterations (1)->Unit (benchmark::kSecond)->UseRealTime();
BENCHMARK (learnCaptureStart)->Arg (48000)->Arg (192000)->Arg (384000)->Iterations (1)->Unit (benchmark::kMillisecond)->UseManualTime();
BENCHMARK (learnFastRender)->ArgsProduct ({ { 48000, 192000 }, { 40, 64, 250 }, { 0, 8 }, { 0 } })->Args ({ 192000, 250, 8, 1 })->Iterations (1)->Unit (benchmark::kSecond)->UseRealTime();
BENCHMARK (learnRelease)->DenseRange (0, 3)->Iterations (1)->Unit (benchmark::kMillisecond)->UseManualTime();
