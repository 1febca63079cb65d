// One life of the bundle's module in a host, start to end, through the bare
// VST3 interfaces and dlopen, as a host's scan or the close of a session
// does it: loaded and entered, one instance made the way hosts make one (the
// component initialised with a host context, its controller made and
// initialised, the two connected through proxies, the controller given a
// component handler and the component's state), perhaps its window opened
// and LEARN started from it, then the instance terminated and released, the
// factory released, ModuleExit, and dlclose at once, with no pause between.
// With --cycles, that life over and over in the one process, as a host that
// rescans its plug-ins lives through it.
//
//   marvesta-unload-host MODULE [--factory-first] [--controller-first] [--window] [--learn]
//                               [--cycles N [--warm-up W]]
//
//   --factory-first     release the factory before the instance, not after it
//   --controller-first  terminate and release the controller before the component
//   --window            open the editor in an X window on the host's run loop
//   --learn             also start a LEARN capture from the window, play a
//                       song into it and end it there, so that the search is
//                       still running when the instance goes (implies --window)
//   --cycles N          N lives of the module one after the other (1)
//   --warm-up W         the first W of them bring in what stays for the life of
//                       the process, whatever the module does (1)
//
// Prints the tasks of the process right after the last ModuleExit, and with
// more than one cycle the resident size of the process before the first
// cycle, after the warm-up and after the last cycle. Exit status: 0 when only the host's
// own thread is left and the module started no thread after ModuleExit, in
// every cycle; 1 when it left or started one; 2 when a cycle could not run;
// 3 when no LEARN search was running at the end of a --learn cycle.
// ModuleUnloadTests runs it in a fresh process each time. No JUCE in this
// process.
#include "tests/host/unload/RunLoopFrame.h"
#include "tests/host/unload/SilentComponentHandler.h"
#include "tests/host/unload/ThreadWatch.h"
#include "tests/host/Vst3Instance.h"
#include "tests/host/Vst3ModuleEntryPoints.h"
#include "tests/host/Vst3StereoProcessing.h"

#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <public.sdk/source/vst/hosting/hostclasses.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <dlfcn.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace Steinberg;

namespace
{
struct Options
{
    const char* modulePath = nullptr;
    bool factoryFirst = false;
    bool controllerFirst = false;
    bool window = false;
    bool learn = false;
    int cycles = 1;
    int warmUp = 1;
};

bool parse (int argc, char** argv, Options& options)
{
    if (argc < 2)
        return false;
    options.modulePath = argv[1];
    for (int i = 2; i < argc; ++i)
    {
        const std::string flag (argv[i]);
        if (flag == "--factory-first")
            options.factoryFirst = true;
        else if (flag == "--controller-first")
            options.controllerFirst = true;
        else if (flag == "--window")
            options.window = true;
        else if (flag == "--learn")
            options.window = options.learn = true;
        else if (flag == "--cycles" && i + 1 < argc && std::atoi (argv[i + 1]) > 0)
            options.cycles = std::atoi (argv[++i]);
        else if (flag == "--warm-up" && i + 1 < argc && std::atoi (argv[i + 1]) > 0)
            options.warmUp = std::atoi (argv[++i]);
        else
            return false;
    }
    // Growth is measured over at least one cycle after the warm-up.
    return options.cycles == 1 || options.warmUp < options.cycles;
}

int fail (const char* what)
{
    std::printf ("cannot run the cycle: %s\n", what);
    return 2;
}

// The plug-in's window, embedded in a window of the host's own.
struct HostWindow
{
    Display* display = nullptr;
    ::Window window = 0;
    IPlugView* view = nullptr;
    float scale = 1.0f;

    bool open (Vst::IEditController& controller, RunLoopFrame& frame)
    {
        display = XOpenDisplay (nullptr);
        view = controller.createView (Vst::ViewType::kEditor);
        if (display == nullptr || view == nullptr || view->isPlatformTypeSupported (kPlatformTypeX11EmbedWindowID) != kResultTrue)
            return false;
        ViewRect size {};
        view->getSize (&size);
        // The panel is 960 pixels wide at 100 %.
        scale = (float) size.getWidth() / 960.0f;
        window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, (unsigned) size.getWidth(),
                                      (unsigned) size.getHeight(), 0, 0, 0);
        XStoreName (display, window, "marvesta-unload-host");
        XMapWindow (display, window);
        XSync (display, False);
        view->setFrame (&frame);
        return view->attached (reinterpret_cast<void*> (window), kPlatformTypeX11EmbedWindowID) == kResultOk;
    }

    // A click of the left button at a point of the panel (in its own
    // coordinates at 100 %), through the X server as a user's click arrives.
    void click (int x, int y, RunLoopFrame& frame)
    {
        int left = 0, top = 0;
        ::Window child = 0;
        XTranslateCoordinates (display, window, DefaultRootWindow (display), 0, 0, &left, &top, &child);
        XTestFakeMotionEvent (display, -1, left + (int) std::lround (x * scale), top + (int) std::lround (y * scale), 0);
        XFlush (display);
        frame.run (30);
        XTestFakeButtonEvent (display, 1, True, 0);
        XFlush (display);
        frame.run (30);
        XTestFakeButtonEvent (display, 1, False, 0);
        XFlush (display);
        frame.run (60);
    }

