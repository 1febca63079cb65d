#pragma once

#include <juce_graphics/juce_graphics.h>

namespace quillsong
{
    // Whether anything of the area, in the context's current coordinates,
    // lies inside its clip region. Exact at every scale, where
    // juce::Graphics::clipRegionIntersects, under a transform other than a
    // translation, tests only the bounding box of the clip: with a few small
    // areas far apart to repaint, nearly everything would pass that test.
    bool clipTouches (juce::Graphics& g, juce::Rectangle<int> area);
}
