// Test entry point for tests that use JUCE: JUCE's message manager and GUI
// singletons exist for the whole run, on the thread that runs the tests.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <cstdlib>
#include <string>

#include <juce_events/juce_events.h>

int main (int argc, char** argv)
{
    // Whatever the tests write into the configuration folder lands in the
    // test HOME, never in a real user's folders.
   #if ! defined(_WIN32)
    if (const char* home = std::getenv ("HOME"))
        setenv ("XDG_CONFIG_HOME", (std::string (home) + "/.config").c_str(), 1);
   #endif

    testing::InitGoogleMock (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
