// The module's exit on Linux. JUCE's own ModuleExit (renamed at its compile,
// see CMakeLists.txt) only counts its entries; the threads that JUCE started
// are stopped when its last plug-in object goes, but stopped in JUCE's sense
// only: each may still be running its last steps in the module's code. A host
// may unload the module right after this returns (the VST3 SDK's own hosting
// does: factory released, ModuleExit, dlclose, with no pause), so the exit
// waits here until each of those threads has really ended.
#include "plugin/AdoptedThreads.h"
#include "learn/CaptureRelease.h"

#include <juce_events/juce_events.h>

extern "C" bool MARVESTA_JUCE_MODULE_EXIT();

extern "C" __attribute__ ((visibility ("default"))) bool ModuleExit();

extern "C" __attribute__ ((visibility ("default"))) bool ModuleExit()
{
    const bool result = MARVESTA_JUCE_MODULE_EXIT();

    // The memory of the captures that instances let go of is given back on a
    // thread of the engine's own; it ends once there is nothing left to free,
    // so this waits at most for the frees under way, whether or not plug-in
    // objects still live.
    try
    {
        CaptureRelease::instance().finish();
    }
    catch (...)
    {
    }

    // JUCE shuts down when its last plug-in object goes, and every thread it
    // started has then been told to stop: wait for each to end. While plug-in
    // objects still live (a host that leaves the module before releasing
    // them), JUCE and its threads keep running, and waiting for them would
    // never end.
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
    {
        try
        {
            AdoptedThreads::instance().joinAll (std::chrono::seconds (10));
        }
        catch (...)
        {
        }
    }

    return result;
}
