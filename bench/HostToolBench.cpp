// The host tool's render against a plain file copy: the CPU time (user and
// system) of `marvesta-host process` on a stereo 48 kHz song of the song-like
// test signal, GAIN +12 dB, and of `ffmpeg -i song.wav -c:a pcm_f32le out.wav`
// on the same file, run in turn in the same benchmark, with their ratio and
// each one's peak resident memory. The argument is the song's length in
// seconds: the tool's memory should not follow it. A peak figure no higher
// than bench_peak_MB is only the benchmark's own (see songFile), so run it
// alone rather than after benchmarks that use much memory.
//
// Needs ffmpeg on the PATH (tools/setup.sh installs it). Run on its own:
//   marvesta_bench --benchmark_filter=HostTool
// With MARVESTA_BENCH_BASELINE_HOST naming another build of marvesta-host
// (an older one, say), that build renders the song too, in the same runs, as
// the baseline_* figures.

#include "host/TestSignal.h"
#include "host/WavFile.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

extern char** environ;

namespace
{
struct ChildCost
{
    double cpuSeconds = 0.0;
    double peakMegabytes = 0.0;
    bool ok = false;
};

// Runs a program to its end with its output discarded, and returns what it
// alone used, as the kernel counted it.
ChildCost runChild (const std::vector<std::string>& arguments, bool searchPath)
{
    std::vector<char*> argv;
    for (const auto& a : arguments)
        argv.push_back (const_cast<char*> (a.c_str()));
    argv.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);

    ChildCost cost;
    pid_t pid = 0;
    const int spawned = searchPath ? posix_spawnp (&pid, argv[0], &actions, nullptr, argv.data(), environ)
                                   : posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy (&actions);
    if (spawned != 0)
        return cost;

    int status = 0;
    rusage usage {};
    if (wait4 (pid, &status, 0, &usage) != pid)
        return cost;
    auto seconds = [] (const timeval& t) { return (double) t.tv_sec + (double) t.tv_usec * 1.0e-6; };
    cost.cpuSeconds = seconds (usage.ru_utime) + seconds (usage.ru_stime);
    cost.peakMegabytes = (double) usage.ru_maxrss / 1024.0;
    cost.ok = WIFEXITED (status) && WEXITSTATUS (status) == 0;
    return cost;
}

// The song as a 32-bit float WAV file, written once per length. A child of
// its own makes it: a child's peak memory as the kernel counts it is never
// below the peak of the process that started it, so the benchmark itself
// stays small.
const juce::File& songFile (int seconds)
{
    static std::map<int, juce::File> files;
    auto& file = files[seconds];
    if (file == juce::File())
    {
        const auto path = juce::File::getSpecialLocation (juce::File::tempDirectory)
                              .getChildFile ("marvesta-host-bench-song-" + juce::String (seconds) + ".wav");
        const pid_t pid = fork();
        if (pid == 0)
        {
            TestSignal::Settings s;
            s.kind = TestSignal::Kind::music;
            s.seconds = seconds;
            s.sampleRate = 48000.0;
            juce::String error;
            _exit (WavFile::write (path, TestSignal::generate (s), s.sampleRate, error) ? 0 : 1);
        }
        int status = 0;
        if (pid > 0 && waitpid (pid, &status, 0) == pid && WIFEXITED (status) && WEXITSTATUS (status) == 0)
            file = path;
    }
    return file;
}

double ownPeakMegabytes()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return (double) usage.ru_maxrss / 1024.0;
}

void hostToolAgainstFfmpeg (benchmark::State& state)
{
    const auto& song = songFile ((int) state.range (0));
    if (song == juce::File())
    {
        state.SkipWithError ("cannot write the song");
        return;
    }
    const auto output = song.getSiblingFile ("marvesta-host-bench-out.wav");
    const std::vector<std::string> host { MARVESTA_HOST_CLI, "process", MARVESTA_BUNDLE_PATH,
                                          "--in", song.getFullPathName().toStdString(), "--set", "gain=12",
                                          "--out", output.getFullPathName().toStdString() };
    const std::vector<std::string> ffmpeg { "ffmpeg", "-nostdin", "-v", "quiet", "-y", "-i",
                                            song.getFullPathName().toStdString(), "-c:a", "pcm_f32le",
                                            output.getFullPathName().toStdString() };

    auto baseline = host;
    if (const char* other = std::getenv ("MARVESTA_BENCH_BASELINE_HOST"); other != nullptr && *other != 0)
        baseline[0] = other;
    const bool withBaseline = baseline != host;

    double hostCpu = 0.0, ffmpegCpu = 0.0, baselineCpu = 0.0;
    double hostPeak = 0.0, ffmpegPeak = 0.0, baselinePeak = 0.0;
    for (auto _ : state)
    {
        output.deleteFile();
        const auto h = runChild (host, false);
        output.deleteFile();
        const auto f = runChild (ffmpeg, true);
        ChildCost b;
        if (withBaseline)
        {
            output.deleteFile();
            b = runChild (baseline, false);
        }
        if (! h.ok || ! f.ok || (withBaseline && ! b.ok))
        {
            state.SkipWithError (! h.ok ? "marvesta-host process failed"
                                        : ! f.ok ? "ffmpeg failed (is it installed?)" : "the baseline host failed");
            break;
        }
        hostCpu += h.cpuSeconds;
        ffmpegCpu += f.cpuSeconds;
        baselineCpu += b.cpuSeconds;
        hostPeak = std::max (hostPeak, h.peakMegabytes);
        ffmpegPeak = std::max (ffmpegPeak, f.peakMegabytes);
        baselinePeak = std::max (baselinePeak, b.peakMegabytes);
    }
    output.deleteFile();

    const auto runs = (double) std::max<benchmark::IterationCount> (1, state.iterations());
    state.counters["host_cpu_s"] = hostCpu / runs;
    state.counters["ffmpeg_cpu_s"] = ffmpegCpu / runs;
    state.counters["host_over_ffmpeg"] = ffmpegCpu > 0.0 ? hostCpu / ffmpegCpu : 0.0;
    state.counters["host_peak_MB"] = hostPeak;
    state.counters["ffmpeg_peak_MB"] = ffmpegPeak;
    // The floor of the peak figures (see songFile).
    state.counters["bench_peak_MB"] = ownPeakMegabytes();
    if (withBaseline)
    {
        state.counters["baseline_cpu_s"] = baselineCpu / runs;
        state.counters["baseline_over_ffmpeg"] = ffmpegCpu > 0.0 ? baselineCpu / ffmpegCpu : 0.0;
        state.counters["baseline_peak_MB"] = baselinePeak;
    }
}
}

BENCHMARK (hostToolAgainstFfmpeg)->Arg (30)->Arg (180)->Iterations (5)->Unit (benchmark::kSecond);
