#include "OriginAnchoredRepaints.h"

OriginAnchoredRepaints::OriginAnchoredRepaints (juce::Component& owner) : component (owner) {}

void OriginAnchoredRepaints::paint (juce::Graphics& g)
{
    component.paintEntireComponent (g, false);
}

bool OriginAnchoredRepaints::invalidateAll()
{
    return true;
}

bool OriginAnchoredRepaints::invalidate (const juce::Rectangle<int>& area)
{
    if (addingCorner || area.getPosition().isOrigin() || component.getLocalBounds().isEmpty())
        return true;

    // The corner passes through here too, on its way to the peer.
    addingCorner = true;
    component.repaint (0, 0, 1, 1);
    addingCorner = false;
    return true;
}

void OriginAnchoredRepaints::releaseResources() {}
