#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "tests/support/GestureLog.h"
#include "editor/MarvestaPanel.h"
#include "engine/MarvestaProcessor.h"
#include "tests/support/RepaintRecorder.h"
#include "tests/support/RequireDisplay.h"
#include "tests/support/TemporaryHome.h"
#include "editor/UiClock.h"

namespace edtest
{
    // The values that no readout or meter may show as a number.
    constexpr float inf = std::numeric_limits<float>::infinity();
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();

    // Puts a test clock in place of the UI clock for the test's lifetime.
    struct FakeUiClock
    {
        FakeUiClock();
        ~FakeUiClock();
        double now = 1000000.0;
        std::function<double()> previous;
    };

    // Prepares the processor and plays seconds of MusicPlayer's signal at the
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

    // A mouse move as JUCE delivers one to a component at a position of that
    // component.
    juce::MouseEvent mouseEventAt (juce::Component& target, juce::Point<float> position);
}
