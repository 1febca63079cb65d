/*
 * Loads the bundle at the build's path through PluginHost and records any load failure against the
 * calling test.
 */
#include "tests/host/BundleUnderTest.h"

#include <gtest/gtest.h>

std::unique_ptr<PluginHost> loadBundle()
{
    juce::String error;
    auto host = PluginHost::load (juce::File (MARVESTA_BUNDLE_PATH), error);
    // EXPECT rather than ASSERT, so the function still returns, giving the caller null.
    EXPECT_NE (host, nullptr) << error;
    return host;
}