    void close()
    {
        if (view != nullptr)
        {
            view->removed();
            view->setFrame (nullptr);
            view->release();
            view = nullptr;
        }
    }

    ~HostWindow()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }
};

// Plays seconds of a song-like signal (a tone that swells and fades) at
// 48 kHz with the transport running.
bool play (Vst::IComponent& component, double seconds, RunLoopFrame& frame)
{
    constexpr int blockSize = 4800;
    constexpr double rate = 48000.0;
    Vst3StereoProcessing processing (component, rate, blockSize);
    Vst::ProcessContext context {};
    context.sampleRate = rate;
    context.state = Vst::ProcessContext::kPlaying;

    bool processed = processing.isRunning();
    const auto blocks = (int) (seconds * rate / blockSize);
    for (int b = 0; b < blocks && processed; ++b)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            const double t = (double) (b * blockSize + i) / rate;
            processing.inputLeft()[(size_t) i] = processing.inputRight()[(size_t) i]
                = (float) (0.3 * std::sin (2.0 * M_PI * 220.0 * t) * (0.6 + 0.4 * std::sin (2.0 * M_PI * 0.5 * t)));
        }
        context.projectTimeSamples = (int64) b * blockSize;
        processed = processing.process (&context);
        if (b % 10 == 0)
            frame.run (0);
    }
    return processed;
}

struct Tasks
{
    std::vector<std::string> names;
    int lateStarts = 0;

    bool clean() const { return names.size() == 1 && lateStarts == 0; }

    void print() const
    {
        std::printf ("tasks after ModuleExit: %d:", (int) names.size());
        for (const auto& name : names)
            std::printf (" [%s]", name.c_str());
        std::printf ("\nthreads started after ModuleExit: %d\n", lateStarts);
    }
};

// The resident size of this process, in kilobytes.
long residentKilobytes()
{
    long pages = 0, resident = 0;
    if (FILE* statm = std::fopen ("/proc/self/statm", "r"))
    {
        if (std::fscanf (statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose (statm);
    }
    return resident * (sysconf (_SC_PAGESIZE) / 1024);
}

// One life of the module. Returns the exit status of a failed cycle, or 0
// with the tasks seen right after ModuleExit.
int runCycle (const Options& options, Vst::HostApplication* hostContext, Tasks& tasks)
{
    // The host's objects outlive the module's use of them.
    SilentComponentHandler handler;
    RunLoopFrame frame;
    HostWindow window;
    ThreadWatch::moduleLoading();

    void* module = dlopen (options.modulePath, RTLD_LAZY | RTLD_LOCAL);
    if (module == nullptr)
        return fail (dlerror());
    const Vst3ModuleEntryPoints entryPoints (module);
    if (! entryPoints.isComplete())
        return fail ("an entry point is missing");
    if (! entryPoints.moduleEntry (module))
        return fail ("ModuleEntry");

    Vst3Instance instance;
    if (const char* failed = instance.make (entryPoints.getPluginFactory(), hostContext, handler))
        return fail (failed);

    if (options.window)
    {
        if (! window.open (instance.getController(), frame))
            return fail ("the window");
        frame.run (300);
        if (options.learn)
        {
            // LEARN's button, in the panel's lower left; the second press ends
            // the capture and starts the search.
            window.click (138, 374, frame);
            if (! play (instance.getComponent(), 20.0, frame))
                return fail ("processing");
            ThreadWatch::mark();
            window.click (138, 374, frame);
            if (ThreadWatch::runningSinceMark() == 0)
            {
                std::printf ("no LEARN search was running at the end\n");
                return 3;
            }
        }
        window.close();
    }

    if (options.factoryFirst)
        instance.releaseFactory();
    instance.disconnect();
    if (options.controllerFirst)
    {
        instance.endController();
        instance.endComponent();
    }
    else
    {
        instance.endComponent();
        instance.endController();
    }
    if (! options.factoryFirst)
        instance.releaseFactory();

    entryPoints.moduleExit();
    ThreadWatch::moduleExited();
    tasks.names = ThreadWatch::taskNames();
    dlclose (module);
    tasks.lateStarts = ThreadWatch::startsAfterExit();
    return 0;
}
}

int main (int argc, char** argv)
{
    Options options;
    if (! parse (argc, argv, options))
    {
        std::fprintf (stderr, "usage: %s MODULE [--factory-first] [--controller-first] [--window] [--learn] "
                              "[--cycles N [--warm-up W]]\n", argv[0]);
        return 2;
    }

    // One host context for every cycle, as a host has. It counts no
    // references: the host owns it.
    Vst::HostApplication hostContext;
    const long residentBefore = residentKilobytes();
    long residentAfterWarmUp = 0;
    Tasks tasks;
    for (int cycle = 1; cycle <= options.cycles; ++cycle)
    {
        if (const int failed = runCycle (options, &hostContext, tasks); failed != 0)
            return failed;
        if (! tasks.clean())
        {
            std::printf ("cycle %d of %d:\n", cycle, options.cycles);
            tasks.print();
            return 1;
        }
        if (cycle == options.warmUp)
            residentAfterWarmUp = residentKilobytes();
    }
    tasks.print();
    if (options.cycles > 1)
        std::printf ("resident: %ld KB before the first cycle, %ld KB after cycle %d, %ld KB after cycle %d\n",
                     residentBefore, residentAfterWarmUp, options.warmUp, residentKilobytes(), options.cycles);
    return 0;
}
