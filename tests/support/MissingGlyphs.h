#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

// Whether text comes out as the missing-glyph box, asked of a face or of a
// drawing. Each answer lists the characters concerned as "≒ U+2252  ", for a
// failure message; empty means every character is drawn.
namespace testsupport
{
    // The characters the face has no glyph for. A face maps a character it
    // lacks to its missing-glyph box, and JUCE reports that box under the
    // character's own glyph number, so only the outline tells a drawn
    // character from a missing one.
    juce::String missingCharacters (juce::Typeface&, const juce::String& text);

    // Draws the text, in a font and place of its own choosing, into a picture
    // of the given size.
    using TextDrawing = std::function<void (juce::Graphics&, const juce::String& text)>;

    // The characters the drawing shows as the box: its picture stays the
    // same, pixel for pixel, when the character is replaced by one that no
    // face has. The whole text must fit the picture.
    juce::String charactersDrawnAsBoxes (const TextDrawing&, juce::Rectangle<int> size, const juce::String& text);
}
