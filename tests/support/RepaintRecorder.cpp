/*
 * Installs a do-nothing cached image on a component, so each repaint request JUCE passes to that
 * image is appended to the recorder's list of areas.
 */
#include "tests/support/RepaintRecorder.h"

namespace testsupport
{
namespace
{
    // The component owns its cached image; this one only notes the areas.
    struct RepaintSink : public juce::CachedComponentImage
    {
        RepaintSink (juce::Component& c, std::vector<juce::Rectangle<int>>& a) : component (c), areas (a) {}
        void paint (juce::Graphics&) override {}
        bool invalidateAll() override { areas.push_back (component.getLocalBounds()); return false; }
        bool invalidate (const juce::Rectangle<int>& area) override { areas.push_back (area); return false; }
        void releaseResources() override {}

        juce::Component& component;
        std::vector<juce::Rectangle<int>>& areas;
    };
}

RepaintRecorder::RepaintRecorder (juce::Component& c) : component (c)
{
    component.setCachedComponentImage (new RepaintSink (component, areas));
    areas.clear();   // installing the sink repainted once
}

RepaintRecorder::~RepaintRecorder()
{
    // Taking the sink off here keeps it from writing into areas after the recorder is gone.
    component.setCachedComponentImage (nullptr);
}
}
