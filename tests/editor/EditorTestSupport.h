#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "MarvestaPanel.h"
#include "MarvestaProcessor.h"
#include "UiClock.h"

namespace edtest
{
    // Puts a test clock in place of the UI clock for the test's lifetime.
    struct FakeUiClock
    {
        FakeUiClock();
        ~FakeUiClock();
        double now = 1000000.0;
        std::function<double()> previous;
    };

    // Points HOME (and so the per-user application-data folder) into a fresh
    // temporary folder for the test's lifetime.
    struct TemporaryHome
    {
        TemporaryHome();
        ~TemporaryHome();
        juce::File settingsFile() const;   // <home>/.config/Marvesta/ui.settings
        juce::File home;
        juce::String previousHome;
    };

    // Records what a component invalidates (its own repaints and those of its
    // children), without a display. Declare it after the component.
    struct RepaintRecorder
    {
        explicit RepaintRecorder (juce::Component& c);
        ~RepaintRecorder();

        juce::Component& component;
        std::vector<juce::Rectangle<int>> areas;
    };

    // Records the change gestures and value changes of every parameter, in
    // order, as "begin mode", "value mode 1", "end mode".
    struct GestureLog : public juce::AudioProcessorParameter::Listener
    {
        explicit GestureLog (MarvestaProcessor& p);
        ~GestureLog() override;
        void parameterValueChanged (int index, float newValue) override;
        void parameterGestureChanged (int index, bool starting) override;

        MarvestaProcessor& processor;
        juce::StringArray events;
    };

    // Processes seconds of the host tool's music-like test signal at the
    // given level, so the meters and the gain-reduction readout have values.
    void playMusic (MarvestaProcessor& p, double seconds, float levelDb = -10.0f);

    // The component drawn by the software renderer.
    juce::Image render (juce::Component& c, float scale = 1.0f);
    // Writes the image as PNG into the test's output folder and returns it.
    juce::File savePng (const juce::Image& image, const juce::String& name);
    juce::File outputFolder();

    juce::Colour pixel (const juce::Image& image, int x, int y);
    ::testing::AssertionResult colourNear (juce::Colour actual, juce::Colour expected, int tolerance = 8);
    // Pixels inside the area whose colour lies within the tolerance of the colour.
    int countPixelsNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 40);

    bool haveDisplay();

    // A mouse move as JUCE delivers one to a component at a position of that
    // component.
    juce::MouseEvent mouseEventAt (juce::Component& target, juce::Point<float> position);
}

#define EDTEST_REQUIRE_DISPLAY() \
    do { if (! edtest::haveDisplay()) GTEST_SKIP() << "needs an X display (DISPLAY is not set)"; } while (false)
