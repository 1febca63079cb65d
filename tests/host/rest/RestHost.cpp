// What the bundle's module costs while an instance sits in a host with its
// window closed: the module loaded through the bare VST3 interfaces and
// dlopen, one instance made as hosts make one (component and controller
// initialised with a host context and connected through proxies), set up and
// switched on for 48 kHz stereo, no view. Then, once it has settled, the CPU
// time and wake-ups of every thread of the process over the given time.
//
//   marvesta-rest-host MODULE [--seconds S] [--settle S] [--audio] [--window-first]
//
//   --seconds S      how long to measure (default 5)
//   --settle S       how long to wait before measuring (default 8): what an
//                    instance does once at its start, and JUCE's parameter
//                    timer, which slows down step by step to twice a second
//                    over some 6 s without changes, are not its rest
//   --audio          a host audio thread plays a song-like signal through the
//                    instance in real time (blocks of 480 samples, each when due)
//   --window-first   open the window on the host's run loop for a second and
//                    close it before measuring, as a user who looked once does
//                    (needs DISPLAY)
//
// Prints one line per thread, then the sums of the module's threads and of
// the host's:
//
//   thread TID KIND cpu SECONDS wakeups COUNT NAME
//   module threads N cpu SECONDS percent PERCENT wakeups COUNT per-second RATE
//   host threads N cpu SECONDS percent PERCENT wakeups COUNT per-second RATE
//   restarts COUNT since-switch-on COUNT
//   measured SECONDS
//
// The restarts are those the plug-in asked the host for, in all and since it
// was switched on (its latency then); with no window they come from the
// plug-in's own message thread.
// KIND is "module" for a thread that the module started, "host" for the
// host's own (its main thread) and "host-audio" for the host's audio thread,
// in which the plug-in's processing runs. NAME is the thread's name, or
// "plugin-message-thread" for the module's thread that delivered the last
// restart. Exit status 0, or 2 when the
// instance could not be made. No JUCE in this process.
#include "tests/support/ThreadCost.h"
#include "tests/host/unload/RunLoopFrame.h"
#include "tests/host/unload/SilentComponentHandler.h"
#include "tests/host/Vst3Instance.h"
#include "tests/host/Vst3ModuleEntryPoints.h"
#include "tests/host/Vst3StereoProcessing.h"

#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <public.sdk/source/vst/hosting/hostclasses.h>

#include <X11/Xlib.h>

#include <dlfcn.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace Steinberg;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 480;

struct Options
{
    const char* modulePath = nullptr;
    double seconds = 5.0;
    double settle = 8.0;
    bool audio = false;
    bool windowFirst = false;
};

bool parse (int argc, char** argv, Options& options)
{
    if (argc < 2)
        return false;
    options.modulePath = argv[1];
    for (int i = 2; i < argc; ++i)
    {
        const std::string flag (argv[i]);
        if (flag == "--seconds" && i + 1 < argc)
            options.seconds = std::atof (argv[++i]);
        else if (flag == "--settle" && i + 1 < argc)
            options.settle = std::atof (argv[++i]);
        else if (flag == "--audio")
            options.audio = true;
        else if (flag == "--window-first")
            options.windowFirst = true;
        else
            return false;
    }
    return options.seconds > 0.0 && options.settle >= 0.0;
}

int fail (const char* what)
{
    std::printf ("cannot make the instance: %s\n", what);
    return 2;
}

int currentTid() { return (int) syscall (SYS_gettid); }

// Counts the restarts that the plug-in asks for. Its wrapper asks from its
// message thread, so a restart after the instance switched on shows that the
// thread runs the messages posted to it.
class RestartCounter : public SilentComponentHandler
{
public:
    tresult PLUGIN_API restartComponent (int32) override
    {
        callerTid.store (currentTid());
        ++count;
        return kResultOk;
    }

    int getCount() const { return count.load(); }
    // The thread that asked last.
    int getCallerTid() const { return callerTid.load(); }

private:
    std::atomic<int> count { 0 };
    std::atomic<int> callerTid { 0 };
};

// Opens the plug-in's window in a window of the host's own, runs the host's
// loop for a second and closes it again.
bool lookAtWindowOnce (Vst::IEditController& controller, RunLoopFrame& frame)
{
    Display* display = XOpenDisplay (nullptr);
    IPlugView* view = controller.createView (Vst::ViewType::kEditor);
    bool shown = display != nullptr && view != nullptr
                 && view->isPlatformTypeSupported (kPlatformTypeX11EmbedWindowID) == kResultTrue;
    if (shown)
    {
        ViewRect size {};
        view->getSize (&size);
        const auto window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, (unsigned) size.getWidth(),
                                                 (unsigned) size.getHeight(), 0, 0, 0);
        XMapWindow (display, window);
        XSync (display, False);
        view->setFrame (&frame);
        shown = view->attached (reinterpret_cast<void*> (window), kPlatformTypeX11EmbedWindowID) == kResultOk;
        frame.run (1000);
        view->removed();
        view->setFrame (nullptr);
        XDestroyWindow (display, window);
    }
    if (view != nullptr)
        view->release();
    if (display != nullptr)
        XCloseDisplay (display);
    return shown;
}

