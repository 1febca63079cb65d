#pragma once

#include <juce_graphics/juce_graphics.h>

#include <initializer_list>

namespace marvesta::ui
{
    // One paint of the panel: its graphics context, and the pieces it draws,
    // each only where the clip reaches it. A partial repaint's clip reaches
    // from the window's corner (see OriginAnchoredRepaints), and at a scale
    // other than 100 % JUCE's own test of the clip looks only at its bounding
    // box: each piece is tested against the clip region itself, 2 px around
    // its box for the antialiasing, and left out when that misses. A clip
    // whose bounds hold the whole panel (a full paint) takes every piece
    // untested.
    class PaintPass
    {
    public:
        PaintPass (juce::Graphics& g, juce::Rectangle<int> panelBounds);

        juce::Graphics& graphics() const noexcept   { return g; }
        bool paintsWholePanel() const noexcept      { return wholePanel; }

        // Whether the clip reaches the area.
        bool touches (juce::Rectangle<int> area) const;

        // A text in the current font and colour, where the clip reaches it.
        void text (const juce::String& s, juce::Rectangle<int> area, juce::Justification justification) const;

        // A section's name, and a faint rule from its end to the area's right.
        void sectionHeader (juce::Rectangle<int> area, const juce::String& s, juce::Colour colour) const;

        // Leaves out of the clip what a box with rounded corners covers. The
        // excluded parts stay 1 px inside, so that at any scale the edge
        // pixels, which are only partly covered, still get what lies beneath.
        void excludeInside (juce::Rectangle<int> area, int cornerRadius) const;

        // A row of the meter area: names in one font and colour, and readouts
        // in another font, each in its own colour; tested once as a group.
        struct Name
        {
            const char* text;
            juce::Rectangle<int> area;
            juce::Justification justification;
        };
        struct Shown
        {
            juce::String text;
            juce::Rectangle<int> area;
            juce::Colour colour;
            juce::Justification justification;
        };
        void labelGroup (juce::Rectangle<int> group,
                         const juce::Font& nameFont, juce::Colour nameColour, std::initializer_list<Name> names,
                         const juce::Font& shownFont, std::initializer_list<Shown> shown) const;

    private:
        juce::Graphics& g;
        bool wholePanel;
    };
}
