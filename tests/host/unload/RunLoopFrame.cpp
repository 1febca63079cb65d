/*
 * A single-threaded run loop for the plug-in's view. The view registers descriptors and timers,
 * and run polls the descriptors and then calls every timer until the time is up. Registered
 * intervals are ignored: each timer fires once per pass, about every 10 ms, or sooner when a
 * descriptor is ready.
 */
#include "tests/host/unload/RunLoopFrame.h"

#include <poll.h>

#include <algorithm>
#include <chrono>

namespace Steinberg
{
DEF_CLASS_IID (IPlugFrame)
namespace Linux
{
DEF_CLASS_IID (IRunLoop)
}
}

using namespace Steinberg;

void RunLoopFrame::run (int milliseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (milliseconds);
    // A do-while loop, so run (0) still makes exactly one pass; play relies on that to keep the
    // plug-in's timers going between blocks.
    do
    {
        std::vector<pollfd> fds;
        for (const auto& h : handlers)
            fds.push_back ({ h.second, POLLIN, 0 });
        // The poll result is not checked; on timeout every revents stays 0 and only the timers
        // run.
        poll (fds.data(), (nfds_t) fds.size(), 10);

        // A handler may register or unregister others while it runs.
        const auto ready = handlers;
        // The fds and the copy were built from the same list, so index i pairs a descriptor with
        // its handler. The bound on both sizes keeps that pairing in range.
        for (size_t i = 0; i < fds.size() && i < ready.size(); ++i)
            if ((fds[i].revents & (POLLIN | POLLHUP)) != 0)
                ready[i].first->onFDIsSet (ready[i].second);
        // The copy lets onTimer unregister itself or others without invalidating the loop.
        for (auto* timer : std::vector<Linux::ITimerHandler*> (timers))
            timer->onTimer();
    } while (std::chrono::steady_clock::now() < end);
}

tresult PLUGIN_API RunLoopFrame::resizeView (IPlugView* view, ViewRect* newSize)
{
    return view != nullptr && newSize != nullptr ? view->onSize (newSize) : kInvalidArgument;
}

tresult PLUGIN_API RunLoopFrame::registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor fd)
{
    if (handler == nullptr)
        return kInvalidArgument;
    handlers.emplace_back (handler, fd);
    return kResultOk;
}

tresult PLUGIN_API RunLoopFrame::unregisterEventHandler (Linux::IEventHandler* handler)
{
    // Every registration of that handler is removed, whatever its descriptor.
    handlers.erase (std::remove_if (handlers.begin(), handlers.end(), [handler] (const auto& h) { return h.first == handler; }),
                    handlers.end());
    return kResultOk;
}

tresult PLUGIN_API RunLoopFrame::registerTimer (Linux::ITimerHandler* handler, Linux::TimerInterval)
{
    if (handler == nullptr)
        return kInvalidArgument;
    timers.push_back (handler);
    return kResultOk;
}

tresult PLUGIN_API RunLoopFrame::unregisterTimer (Linux::ITimerHandler* handler)
{
    timers.erase (std::remove (timers.begin(), timers.end(), handler), timers.end());
    return kResultOk;
}

tresult PLUGIN_API RunLoopFrame::queryInterface (const TUID iid, void** object)
{
    // No addRef here, matching the reference counting that does nothing in the header.
    if (FUnknownPrivate::iidEqual (iid, IPlugFrame::iid) || FUnknownPrivate::iidEqual (iid, FUnknown::iid))
        *object = static_cast<IPlugFrame*> (this);
    else if (FUnknownPrivate::iidEqual (iid, Linux::IRunLoop::iid))
        *object = static_cast<Linux::IRunLoop*> (this);
    else
    {
        *object = nullptr;
        return kNoInterface;
    }
    return kResultOk;
}
