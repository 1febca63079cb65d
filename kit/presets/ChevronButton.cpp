/*
 * Paints one step button of the preset bar: a thin line along its bottom edge and a two-segment
 * chevron whose colour follows the button's press and hover state, and whose direction follows its
 * text.
 */
#include "kit/presets/ChevronButton.h"

#include "kit/presets/PresetBarStyle.h"

namespace quillsong
{
using namespace presetbarstyle;

ChevronButton::ChevronButton (const juce::String& textToUse)
    : juce::Button (juce::String()), text (textToUse)
{
    // No key may step a preset.
    setWantsKeyboardFocus (false);
}

ChevronButton::~ChevronButton() = default;

void ChevronButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();

    g.setColour (darkLine.withAlpha (highlighted ? 0.9f : 0.55f));
    // The line sits on the bottom pixel row, 4 px in from each side.
    g.drawHorizontalLine (getHeight() - 1, 4.0f, W - 4.0f);

    g.setColour (down ? accent : highlighted ? lightText : dimGlyph);

    const float cx = W / 2.0f;
    const float cy = H / 2.0f;
    // Only "<" points left: with a width of 22, cx is 11 and the chevron runs from (13.4, cy-4) to
    // (8.6, cy) to (13.4, cy+4); any other text points right.
    const float tip = text == "<" ? -2.4f : 2.4f;
    juce::Path glyph;
    glyph.startNewSubPath (cx - tip, cy - 4.0f);
    glyph.lineTo (cx + tip, cy);
    glyph.lineTo (cx - tip, cy + 4.0f);
    g.strokePath (glyph, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
}
