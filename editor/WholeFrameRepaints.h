#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Makes every partial repaint of a component that fills its window reach the
// window's two opposite corners: whenever part of the component (or of one of
// its children) is invalidated, its top-left and bottom-right pixels are too.
//
// A window's peer draws the invalidated areas into an image of their bounding
// box, with the origin moved to the box's corner, and JUCE's rasteriser
// rounds a path's points after that move, and moves edges at the right end of
// the box 1/256 px inwards: an area drawn on its own can come out a level off
// from the same area in a full paint, at any antialiased edge. With the box
// always the whole window, a repaint draws exactly the pixels a full paint
// does, and only the invalidated areas (and the two pixels) are drawn.
//
// Install it with juce::Component::setCachedComponentImage; it caches
// nothing and paints the component as JUCE would without it. Message thread
// only.
class WholeFrameRepaints : public juce::CachedComponentImage
{
public:
    explicit WholeFrameRepaints (juce::Component& owner);

    void paint (juce::Graphics&) override;
    bool invalidateAll() override;
    bool invalidate (const juce::Rectangle<int>& area) override;
    void releaseResources() override;

private:
    juce::Component& component;
    bool addingCorners = false;

    JUCE_DECLARE_NON_COPYABLE (WholeFrameRepaints)
};
