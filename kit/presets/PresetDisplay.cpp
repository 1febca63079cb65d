/*
 * Paints the current preset's slot badge, PRO mark, name and modified mark from fresh source
 * queries on every paint, so a repaint is all it takes to show a change. Entering and leaving set
 * hovered, which only brightens the border, and a press calls onPress if one was given. The layout
 * runs left to right: a badge cell at most 40 px wide, a separator, then the name area, whose
 * right end the PRO mark and the modified mark take space from.
 */
#include "kit/presets/PresetDisplay.h"

#include "kit/presets/PresetBarStyle.h"
#include "kit/theme/QuillsongTheme.h"
#include "kit/theme/TextWidth.h"

#include <algorithm>

namespace quillsong
{
using namespace presetbarstyle;

namespace
{
    // A text rectangle goes to whole pixels before it is drawn.
    juce::Rectangle<int> whole (float x, float y, float w, float h)
    {
        return juce::Rectangle<float> (x, y, w, h).toNearestInt();
    }
}

PresetDisplay::PresetDisplay (PresetSource& sourceToUse, std::function<void()> onPressToUse)
    : source (sourceToUse), onPress (std::move (onPressToUse))
{
}

PresetDisplay::~PresetDisplay() = default;

void PresetDisplay::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void PresetDisplay::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void PresetDisplay::mouseDown (const juce::MouseEvent&)
{
    if (onPress != nullptr)
        onPress();
}

void PresetDisplay::paint (juce::Graphics& g)
{
    const int W = getWidth();
    const int H = getHeight();

    g.setColour (displayBlack.darker (0.15f));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) W, (float) H, 3.0f);

    g.setColour (juce::Colours::black.withAlpha (0.55f));
    g.drawHorizontalLine (1, 2.0f, (float) W - 2.0f);

    g.setColour (accent.withAlpha (hovered ? 0.95f : 0.65f));
    // The half-pixel inset puts the 1 px stroke on pixel centres, and max keeps the size from
    // going negative on a collapsed display.
    g.drawRoundedRectangle (0.5f, 0.5f, (float) std::max (W - 1, 0), (float) std::max (H - 1, 0), 3.0f, 1.0f);

    // The slot badge. The factory count is asked again for a user preset's
    // number rather than kept, so one paint sees one answer per question.
    const int index = source.getCurrentPresetIndex();
    // A negative index means no current preset, shown as "---". With 3 factory presets, index 2
    // reads "F03" and index 5 reads "U03".
    juce::String badge ("---");
    if (index >= 0)
        badge = index < source.getNumFactoryPresets() ? slotText ("F", index + 1)
                                                      : slotText ("U", index - source.getNumFactoryPresets() + 1);

    const int bw = std::min (W, 40);
    const juce::Rectangle<int> badgeBox (4, 3, std::max (bw - 8, 0), std::max (H - 6, 0));
    g.setColour (accent.withAlpha (0.16f));
    g.fillRoundedRectangle (badgeBox.toFloat(), 2.0f);

    g.setColour (accent);
    g.setFont (QuillsongTheme::getLedFont (12.0f));
    g.drawText (badge, badgeBox, juce::Justification::centred, false);

    g.setColour (darkLine);
    g.drawVerticalLine (badgeBox.getRight() + 3, 4.0f, (float) H - 4.0f);

    // For W = 300: bw = 40, the badge box spans x 4 to 36, the separator stands at x 39, and the
    // name area starts at nx = 56 with nw = 236.
    const int nx = bw + 16;
    int nw = std::max (std::max (W - bw - 16, 0) - 8, 0);

    if (source.isCurrentPresetPro())
    {
        const int pw = std::min (nw, 32);
        // The 30 px mark is centred in the last pw pixels of the name area: with nw = 236, pw = 32
        // and px = 56 + 204 + 1 = 261. The name then loses pw plus a 4 px gap, leaving 200.
        const int px = nx + nw - pw + (pw - 30) / 2;
        const int py = (H - 14) / 2;
        const juce::Colour& violet = QuillsongTheme::violetColour;

        g.setColour (violet.withAlpha (0.15f));
        g.fillRoundedRectangle ((float) px, (float) py, 30.0f, 14.0f, 3.0f);
        g.setColour (violet);
        g.drawRoundedRectangle ((float) px + 0.5f, (float) py + 0.5f, 29.0f, 13.0f, 3.0f, 1.0f);
        g.setColour (juce::Colour (0xffc4b5fd));
        g.setFont (QuillsongTheme::getLedFont (12.0f));
        g.drawText ("PRO", juce::Rectangle<int> (px, py, 30, 14), juce::Justification::centred, false);

        nw = (nw - pw) - std::min (nw - pw, 4);
    }

    auto name = source.getCurrentPresetName();
    if (name.isEmpty())
        name = noPresetName;

    const auto nameFont = QuillsongTheme::getBoldFont (12.5f);
    g.setColour (lightText);
    g.setFont (nameFont);

    if (! source.isCurrentPresetModified())
    {
        g.drawText (name, juce::Rectangle<int> (nx, 0, nw, H), juce::Justification::centredLeft, true);
        return;
    }

    // The mark follows the name at 4 px, or stands at the end of the name
    // area when the name had to be cut.
    const int nw2 = std::max (nw - 16, 0);
    g.drawText (name, juce::Rectangle<int> (nx, 0, nw2, H), juce::Justification::centredLeft, true);

    const float tw = textWidth (nameFont, name);
    // 16 px are kept for the star: with nx = 56 and nw = 200, nw2 = 184, so a name 60 px wide puts
    // the star at nx + 64 and one 250 px wide puts it at nx + 184.
    const float sx = std::min ((float) (nx + nw2), (float) nx + tw + 4.0f);
    g.setColour (accent);
    g.setFont (QuillsongTheme::getBoldFont (18.0f));
    g.drawText ("*", whole (sx, 2.0f, 16.0f, (float) H), juce::Justification::centredLeft, false);
}
}