// The host's audio thread: one block each time one is due, until told to stop.
class AudioThread
{
public:
    explicit AudioThread (Vst3StereoProcessing& processingToDrive) : processing (processingToDrive)
    {
        // A second of a tone that swells and fades, played in a loop.
        for (int i = 0; i < (int) sampleRate; ++i)
        {
            const double t = (double) i / sampleRate;
            song.push_back ((float) (0.3 * std::sin (2.0 * M_PI * 220.0 * t) * (0.6 + 0.4 * std::sin (2.0 * M_PI * t))));
        }
        thread = std::thread ([this] { run(); });
        while (tid.load() == 0)
            std::this_thread::yield();
    }

    ~AudioThread()
    {
        stop.store (true);
        thread.join();
    }

    int getTid() const { return tid.load(); }
    bool processedEveryBlock() const { return ! failed.load(); }

private:
    void run()
    {
        tid.store (currentTid());
        Vst::ProcessContext context {};
        context.sampleRate = sampleRate;
        context.state = Vst::ProcessContext::kPlaying;
        timespec due {};
        clock_gettime (CLOCK_MONOTONIC, &due);
        std::size_t position = 0;
        for (long long block = 0; ! stop.load(); ++block)
        {
            for (int i = 0; i < blockSize; ++i, position = (position + 1) % song.size())
                processing.inputLeft()[(size_t) i] = processing.inputRight()[(size_t) i] = song[position];
            context.projectTimeSamples = block * blockSize;
            if (! processing.process (&context))
                failed.store (true);

            due.tv_nsec += (long) (1e9 * blockSize / sampleRate);
            if (due.tv_nsec >= 1000000000L)
            {
                due.tv_nsec -= 1000000000L;
                ++due.tv_sec;
            }
            clock_nanosleep (CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr);
        }
    }

    Vst3StereoProcessing& processing;
    std::vector<float> song;
    std::atomic<int> tid { 0 };
    std::atomic<bool> stop { false };
    std::atomic<bool> failed { false };
    std::thread thread;
};

struct Sum
{
    int threads = 0;
    double cpuSeconds = 0.0;
    long long wakeUps = 0;
};

void printSum (const char* who, const Sum& sum, double seconds)
{
    std::printf ("%s threads %d cpu %.6f percent %.4f wakeups %lld per-second %.2f\n", who, sum.threads, sum.cpuSeconds,
                 100.0 * sum.cpuSeconds / seconds, sum.wakeUps, (double) sum.wakeUps / seconds);
}
}

int main (int argc, char** argv)
{
    Options options;
    if (! parse (argc, argv, options))
    {
        std::fprintf (stderr, "usage: %s MODULE [--seconds S] [--settle S] [--audio] [--window-first]\n", argv[0]);
        return 2;
    }

    // The host's objects outlive the module's use of them; the module stays
    // loaded to the end of the process.
    auto* hostContext = new Vst::HostApplication();
    RestartCounter handler;
    RunLoopFrame frame;
    const int hostTid = currentTid();

    void* module = dlopen (options.modulePath, RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr)
        return fail (dlerror());
    const Vst3ModuleEntryPoints entryPoints (module);
    if (entryPoints.moduleEntry == nullptr || entryPoints.getPluginFactory == nullptr || ! entryPoints.moduleEntry (module))
        return fail ("the module's entry");

    Vst3Instance instance;
    if (const char* failed = instance.make (entryPoints.getPluginFactory(), hostContext, handler))
        return fail (failed);

    if (options.windowFirst && ! lookAtWindowOnce (instance.getController(), frame))
        return fail ("the window");

    const int restartsBeforeSwitchOn = handler.getCount();
    Vst3StereoProcessing processing (instance.getComponent(), sampleRate, blockSize);
    if (! processing.isRunning())
        return fail ("the processing setup");
    std::set<int> hostTids { hostTid };
    std::unique_ptr<AudioThread> audio;
    if (options.audio)
    {
        audio = std::make_unique<AudioThread> (processing);
        hostTids.insert (audio->getTid());
    }

    std::this_thread::sleep_for (std::chrono::duration<double> (options.settle));
    const auto before = ThreadCost::snapshot();
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for (std::chrono::duration<double> (options.seconds));
    const auto after = ThreadCost::snapshot();
    const double measured = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    if (audio != nullptr && ! audio->processedEveryBlock())
        return fail ("a block was refused");

    Sum moduleSum, hostSum;
    for (const auto& thread : ThreadCost::since (before, after))
    {
        const bool ofHost = hostTids.count (thread.tid) != 0;
        const char* kind = ! ofHost ? "module" : (audio != nullptr && thread.tid == audio->getTid() ? "host-audio" : "host");
        // JUCE names its plug-in message thread with more characters than
        // Linux keeps, so the name stays the process's: it is known by the
        // restarts it delivers.
        const bool messageThread = ! ofHost && thread.tid == handler.getCallerTid();
        std::printf ("thread %d %s cpu %.6f wakeups %lld %s\n", thread.tid, kind, thread.cpuSeconds, thread.wakeUps,
                     messageThread ? "plugin-message-thread" : thread.name.c_str());
        auto& sum = ofHost ? hostSum : moduleSum;
        ++sum.threads;
        sum.cpuSeconds += thread.cpuSeconds;
        sum.wakeUps += thread.wakeUps;
    }
    printSum ("module", moduleSum, measured);
    printSum ("host", hostSum, measured);
    std::printf ("restarts %d since-switch-on %d\n", handler.getCount(), handler.getCount() - restartsBeforeSwitchOn);
    std::printf ("measured %.3f\n", measured);
    std::fflush (stdout);

    // The process ends here, instance and module still in place: how a host
    // leaves them is what the unload tests check.
    _exit (0);
}
