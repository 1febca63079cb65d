#pragma once

#include <juce_graphics/juce_graphics.h>

#include "kit/theme/QuillsongTheme.h"

// What the preset bar's parts share: their colours and the texts that more
// than one of them shows.
namespace quillsong::presetbarstyle
{
    inline const juce::Colour& accent = QuillsongTheme::accentColour;
    inline const juce::Colour& lightText = QuillsongTheme::lightTextColour;
    inline const juce::Colour& dimGlyph = QuillsongTheme::darkGreyBlueColour;
    inline const juce::Colour displayBlack { 0xff0a0a0b };
    inline const juce::Colour darkLine { 0xff2a2a34 };
    inline const juce::Colour questionRed { 0xffe04848 };

    inline const juce::String noPresetName { "(no preset)" };

    // "F03", "U12", "U100": a letter and a number of at least two digits.
    inline juce::String slotText (const char* letter, int number)
    {
        return juce::String (letter) + juce::String (number).paddedLeft ('0', 2);
    }
}
