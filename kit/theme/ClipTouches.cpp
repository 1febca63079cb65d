/*
 * Tests the area by narrowing the clip inside a saved state, which is restored on return.
 */
#include "kit/theme/ClipTouches.h"

namespace quillsong
{
bool clipTouches (juce::Graphics& g, juce::Rectangle<int> area)
{
    const juce::Graphics::ScopedSaveState state (g);
    return g.reduceClipRegion (area);
}
}
