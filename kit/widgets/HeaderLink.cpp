/*
 * The link keeps a hover flag that picks its colour. On a click inside its bounds, it asks
 * urlProvider for an address and passes it to launcher. It paints the label with an underline as
 * wide as the text.
 */
#include "kit/widgets/HeaderLink.h"

#include "kit/theme/QuillsongTheme.h"
#include "kit/theme/TextWidth.h"

#include <utility>

namespace quillsong::hardware
{
HeaderLink::HeaderLink (const juce::String& componentName, juce::String text, std::function<juce::URL()> provider)
    : launcher ([] (const juce::URL& url) { url.launchInDefaultBrowser(); }),
      label (std::move (text)),
      urlProvider (std::move (provider))
{
    setName (componentName);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

HeaderLink::~HeaderLink() = default;

void HeaderLink::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void HeaderLink::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void HeaderLink::mouseUp (const juce::MouseEvent& e)
{
    // Only a click counts: a press that was dragged, or that ends outside the link's bounds, opens
    // nothing.
    if (! e.mouseWasClicked())
        return;
    if (! getLocalBounds().contains (e.getPosition()))
        return;
    // The owner may empty either callable; then the click neither asks for an address nor opens
    // one.
    if (! launcher || ! urlProvider)
        return;

    launcher (urlProvider());
}

void HeaderLink::paint (juce::Graphics& g)
{
    const auto font = QuillsongTheme::getRegularFont (12.0f);
    g.setFont (font);
    g.setColour (hovered ? headerLinkHoverColour : linkColour);
    // The label is clipped to a 16 px high row that starts at x = 4; the underline sits at y = 16,
    // just below that row.
    g.drawText (label, juce::Rectangle<int> (4, 0, getWidth() - 4, 16), juce::Justification::centredLeft, true);

    // The underline follows the text's own width, not the text area's.
    g.fillRect (juce::Rectangle<float> (4.0f, 16.0f, quillsong::textWidth (font, label), 1.0f));
}
}
