#include "kit/widgets/HeaderBrand.h"

#include "kit/theme/ClipTouches.h"
#include "kit/theme/QuillsongTheme.h"
#include "kit/theme/TextWidth.h"

namespace quillsong::hardware
{
void drawHeaderBrand (juce::Graphics& g, const juce::Drawable* logo, int x, int y,
                      const juce::String& productName, bool showPro,
                      juce::Rectangle<int> subtitleArea, const juce::String& subtitle)
{
    // Nothing to draw when the clip leaves the brand out: its badge's paths
    // would each be rasterised over the whole clip (a drawable paints
    // unclipped). The block reaches from the badge to the subtitle and to
    // the end of the name (and PRO), taken as no wider than a font height a
    // character, so that testing it lays out no text; all within 2 px.
    const auto nameFont = QuillsongTheme::getBoldFont (20.0f);
    const auto nameChars = productName.length() + (showPro ? 4 : 0);
    const auto block = juce::Rectangle<int> (x, y, 40, 40)
                           .getUnion ({ x + 48, y + 2, 116, 14 })
                           .getUnion (juce::Rectangle<float> ((float) x + 48.0f, (float) y + 36.0f - nameFont.getAscent(),
                                                              (float) nameChars * nameFont.getHeight(), nameFont.getHeight())
                                          .getSmallestIntegerContainer())
                           .getUnion (subtitleArea);
    if (! quillsong::clipTouches (g, block.expanded (2)))
        return;

    if (logo != nullptr)
        logo->drawWithin (g, juce::Rectangle<float> ((float) x, (float) y, 40.0f, 40.0f),
                          juce::RectanglePlacement::centred, 1.0f);

    g.setFont (QuillsongTheme::getMonoFont (12.0f));
    g.setColour (QuillsongTheme::accentColour);
    g.drawText ("QUILLSONG VARNO", juce::Rectangle<int> (x + 48, y + 2, 116, 14),
                juce::Justification::centredLeft, false);

    g.setFont (nameFont);
    g.setColour (QuillsongTheme::nearWhiteColour);
    g.drawSingleLineText (productName, x + 48, y + 36, juce::Justification::left);

    if (showPro)
    {
        const int nameWidth = juce::roundToInt (quillsong::textWidth (nameFont, productName));
        g.setColour (QuillsongTheme::limeColour);
        g.drawSingleLineText (" PRO", x + 48 + nameWidth, y + 36, juce::Justification::left);
    }

    g.setFont (QuillsongTheme::getMonoFont (12.0f));
    g.setColour (juce::Colour (0xff9d9ba3));
    g.drawText (subtitle, subtitleArea, juce::Justification::centredLeft, false);
}
}
