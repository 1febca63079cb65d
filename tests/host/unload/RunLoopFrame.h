#pragma once

#include <pluginterfaces/gui/iplugview.h>

#include <utility>
#include <vector>

// The host's side of a plug-in window on Linux: the frame the view resizes
// through, and the host's run loop, which the plug-in's file descriptors and
// timers join. While the run loop is attached, the host's thread is the
// plug-in's message thread, and the plug-in's own message thread stops; it
// starts again once the last view goes.
class RunLoopFrame : public Steinberg::IPlugFrame,
                     public Steinberg::Linux::IRunLoop
{
public:
    // Runs the loop for about that long: the descriptors that became ready,
    // and every timer, at least every 10 ms.
    void run (int milliseconds);

    Steinberg::tresult PLUGIN_API resizeView (Steinberg::IPlugView* view, Steinberg::ViewRect* newSize) override;

    Steinberg::tresult PLUGIN_API registerEventHandler (Steinberg::Linux::IEventHandler* handler,
                                                        Steinberg::Linux::FileDescriptor fd) override;
    Steinberg::tresult PLUGIN_API unregisterEventHandler (Steinberg::Linux::IEventHandler* handler) override;
    Steinberg::tresult PLUGIN_API registerTimer (Steinberg::Linux::ITimerHandler* handler,
                                                 Steinberg::Linux::TimerInterval milliseconds) override;
    Steinberg::tresult PLUGIN_API unregisterTimer (Steinberg::Linux::ITimerHandler* handler) override;

    // The host owns the frame for longer than any view uses it.
    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** object) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

private:
    std::vector<std::pair<Steinberg::Linux::IEventHandler*, Steinberg::Linux::FileDescriptor>> handlers;
    std::vector<Steinberg::Linux::ITimerHandler*> timers;
};
