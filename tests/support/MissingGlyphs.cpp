/*
 * Finds characters shown as the missing-glyph box in two ways. One compares each glyph outline
 * with the outline a face gives U+FFFF. The other redraws the text with one character at a time
 * swapped for U+FFFF and compares pixels. describe collects each character once, formatted for a
 * failure message.
 */
#include "tests/support/MissingGlyphs.h"

#include <cstring>

namespace testsupport
{
namespace
{
    // A noncharacter: no face has a glyph for it.
    constexpr juce::juce_wchar noCharacter = 0xffff;

    juce::Path outlineOf (juce::Typeface& face, juce::juce_wchar c)
    {
        juce::Array<int> glyphs;
        juce::Array<float> offsets;
        face.getGlyphPositions (juce::String::charToString (c), glyphs, offsets);
        juce::Path outline;
        // Only a text that maps to exactly one glyph gives an outline; otherwise the path stays
        // empty.
        if (glyphs.size() == 1)
            face.getOutlineForGlyph (glyphs[0], outline);
        return outline;
    }

    void describe (juce::String& list, juce::juce_wchar c)
    {
        if (! list.containsChar (c))
            list << juce::String::charToString (c) << " U+"
                 << juce::String::toHexString ((int) c).toUpperCase().paddedLeft ('0', 4) << "  ";
    }

    juce::Image picture (const TextDrawing& draw, juce::Rectangle<int> size, const juce::String& text)
    {
        // Cleared to transparent, so both pictures being compared start from the same pixels.
        juce::Image image (juce::Image::ARGB, size.getWidth(), size.getHeight(), true, juce::SoftwareImageType());
        juce::Graphics g (image);
        draw (g, text);
        return image;
    }

    bool samePixels (const juce::Image& a, const juce::Image& b)
    {
        const juce::Image::BitmapData first (a, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData second (b, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < a.getHeight(); ++y)
            if (std::memcmp (first.getLinePointer (y), second.getLinePointer (y),
                             (size_t) (a.getWidth() * first.pixelStride)) != 0)
                return false;
        return true;
    }
}

juce::String missingCharacters (juce::Typeface& face, const juce::String& text)
{
    const auto box = outlineOf (face, noCharacter);
    if (box.isEmpty())
        return "(the face's missing-glyph box has no outline to compare with)";
    juce::String missing;
    for (auto* p = text.toUTF32().getAddress(); *p != 0; ++p)
        if (outlineOf (face, *p) == box)
            describe (missing, *p);
    return missing;
}

juce::String charactersDrawnAsBoxes (const TextDrawing& draw, juce::Rectangle<int> size, const juce::String& text)
{
    const auto drawn = picture (draw, size, text);
    const auto characters = text.toUTF32();
    juce::String boxes;
    for (int i = 0; characters[i] != 0; ++i)
    {
        // substring counts characters, as the index into the UTF-32 copy does, so exactly
        // character i is replaced.
        const auto boxed = text.substring (0, i) + juce::String::charToString (noCharacter) + text.substring (i + 1);
        if (samePixels (drawn, picture (draw, size, boxed)))
            describe (boxes, characters[i]);
    }
    return boxes;
}
}
