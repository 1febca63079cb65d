#include "editor/OriginAnchoredRepaints.h"

OriginAnchoredRepaints::OriginAnchoredRepaints (juce::Component& owner) : component (owner) {}

void OriginAnchoredRepaints::paint (juce::Graphics& g)
{
    component.paintEntireComponent (g, false);

    // Every repaint asked for through the component reaches the corner. A
    // paint that does not was asked for by the window system, for what
    // another window uncovered, and came out a level off at antialiased
    // edges, and wherever its edge cut through a child. Those areas are drawn
    // again at the next frame through the component, where the corner comes
    // with them, and every child they touch whole.
    if (g.clipRegionIntersects ({ 0, 0, 1, 1 }))
        return;
    const auto uncovered = g.getClipBounds();
    component.repaint (uncovered);
    for (auto* child : component.getChildren())
        if (child->isVisible() && child->getBoundsInParent().intersects (uncovered))
            component.repaint (child->getBoundsInParent());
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
