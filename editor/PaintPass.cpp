/*
 * Draws panel pieces only where the graphics clip reaches them. Whether the clip holds the whole
 * panel is decided once, at construction, from the clip's bounds. Every drawing call then goes
 * through touches, which skips the region test in that case. Text, headers and groups test their
 * area first, with 2 px of margin for antialiasing.
 */
#include "editor/PaintPass.h"

#include "kit/theme/ClipTouches.h"
#include "kit/theme/QuillsongTheme.h"
#include "kit/theme/TextWidth.h"

namespace marvesta::ui
{
PaintPass::PaintPass (juce::Graphics& graphicsToUse, juce::Rectangle<int> panelBounds)
    : g (graphicsToUse),
      wholePanel (graphicsToUse.getClipBounds().contains (panelBounds))
{
}

bool PaintPass::touches (juce::Rectangle<int> area) const
{
    return wholePanel || quillsong::clipTouches (g, area);
}

void PaintPass::text (const juce::String& s, juce::Rectangle<int> area, juce::Justification justification) const
{
    if (touches (area.expanded (2)))
        g.drawText (s, area, justification, false);
}

void PaintPass::sectionHeader (juce::Rectangle<int> area, const juce::String& s, juce::Colour colour) const
{
    if (! touches (area.expanded (2)))
        return;
    const auto font = QuillsongTheme::getBoldFont (13.0f).withExtraKerningFactor (0.15f);
    g.setFont (font);
    g.setColour (colour);
    g.drawText (s, area.toFloat(), juce::Justification::centredLeft, false);

    // The rule starts 10 px after the header text's measured width, so a longer name leaves a
    // shorter rule.
    const auto start = (float) area.getX() + quillsong::textWidth (font, s) + 10.0f;
    const auto end = (float) area.getRight();
    if (end > start)
    {
        g.setColour (colour.withAlpha ((juce::uint8) 0x59));
        g.fillRect (juce::Rectangle<float> (start, (float) area.getY() + 9.0f, end - start, 1.0f));
    }
}

void PaintPass::excludeInside (juce::Rectangle<int> area, int cornerRadius) const
{
    // The two excluded rectangles form a cross: one is shaved horizontally by the radius and the
    // other vertically, so together they cover the box but its rounded corners.
    g.excludeClipRegion (area.reduced (cornerRadius + 1, 1));
    g.excludeClipRegion (area.reduced (1, cornerRadius + 1));
}

void PaintPass::labelGroup (juce::Rectangle<int> group,
                            const juce::Font& nameFont, juce::Colour nameColour, std::initializer_list<Name> names,
                            const juce::Font& shownFont, std::initializer_list<Shown> shown) const
{
    // One test for the whole group. Each text still tests its own area, unless the whole panel is
    // painted.
    if (! touches (group))
        return;
    g.setFont (nameFont);
    g.setColour (nameColour);
    for (const auto& name : names)
        text (name.text, name.area, name.justification);

    g.setFont (shownFont);
    for (const auto& readout : shown)
    {
        g.setColour (readout.colour);
        text (readout.text, readout.area, readout.justification);
    }
}
}
