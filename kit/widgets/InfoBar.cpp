/*
 * Picks the bar's text from its state and its providers, then paints it after a dot that shows
 * whether help is on. setHelpKey and paint both go through refreshText, which stores the result in
 * shownText. A change to message or showHelp shows only after refreshText runs again, or when the
 * stored text is empty at paint time.
 */
#include "kit/widgets/InfoBar.h"

#include <algorithm>
#include <utility>

namespace quillsong
{
namespace
{
    juce::String callProvider (const std::function<juce::String()>& provider)
    {
        return provider ? provider() : juce::String();
    }
}

InfoBar::InfoBar (Providers&& p)
{
    // Each std::exchange moves the caller's function out and leaves that member empty, so no
    // provider is shared between the two structs.
    providers.helpTextForKey = std::exchange (p.helpTextForKey, nullptr);
    providers.defaultHelpText = std::exchange (p.defaultHelpText, nullptr);
    providers.helpOffText = std::exchange (p.helpOffText, nullptr);

    setOpaque (false);
    setInterceptsMouseClicks (false, false);
}

InfoBar::~InfoBar() = default;

void InfoBar::setHelpKey (const juce::String& key)
{
    if (key == helpKey)
        return;

    helpKey = key;
    refreshText();
    repaint();
}

void InfoBar::refreshText()
{
    // The help-off text comes first, then message, then the key's text when it is not empty, then
    // the default text.
    if (! showHelp)
    {
        shownText = callProvider (providers.helpOffText);
        return;
    }

    if (message.isNotEmpty())
    {
        shownText = message;
        return;
    }

    if (helpKey.isNotEmpty() && providers.helpTextForKey)
    {
        auto text = providers.helpTextForKey (helpKey);
        if (text.isNotEmpty())
        {
            shownText = std::move (text);
            return;
        }
    }

    shownText = callProvider (providers.defaultHelpText);
}

void InfoBar::paint (juce::Graphics& g)
{
    // An empty stored text is recomputed on every paint, so a provider that returns empty text is
    // called at each repaint.
    if (shownText.isEmpty())
        refreshText();

    const auto h = (float) getHeight();
    g.setColour (showHelp ? infoBarIndicatorColour : infoBarTextColour.withMultipliedAlpha (0.55f));
    g.fillEllipse (11.0f, h / 2.0f - 3.0f, 6.0f, 6.0f);

    g.setColour (showHelp ? infoBarTextColour : infoBarTextColour.withMultipliedAlpha (0.65f));
    g.setFont (font);

    // The text starts at x = 32, right of the dot, and keeps 14 px free at the right. At a width
    // of 40, 40 - 46 = -6 is clamped to 0.
    const auto area = juce::Rectangle<int> (32, 4, std::max (getWidth() - 46, 0), std::max (getHeight() - 8, 0));
    g.drawFittedText (shownText, area, juce::Justification::centredLeft, 4, 0.0f);
}
}
