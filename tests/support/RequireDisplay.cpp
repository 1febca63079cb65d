/*
 * An X display counts as available only when DISPLAY is set and non-empty.
 */
#include "tests/support/RequireDisplay.h"

#include <cstdlib>

namespace testsupport
{
bool haveDisplay()
{
    const char* display = std::getenv ("DISPLAY");
    return display != nullptr && *display != '\0';
}
}
