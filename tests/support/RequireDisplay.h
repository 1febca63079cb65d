#pragma once

#include <gtest/gtest.h>

namespace testsupport
{
    // True when an X display is available; tests that need one skip otherwise.
    bool haveDisplay();
}

#define MARVESTA_REQUIRE_DISPLAY() \
    do { if (! testsupport::haveDisplay()) GTEST_SKIP() << "needs an X display (DISPLAY is not set)"; } while (false)
