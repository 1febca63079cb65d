#pragma once

#include <juce_graphics/juce_graphics.h>

namespace quillsong
{
    // The width of the text laid out as one line in the font: the bounding
    // box of all its glyphs, trailing and leading white space included. This
    // is the width that underlines and marks placed after a text follow.
    float textWidth (const juce::Font& font, const juce::String& text);
}
