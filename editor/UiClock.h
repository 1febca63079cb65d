#pragma once

#include <functional>

namespace marvesta::ui
{
    // The window's millisecond clock (the platform's high-resolution counter),
    // one for the whole process, made on first use. Meters time their peak
    // hold with it and the LEARN line its elapsed seconds. It is never empty;
    // only tests put another clock in its place.
    std::function<double()>& getUiClock();
}
