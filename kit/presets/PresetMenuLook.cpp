#include "kit/presets/PresetMenuLook.h"

#include "kit/presets/PresetBarStyle.h"
#include "kit/theme/MenuKeyBlocker.h"
#include "kit/theme/QuillsongTheme.h"

#include <algorithm>

namespace quillsong
{
using namespace presetbarstyle;

void PresetMenuLook::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.fillAll (findColour (juce::PopupMenu::backgroundColourId));
    g.setColour (accent.withAlpha (0.65f));
    g.drawRect (juce::Rectangle<float> (0.0f, 0.0f, (float) width, (float) height), 1.0f);
}

void PresetMenuLook::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                      const juce::String& sectionName)
{
    g.setColour (accent.withAlpha (0.12f));
    g.fillRect (area);

    g.setColour (accent);
    g.setFont (QuillsongTheme::getBoldFont (12.0f));
    const juce::Rectangle<int> textArea (area.getX() + 8, area.getY(), std::max (area.getWidth() - 16, 0),
                                         area.getHeight());
    g.drawText (sectionName, textArea, juce::Justification::centredLeft, true);
}

void PresetMenuLook::preparePopupMenuWindow (juce::Component& menuWindow)
{
    juce::LookAndFeel_V4::preparePopupMenuWindow (menuWindow);
    MenuKeyBlocker::attachTo (menuWindow);
}

juce::Font PresetMenuLook::getPopupMenuFont()
{
    // The menu lists preset names as their users typed them, so its items
    // take the theme's regular face like every other text: the machine's
    // default face may not have their characters, or may not be there.
    return QuillsongTheme::getRegularFont (13.0f);
}
}
