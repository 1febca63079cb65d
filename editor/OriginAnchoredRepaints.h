#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Makes every partial repaint of a component that fills its window reach the
// window's top-left corner: whenever part of the component (or of one of its
// children) is invalidated, its top-left pixel is too.
//
// A window's peer draws the invalidated areas into an image of their bounding
// box, with the origin moved to the box's corner, and JUCE's rasteriser
// rounds a path's points after that move: an area drawn on its own can come
// out a level off from the same area in a full paint, at any antialiased
// edge. With the box always starting at the window's corner, a repaint draws
// exactly the pixels a full paint does, and only the invalidated areas (and
// the one pixel) are drawn. What the window system asks to be drawn again
// (an area another window uncovered) does not pass through here: it is drawn
// as it comes, then once more through the component, anchored.
//
// Install it with juce::Component::setCachedComponentImage; it caches
// nothing and paints the component as JUCE would without it. Message thread
// only.
class OriginAnchoredRepaints : public juce::CachedComponentImage
{
public:
    explicit OriginAnchoredRepaints (juce::Component& owner);

    void paint (juce::Graphics&) override;
    bool invalidateAll() override;
    bool invalidate (const juce::Rectangle<int>& area) override;
    void releaseResources() override;

private:
    juce::Component& component;
    bool addingCorner = false;

    JUCE_DECLARE_NON_COPYABLE (OriginAnchoredRepaints)
};
