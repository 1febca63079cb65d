/*
 * Holds one process-wide clock, which starts out reading the platform's high-resolution
 * millisecond counter.
 */
#include "editor/UiClock.h"

#include "platform/Platform.h"

namespace marvesta::ui
{
namespace
{
    double uiClockNow()
    {
        return marvesta::platform::highResolutionMilliseconds();
    }
}

std::function<double()>& getUiClock()
{
    static std::function<double()> clock { uiClockNow };
    return clock;
}
}
