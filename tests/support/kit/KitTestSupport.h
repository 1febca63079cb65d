#pragma once

#include "tests/support/kit/RecordingContext.h"
#include "tests/support/RequireDisplay.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace kittest
{
    // The arc every knob of the kit turns through, from its lowest value to
    // its highest, as an angle from twelve o'clock.
    constexpr float knobArcStart = juce::MathConstants<float>::pi * 1.25f;
    constexpr float knobArcEnd = juce::MathConstants<float>::pi * 2.75f;

    // Debian's faces, read once per process from their files: Noto Sans CJK
    // JP regular and bold (face 0 of the .ttc collections), JetBrains Mono
    // regular and JetBrains Mono Bold (the plug-in's LED face).
    struct DebianFonts
    {
        juce::Typeface::Ptr regular, bold, mono, led;
    };
    const DebianFonts& debianFonts();

    // Empties the four theme slots (the process-wide state every test shares)
    // and does the same again when the test ends.
    struct ThemeSlotsReset
    {
        ThemeSlotsReset();
        ~ThemeSlotsReset();
        static void clear();
    };

    // Fills the four slots with Debian's faces for one test, as the plug-in
    // fills them with its own.
    struct DebianFontsInSlots : ThemeSlotsReset
    {
        DebianFontsInSlots();
    };

    // Paints the component alone (no parent, no children) into a cleared
    // software image.
    juce::Image render (juce::Component&, float scale = 1.0f);
    // Records the component's own painting.
    void record (juce::Component&, RecordingContext&);

    // The colour at a pixel, and whether it matches within a tolerance per
    // channel (anti-aliasing at edges).
    juce::Colour pixel (const juce::Image&, int x, int y);
    ::testing::AssertionResult colourNear (juce::Colour actual, juce::Colour expected, int tolerance = 6);

    // Runs the message loop for a while: posted messages, async updates.
    void pumpMessages (int milliseconds = 30);

    // A mouse event as JUCE builds one for a component.
    juce::MouseEvent mouseEvent (juce::Component& target, juce::Point<float> position,
                                 juce::Point<float> downPosition, bool dragged, int clicks = 1);
}

namespace kittest
{
    // A window on the X display whose content receives mouse events sent
    // through its peer, as the operating system would deliver them.
    class TestWindow : public juce::Component
    {
    public:
        TestWindow (int width, int height);
        ~TestWindow() override;

        void paint (juce::Graphics&) override;

        // True once the window is showing and has the keyboard focus.
        bool isReady() const;

        void mouseMoveTo (juce::Point<float> position);
        void press (juce::Point<float> position);
        void dragTo (juce::Point<float> position);   // with the button held
        void release (juce::Point<float> position);
        void click (juce::Point<float> position);
        void doubleClick (juce::Point<float> position);

    private:
        void send (juce::Point<float> position, bool buttonDown);
        juce::int64 nextTime();

        juce::int64 time = 0;
    };
}

namespace kittest
{
    // Bounds equality within a small tolerance, with a readable message.
    ::testing::AssertionResult boundsNear (juce::Rectangle<float> actual, juce::Rectangle<float> expected,
                                           float tolerance = 0.02f);
    // The single recorded op in the colour; fails the test when there is not
    // exactly one.
    const DrawOp* onlyOpWithColour (const RecordingContext&, juce::Colour);
}
