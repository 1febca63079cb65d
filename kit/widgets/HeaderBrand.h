#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quillsong::hardware
{
    // Paints the brand block with its top-left corner at (x, y): the logo in
    // a 40 x 40 square (when given), the maker line, the product name with an
    // optional " PRO" mark after it, and the subtitle in its own area.
    void drawHeaderBrand (juce::Graphics& g, const juce::Drawable* logo, int x, int y,
                          const juce::String& productName, bool showPro,
                          juce::Rectangle<int> subtitleArea, const juce::String& subtitle);
}
