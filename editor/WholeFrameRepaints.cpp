/*
 * Installed as the component's cached image only to widen repaints: painting passes straight
 * through, and each partial invalidation adds the two corner pixels.
 */
#include "WholeFrameRepaints.h"

WholeFrameRepaints::WholeFrameRepaints (juce::Component& owner) : component (owner) {}

void WholeFrameRepaints::paint (juce::Graphics& g)
{
    component.paintEntireComponent (g, false);
}

bool WholeFrameRepaints::invalidateAll()
{
    return true;
}

bool WholeFrameRepaints::invalidate (const juce::Rectangle<int>& area)
{
    const auto bounds = component.getLocalBounds();
    // The flag stops the corners' own repaints from adding corners again; an area covering the
    // whole bounds needs none.
    if (addingCorners || bounds.isEmpty() || area.contains (bounds))
        return true;

    // The corners pass through here too, on their way to the peer.
    addingCorners = true;
    component.repaint (0, 0, 1, 1);
    component.repaint (bounds.getRight() - 1, bounds.getBottom() - 1, 1, 1);
    addingCorners = false;
    return true;
}

void WholeFrameRepaints::releaseResources() {}
