/*
 * Draws the preset bar's stamps: a vertical gradient body that flips while pressed, a coloured top
 * stripe that thins from 3 to 2 px when down, an outline dimmed when disabled, and the centred
 * label. stampColours picks the stripe and label colours by kind; only SAVE and DEL change with
 * the enabled state, while YES and NO keep theirs.
 */
#include "kit/presets/StampButton.h"

#include "kit/presets/PresetBarStyle.h"

#include <algorithm>

namespace quillsong
{
using namespace presetbarstyle;

namespace
{
    struct StampColours
    {
        juce::Colour stripe, text;
    };

    StampColours stampColours (StampKind kind, bool enabled)
    {
        switch (kind)
        {
            case StampKind::save:  return enabled ? StampColours { accent, lightText } : StampColours { dimGlyph, dimGlyph };
            case StampKind::del:  return enabled ? StampColours { juce::Colour (0xffe8c03d), juce::Colour (0xffe8c03d) }
                                                  : StampColours { dimGlyph, dimGlyph };
            case StampKind::yes:  return { questionRed, questionRed };
            case StampKind::no:   return { dimGlyph, lightText };
        }
        // Reached only by a value outside the four named kinds, which a cast to the int-based enum
        // can produce.
        return { dimGlyph, dimGlyph };
    }
}

StampButton::StampButton (const juce::String& textToUse, StampKind kindToUse)
    : juce::Button (textToUse), text (textToUse), kind (kindToUse)
{
    // No key may save, delete or confirm.
    setWantsKeyboardFocus (false);
}

StampButton::~StampButton() = default;

void StampButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const int W = getWidth();
    const int H = getHeight();
    const bool enabled = isEnabled();
    const auto colours = stampColours (kind, enabled);

    const juce::Colour light (0xff1e1e26), dark (0xff111114);
    g.setGradientFill (juce::ColourGradient (down ? dark : light, 0.0f, 0.0f,
                                             down ? light : dark, 0.0f, (float) H, false));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) W, (float) H, 2.5f);

    g.setColour (colours.stripe.withAlpha (highlighted ? 1.0f : 0.85f));
    // The min keeps the stripe inside a button shorter than the stripe.
    g.fillRect (1, 0, std::max (W - 2, 0), std::min (H, down ? 2 : 3));

    g.setColour (accent.withAlpha (enabled ? 0.65f : 0.3f));
    g.drawRoundedRectangle (0.5f, 0.5f, (float) std::max (W - 1, 0), (float) std::max (H - 1, 0), 2.5f, 1.0f);

    g.setColour (colours.text);
    g.setFont (QuillsongTheme::getBoldFont (13.0f));
    g.drawText (text, juce::Rectangle<int> (0, 0, W, H), juce::Justification::centred, false);
}
}
