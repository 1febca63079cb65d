/*
 * Gives the theme's LookAndFeel_V4 its colours and its own drawing of combo boxes, popup menus and
 * toggle buttons, plus a guard for collapsed linear sliders. The constructor's colour IDs reach
 * the stock V4 drawing and the overrides that call findColour, while the menu item and menu
 * background drawing use the file's constants and theme colours directly. Menu items are measured
 * with getPopupMenuFont, the same mono face drawPopupMenuItem draws in, and every menu window this
 * look prepares gets the shared MenuKeyBlocker.
 */
#include "kit/theme/QuillsongLookAndFeel.h"

#include "kit/theme/MenuKeyBlocker.h"
#include "kit/theme/QuillsongTheme.h"
#include "kit/theme/TextWidth.h"

#include <algorithm>

namespace
{
    const juce::Colour& idleChevronColour = QuillsongTheme::darkGreyBlueColour;
    const juce::Colour& menuTextColour = QuillsongTheme::lightTextColour;
    const juce::Colour menuHighlightColour = QuillsongTheme::accentColour.withAlpha ((juce::uint8) 0x29);
    const juce::Colour inactiveMenuTextColour = QuillsongTheme::darkGreyBlueColour.withAlpha ((juce::uint8) 0x99);
    const juce::Colour toggleTextColour { 0xff8f9aa6 };
    const juce::Colour& toggleDisabledTextColour = QuillsongTheme::darkGreyBlueColour;

    juce::PathStrokeType roundedStroke (float thickness)
    {
        return { thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
    }
}

QuillsongLookAndFeel::QuillsongLookAndFeel()
{
    setColour (juce::Slider::thumbColourId, QuillsongTheme::accentColour);
    setColour (juce::Slider::trackColourId, juce::Colour (0xff18181c));
    setColour (juce::Slider::backgroundColourId, juce::Colour (0xff18181c));
    setColour (juce::ToggleButton::tickColourId, QuillsongTheme::accentColour);
    setColour (juce::ToggleButton::tickDisabledColourId, QuillsongTheme::darkGreyBlueColour);
    setColour (juce::TextButton::buttonColourId, juce::Colour (0x00000000));
    setColour (juce::TextButton::textColourOffId, juce::Colour (0xff8f9aa6));
    setColour (juce::TextButton::textColourOnId, QuillsongTheme::accentColour);
    setColour (juce::ComboBox::backgroundColourId, QuillsongTheme::fieldBackgroundColour);
    setColour (juce::ComboBox::outlineColourId, QuillsongTheme::lineColour);
    setColour (juce::ComboBox::textColourId, QuillsongTheme::lightTextColour);
    setColour (juce::ComboBox::arrowColourId, QuillsongTheme::accentColour);
    setColour (juce::ComboBox::focusedOutlineColourId, QuillsongTheme::accentColour);
    // These menu IDs do not restyle drawPopupMenuBackground or drawPopupMenuItem below, which use
    // the theme colours and the file's constants directly; the highlight ID shares
    // menuHighlightColour with them.
    setColour (juce::PopupMenu::backgroundColourId, QuillsongTheme::windowBackgroundColour);
    setColour (juce::PopupMenu::textColourId, QuillsongTheme::lightTextColour);
    setColour (juce::PopupMenu::headerTextColourId, QuillsongTheme::darkGreyBlueColour);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, menuHighlightColour);
    setColour (juce::PopupMenu::highlightedTextColourId, QuillsongTheme::accentColour);
}

QuillsongLookAndFeel::~QuillsongLookAndFeel() = default;

void QuillsongLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown,
                                         int, int, int, int, juce::ComboBox& box)
{
    if (width <= 0 || height <= 0)
        return;

    const auto w = (float) std::max (width - 1, 0);
    const auto h = (float) std::max (height - 1, 0);
    // The half-pixel inset centres the 1 px outline on pixels, and subtracting one from width and
    // height keeps the far edge inside the box.
    const juce::Rectangle<float> r (0.5f, 0.5f, w, h);
    const bool open = box.isPopupActive() || isButtonDown;
    const bool focused = box.hasKeyboardFocus (true);

    g.setColour (box.findColour (juce::ComboBox::backgroundColourId));
    g.fillRoundedRectangle (r, 4.0f);

    const auto focusColour = box.findColour (juce::ComboBox::focusedOutlineColourId);
    // There are three outline states, and the first that holds wins: open (popup shown or pressed)
    // gets the full focus colour at 1.4 px, focused gets the same colour faded, and idle gets the
    // plain outline colour.
    if (open)
    {
        g.setColour (focusColour);
        g.drawRoundedRectangle (r, 4.0f, 1.4f);
    }
    else if (focused)
    {
        g.setColour (focusColour.withAlpha ((juce::uint8) 0x8c));
        g.drawRoundedRectangle (r, 4.0f, 1.0f);
    }
    else
    {
        g.setColour (box.findColour (juce::ComboBox::outlineColourId));
        g.drawRoundedRectangle (r, 4.0f, 1.0f);
    }

    // The chevron sits 13 px from the right edge, whatever button area JUCE passes in: for a box
    // 120 px wide, w = 119 and cx = 106.5. It points up while open and down otherwise.
    const float cx = w + 0.5f - 13.0f;
    const float cy = h * 0.5f + 0.5f;
    juce::Path chevron;
    if (open)
    {
        chevron.startNewSubPath (cx - 3.6f, cy + 1.98f);
        chevron.lineTo (cx, cy - 2.34f);
        chevron.lineTo (cx + 3.6f, cy + 1.98f);
    }
    else
    {
        chevron.startNewSubPath (cx - 3.6f, cy - 1.98f);
        chevron.lineTo (cx, cy + 2.34f);
        chevron.lineTo (cx + 3.6f, cy - 1.98f);
    }

    g.setColour (open || focused ? box.findColour (juce::ComboBox::arrowColourId) : idleChevronColour);
    g.strokePath (chevron, roundedStroke (1.6f));
}

juce::Font QuillsongLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return QuillsongTheme::getMonoFont (12.0f);
}

void QuillsongLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The label starts 9 px in and is 24 px narrower than the box, leaving its right end to the
    // chevron. Its font and colour come from getComboBoxFont and the box's text colour, so an
    // override of either reaches it.
    label.setBounds (9, 1, box.getWidth() - 24, box.getHeight() - 2);
    label.setFont (getComboBoxFont (box));
    label.setColour (juce::Label::textColourId, box.findColour (juce::ComboBox::textColourId));

    if (label.getJustificationType() != juce::Justification::centredLeft)
        label.setJustificationType (juce::Justification::centredLeft);
}

void QuillsongLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.fillAll (QuillsongTheme::windowBackgroundColour);
    g.setColour (QuillsongTheme::accentColour.withAlpha ((juce::uint8) 0x4c));
    g.drawRect (juce::Rectangle<float> (0.0f, 0.0f, (float) width, (float) height), 1.0f);
}

void QuillsongLookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator,
                                                      int standardMenuItemHeight,
                                                      int& idealWidth, int& idealHeight)
{
    if (isSeparator)
    {
        // Separators are 9 px tall, which drawPopupMenuItem halves to place its 1 px line.
        idealWidth = 50;
        idealHeight = 9;
        return;
    }

    // The width is the text plus 38 px, against the 30 px that drawPopupMenuItem takes in insets
    // (3 + 12 per side): text measuring 100 px gets a 138 px item and a 108 px text area, or 105
    // px when ticked. The height is at least 24 px.
    idealWidth = juce::roundToInt (quillsong::textWidth (getPopupMenuFont(), text)) + 38;
    idealHeight = std::max (standardMenuItemHeight, 24);
}

