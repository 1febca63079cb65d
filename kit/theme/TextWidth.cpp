/*
 * Measures one line of text by laying it out and boxing its glyphs.
 */
#include "kit/theme/TextWidth.h"

namespace quillsong
{
float textWidth (const juce::Font& font, const juce::String& text)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    return glyphs.getBoundingBox (0, -1, true).getWidth();
}
}
