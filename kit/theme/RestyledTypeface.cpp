/*
 * Defines a typeface that hands every measurement and glyph request to the face it wraps, while
 * reporting that face's name with a style name of its own. Base classes are built before members,
 * so the constructor reads the wrapped face's name before moving the pointer into face. After
 * that, each override reads only that member.
 */
#include "kit/theme/RestyledTypeface.h"

namespace QuillsongTheme::detail
{
// drawingFace is dereferenced for its name, so it must not be null; the move into face happens
// only after that read.
RestyledTypeface::RestyledTypeface (juce::Typeface::Ptr drawingFace, const juce::String& styleName)
    : juce::Typeface (drawingFace->getName(), styleName), face (std::move (drawingFace))
{
}

bool RestyledTypeface::isSuitableForFont (const juce::Font& font) const   { return face->isSuitableForFont (font); }
float RestyledTypeface::getAscent() const                                { return face->getAscent(); }
float RestyledTypeface::getDescent() const                               { return face->getDescent(); }
float RestyledTypeface::getHeightToPointsFactor() const                  { return face->getHeightToPointsFactor(); }
float RestyledTypeface::getStringWidth (const juce::String& text)        { return face->getStringWidth (text); }
bool RestyledTypeface::isHinted() const                                  { return face->isHinted(); }

void RestyledTypeface::getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs,
                                          juce::Array<float>& xOffsets)
{
    face->getGlyphPositions (text, glyphs, xOffsets);
}

bool RestyledTypeface::getOutlineForGlyph (int glyphNumber, juce::Path& path)
{
    return face->getOutlineForGlyph (glyphNumber, path);
}

juce::EdgeTable* RestyledTypeface::getEdgeTableForGlyph (int glyphNumber, const juce::AffineTransform& transform,
                                                         float fontHeight)
{
    // The edge table comes straight from the wrapped face, with the same transform and height.
    return face->getEdgeTableForGlyph (glyphNumber, transform, fontHeight);
}
}
