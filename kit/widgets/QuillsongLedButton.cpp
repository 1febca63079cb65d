/*
 * Paints a toggle button whose lit state (enabled and toggled on) shows as a glowing LED dot, in
 * one of two looks. paintButton draws the default look, a dark body tinted when lit with the LED
 * at the left and a label plus an optional secondary label, or hands off to paintFlatStyle. Both
 * looks share bodyGeometry, fillBody and drawIndicator, so hover, press and the LED behave alike.
 * The setters store a value and repaint; the painters read those members on every paint.
 */
#include "kit/widgets/QuillsongLedButton.h"

#include "kit/theme/QuillsongTheme.h"
#include "kit/theme/TextWidth.h"

#include <algorithm>
#include <optional>

namespace
{
    // Used whenever ledColour holds no value.
    const juce::Colour& defaultLedColour = QuillsongTheme::limeColour;
    const juce::Colour disabledTextColour { 0xff5d6570 };

    struct BodyGeometry
    {
        juce::Rectangle<float> r;
        float cy;
    };

    // The body is inset half a pixel so the 1 px outline falls on pixel centres. Size is floored
    // at 0 for an empty component; 100 by 24 gives (0.5, 0.5, 99, 23) with cy = 12.
    BodyGeometry bodyGeometry (const juce::Component& c)
    {
        const juce::Rectangle<float> r (0.5f, 0.5f,
                                        (float) std::max (c.getWidth() - 1, 0),
                                        (float) std::max (c.getHeight() - 1, 0));
        return { r, r.getY() + r.getHeight() * 0.5f };
    }

    // Pressing darkens, hovering brightens; a disabled button shows neither.
    void fillBody (juce::Graphics& g, juce::Rectangle<float> r, float corner, juce::Colour top, juce::Colour bottom,
                   bool enabled, bool highlighted, bool down)
    {
        // Pressing wins over hovering when both hold.
        if (enabled && down)
        {
            top = top.darker (0.15f);
            bottom = bottom.darker (0.15f);
        }
        else if (enabled && highlighted)
        {
            top = top.brighter (0.08f);
            bottom = bottom.brighter (0.08f);
        }

        // A vertical gradient from the body's top edge to its bottom edge.
        g.setGradientFill (juce::ColourGradient (top, 0.0f, r.getY(), bottom, 0.0f, r.getBottom(), false));
        g.fillRoundedRectangle (r, corner);
    }

    void fillCircle (juce::Graphics& g, juce::Point<float> centre, float diameter)
    {
        g.fillEllipse (juce::Rectangle<float> (diameter, diameter).withCentre (centre));
    }

    // The LED of either style: a glow under a dot in the LED's colour when
    // lit, a dot of the unlit colour when not.
    struct IndicatorSize
    {
        float glowAlpha, glowDiameter, dotDiameter;
    };

    // An empty litColour means unlit: no glow, and the dot in unlitColour.
    void drawIndicator (juce::Graphics& g, juce::Point<float> centre, std::optional<juce::Colour> litColour,
                        IndicatorSize size, juce::Colour unlitColour)
    {
        if (litColour.has_value())
        {
            g.setColour (litColour->withAlpha (size.glowAlpha));
            fillCircle (g, centre, size.glowDiameter);
        }
        g.setColour (litColour.value_or (unlitColour));
        fillCircle (g, centre, size.dotDiameter);
    }
}

// buttonName names the component; mainLabel and secondLabel are the painted texts.
QuillsongLedButton::QuillsongLedButton (const juce::String& buttonName, const juce::String& mainLabel,
                                        const juce::String& secondLabel)
    : juce::Button (buttonName), label (mainLabel), secondaryLabel (secondLabel)
{
    // Keys must never press a button: it takes no keyboard focus, so Return
    // and Tab cannot reach it.
    setWantsKeyboardFocus (false);
}

QuillsongLedButton::~QuillsongLedButton() = default;

void QuillsongLedButton::setLedColour (juce::Colour colour)
{
    ledColour = colour;
    repaint();
}

void QuillsongLedButton::setStyle (Style newStyle)
{
    style = newStyle;
    repaint();
}

void QuillsongLedButton::setLabelLayout (float fontSize, bool centred)
{
    labelFontSize = fontSize;
    centreLabel = centred;
    repaint();
}

void QuillsongLedButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    if (style == flatStyle)
    {
        paintFlatStyle (g, highlighted, down);
        return;
    }

    const auto [r, cy] = bodyGeometry (*this);
    const bool enabled = isEnabled();
    // A disabled button never looks lit, even when toggled on.
    const bool lit = enabled && getToggleState();
    const auto lc = ledColour.value_or (defaultLedColour);

    juce::Colour top (0xff2a313a), bottom (0xff181d23);
    // With the default LED colour the lit body uses a fixed pair of colours; a custom LED colour
    // is mixed into the body, 22% at the top and 14% at the bottom.
    if (lit && ! ledColour.has_value())
    {
        top = juce::Colour (0xff34402a);
        bottom = juce::Colour (0xff1e2618);
    }
    else if (lit)
    {
        top = top.interpolatedWith (lc, 0.22f);
        bottom = bottom.interpolatedWith (lc, 0.14f);
    }

    fillBody (g, r, 4.0f, top, bottom, enabled, highlighted, down);
    g.setColour (QuillsongTheme::nearBlackColour);
    g.drawRoundedRectangle (r, 4.0f, 1.0f);

    // The LED sits 12 px in from the left, with an 18 px glow at 25% alpha under a 10 px dot.
    drawIndicator (g, { r.getX() + 12.0f, cy }, lit ? std::optional (lc) : std::nullopt, { 0.25f, 18.0f, 10.0f },
                   juce::Colour (0xff1b2026));

    const auto textColour = lit ? juce::Colour (0xfff0f0f0)
                          : enabled ? juce::Colour (0xffacb4bf)
                                    : disabledTextColour;
    const auto ledFont = QuillsongTheme::getLedFont (12.0f);
    g.setColour (textColour);
    g.setFont (ledFont);

    // Without a secondary label, the main label fills from 24 px in to the right edge.
    if (secondaryLabel.isEmpty())
    {
        g.drawText (label, juce::Rectangle<float> (r.getX() + 24.0f, r.getY(), r.getWidth() - 24.0f, r.getHeight()),
                    juce::Justification::centredLeft, false);
        return;
    }

    // The label plus a space is measured in the LED font, so the secondary label, in the regular
    // font, starts right after it.
    const float lw = quillsong::textWidth (ledFont, label + " ");
    g.drawText (label, juce::Rectangle<float> (r.getX() + 24.0f, r.getY(), lw + 2.0f, r.getHeight()),
                juce::Justification::centredLeft, false);
    g.setFont (QuillsongTheme::getRegularFont (12.0f));
    g.drawText (secondaryLabel,
                juce::Rectangle<float> (r.getX() + 24.0f + lw, r.getY(), r.getWidth() - 24.0f - lw, r.getHeight()),
                juce::Justification::centredLeft, false);
}

void QuillsongLedButton::paintFlatStyle (juce::Graphics& g, bool highlighted, bool down)
{
    const auto [r, cy] = bodyGeometry (*this);
    const bool enabled = isEnabled();
    const bool lit = enabled && getToggleState();
    const auto lc = ledColour.value_or (defaultLedColour);

    // The flat look has a fixed steel gradient with no lit tint, and rounder corners (5 against
    // 4).
    fillBody (g, r, 5.0f, QuillsongTheme::darkSteelColour, juce::Colour (0xff1a2028), enabled, highlighted, down);
    g.setColour (QuillsongTheme::steelEdgeColour);
    g.drawRoundedRectangle (r, 5.0f, 1.0f);

    // A smaller LED, 14 px in, with a 14 px glow at 30% alpha, an 8 px dot and a steel-edge unlit
    // dot.
    drawIndicator (g, { r.getX() + 14.0f, cy }, lit ? std::optional (lc) : std::nullopt, { 0.3f, 14.0f, 8.0f },
                   QuillsongTheme::steelEdgeColour);

    g.setColour (lit ? QuillsongTheme::nearWhiteColour : enabled ? juce::Colour (0xffc9d1d9) : disabledTextColour);
    // The theme keeps fonts at 10 px or more; a smaller label size is honoured.
    g.setFont (QuillsongTheme::getBoldFont (labelFontSize).withHeight (labelFontSize));

    // The button text, when set, replaces the label; the flat look never draws the secondary
    // label.
    const auto text = getButtonText().isNotEmpty() ? getButtonText() : label;
    // Centred text spans from 12 px in to the right edge; left-aligned text starts at 26 px, past
    // the LED, and stops 4 px short of the right edge.
    if (centreLabel)
        g.drawText (text, juce::Rectangle<float> (r.getX() + 12.0f, r.getY(), r.getWidth() - 12.0f, r.getHeight()),
                    juce::Justification::centred, false);
    else
        g.drawText (text, juce::Rectangle<float> (r.getX() + 26.0f, r.getY(), r.getWidth() - 30.0f, r.getHeight()),
                    juce::Justification::centredLeft, false);
}
