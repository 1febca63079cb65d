// Test entry point for tests that use JUCE: JUCE's message manager and GUI
// singletons exist for the whole run, on the thread that runs the tests.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <juce_events/juce_events.h>

int main (int argc, char** argv)
{
    testing::InitGoogleMock (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