void QuillsongLookAndFeel::preparePopupMenuWindow (juce::Component& menuWindow)
{
    // The base class prepares the window first; the blocker then keeps every key but Escape away
    // from the menu.
    juce::LookAndFeel_V4::preparePopupMenuWindow (menuWindow);
    quillsong::MenuKeyBlocker::attachTo (menuWindow);
}

void QuillsongLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                                              bool isSeparator, bool isActive, bool isHighlighted,
                                              bool isTicked, bool hasSubMenu, const juce::String& text,
                                              const juce::String&, const juce::Drawable*, const juce::Colour*)
{
    const int x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

    if (isSeparator)
    {
        g.setColour (QuillsongTheme::lineColour);
        g.fillRect (juce::Rectangle<float> ((float) x + 8.0f, (float) y + (float) std::max (h, 0) * 0.5f,
                                            (float) std::max (w - 16, 0), 1.0f));
        return;
    }

    const juce::Rectangle<int> r (x + 3, y + 1, std::max (w - 6, 0), std::max (h - 2, 0));

    // Only an active item shows the highlight fill. An inactive item under the mouse keeps the dim
    // colour, because !isActive is tested before isHighlighted.
    if (isHighlighted && isActive)
    {
        g.setColour (menuHighlightColour);
        g.fillRoundedRectangle (r.toFloat(), 3.0f);
    }

    const auto colour = ! isActive    ? inactiveMenuTextColour
                      : isHighlighted ? QuillsongTheme::accentColour
                                      : menuTextColour;

    auto textArea = juce::Rectangle<int> (r.getX() + 12, r.getY(), std::max (r.getWidth() - 24, 0), r.getHeight());

    g.setColour (colour);
    // The tick is a 5 px dot centred 9.5 px into the rectangle; the text moves 3 px right and
    // loses 3 px of width to clear it.
    if (isTicked)
    {
        g.fillEllipse ((float) r.getX() + 7.0f, (float) (r.getY() + r.getHeight() / 2) - 2.5f, 5.0f, 5.0f);
        textArea.setWidth (std::max (textArea.getWidth() - 3, 0));
        textArea.setX (textArea.getX() + 3);
    }

    g.setFont (QuillsongTheme::getMonoFont (12.0f));
    // The last argument lets long names end in an ellipsis rather than overflow. The shortcut
    // text, icon and text colour parameters are ignored.
    g.drawText (text, textArea, juce::Justification::centredLeft, true);

    if (hasSubMenu)
    {
        const float cx = (float) (r.getX() + r.getWidth() - 11);
        const float cy = (float) (r.getY() + r.getHeight() / 2);
        juce::Path arrow;
        arrow.startNewSubPath (cx - 3.0f, cy - 3.0f);
        arrow.lineTo (cx + 1.8f, cy);
        arrow.lineTo (cx - 3.0f, cy + 3.0f);
        g.strokePath (arrow, roundedStroke (1.3f));
    }
}

juce::Font QuillsongLookAndFeel::getPopupMenuFont()
{
    return QuillsongTheme::getMonoFont (12.0f);
}

juce::Font QuillsongLookAndFeel::getToggleButtonFont (juce::Button&)
{
    return QuillsongTheme::getRegularFont (12.0f);
}

void QuillsongLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button,
                                             bool highlighted, bool down)
{
    if (button.getWidth() <= 0 || button.getHeight() <= 0)
        return;

    const bool enabled = button.isEnabled();
    const bool on = button.getToggleState();
    const bool hot = highlighted || down;
    const auto tick = button.findColour (enabled ? juce::ToggleButton::tickColourId
                                                 : juce::ToggleButton::tickDisabledColourId);
    // isColourSpecified looks at the button itself, so a text colour set on this look-and-feel
    // does not count; otherwise enabled and disabled buttons get the fixed greys.
    const auto text = button.isColourSpecified (juce::ToggleButton::textColourId)
                          ? button.findColour (juce::ToggleButton::textColourId)
                          : (enabled ? toggleTextColour : toggleDisabledTextColour);

    const auto w = (float) std::max (button.getWidth() - 1, 0);
    const auto h = (float) std::max (button.getHeight() - 1, 0);
    const juce::Rectangle<float> r (0.5f, 0.5f, w, h);

    // On: a faint tick-coloured fill, stronger while pressed, and a solid 1.4 px outline. Off: a
    // fill only while pressed, and a 1 px outline that turns tick-coloured when hovered or
    // pressed.
    if (on)
    {
        g.setColour (tick.withAlpha ((juce::uint8) (down ? 0x33 : 0x1f)));
        g.fillRoundedRectangle (r, 4.0f);
        g.setColour (tick);
        g.drawRoundedRectangle (r, 4.0f, 1.4f);
    }
    else
    {
        if (down)
        {
            g.setColour (tick.withAlpha ((juce::uint8) 0x33));
            g.fillRoundedRectangle (r, 4.0f);
        }
        g.setColour (hot ? tick.withAlpha ((juce::uint8) 0x8c) : QuillsongTheme::toggleRestOutlineColour);
        g.drawRoundedRectangle (r, 4.0f, 1.0f);
    }

    // The indicator is 28% of the height, held between 5 and 8 px: a button 24 px high gives h =
    // 23 and s = 6.44, one 40 px high gives s = 8, and one 15 px high gives s = 5. Its left edge
    // stays 6.5 px in.
    const float s = juce::jlimit (5.0f, 8.0f, h * 0.28f);
    const float q = s * 0.5f;
    const juce::Point<float> centre (q + 6.5f, h * 0.5f + 0.5f);
    const auto indicator = juce::Rectangle<float> (s, s).withCentre (centre);

    // A disabled button that is on draws the hollow ring, not the filled dot and glow.
    if (on && enabled)
    {
        {
            juce::Graphics::ScopedSaveState state (g);
            juce::Path body;
            body.addRoundedRectangle (r, 4.0f);
            // Clipping to the rounded body keeps the glow, whose radius is 2.2 s, inside the
            // outline; the inner scope restores the clip before the dot is drawn.
            g.reduceClipRegion (body);

            const float glowRadius = 2.2f * s;
            g.setGradientFill (juce::ColourGradient (tick.withAlpha ((juce::uint8) 0x61), centre,
                                                     tick.withAlpha ((juce::uint8) 0x00),
                                                     centre.translated (glowRadius, 0.0f), true));
            g.fillEllipse (juce::Rectangle<float> (glowRadius * 2.0f, glowRadius * 2.0f).withCentre (centre));
        }
        g.setColour (tick);
        g.fillEllipse (indicator);
    }
    else
    {
        g.setColour (hot ? tick.withAlpha ((juce::uint8) 0x73) : QuillsongTheme::toggleRestOutlineColour);
        g.drawEllipse (indicator, 1.2f);
    }

    if (button.getButtonText().isEmpty())
        return;

    // The text starts 7 px right of the indicator (6.5 + s + 7) and stops 5.5 px short of the
    // button's right edge; a width of 1 px or less draws no text.
    const float left = s + 13.5f;
    const float width = w + 0.5f - 5.0f - left;
    if (width <= 1.0f)
        return;

    // On: the tick colour, moved a quarter of the way to white. Hovered or pressed: the text
    // colour, brightened.
    const auto colour = on  ? tick.interpolatedWith (juce::Colours::white, 0.25f)
                      : hot ? text.brighter (0.35f)
                            : text;
    g.setColour (colour);
    g.setFont (getToggleButtonFont (button));
    g.drawText (button.getButtonText(), juce::Rectangle<float> (left, 0.5f, width, h),
                juce::Justification::centredLeft, false);
}

void QuillsongLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                             float sliderPos, float minSliderPos, float maxSliderPos,
                                             juce::Slider::SliderStyle style, juce::Slider& slider)
{
    // V4 divides by the track size; a collapsed slider has none to draw.
    if (width > 0 && height > 0)
        juce::LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos,
                                                maxSliderPos, style, slider);
}
