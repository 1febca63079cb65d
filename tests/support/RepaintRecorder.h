#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace testsupport
{
    // Records what a component invalidates (its own repaints and those of its
    // children), without a display: JUCE tells a component's cached image
    // about every repaint. Declare it after the component.
    class RepaintRecorder
    {
    public:
        explicit RepaintRecorder (juce::Component&);
        ~RepaintRecorder();

        int count() const { return (int) areas.size(); }

        std::vector<juce::Rectangle<int>> areas;

    private:
        juce::Component& component;

        JUCE_DECLARE_NON_COPYABLE (RepaintRecorder)
    };
}
