/*
 * Paints a QuillsongKnob as a hardware-style control through two static routines that can draw any
 * QuillsongKnob with a given HardwareKnobStyle. paint takes one of two paths: a direct draw, or,
 * for a disabled knob with dimWhenDisabled set, the enabled look drawn inside a transparency layer
 * with its text suppressed, then the text drawn unfaded on top. drawHardwareKnob draws the track,
 * value arc, second-value marker, rim, cap and pointer in that order, so later parts cover earlier
 * ones. It then hands the text to drawHardwareKnobValueText, which sizes it from the same arc
 * radius.
 */
#include "kit/widgets/QuillsongHardwareKnob.h"

#include "kit/theme/QuillsongTheme.h"

#include <algorithm>
#include <cmath>

namespace
{
    const juce::Colour& secondValueHaloColour = QuillsongTheme::windowBackgroundColour;

    // Angles run clockwise from 12 o'clock; y is subtracted because screen y grows downward, so
    // angle 0 gives the point straight above the centre.
    juce::Point<float> pointOnArc (juce::Point<float> centre, float radius, float angle)
    {
        return { centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle) };
    }

    juce::Rectangle<float> circle (juce::Point<float> centre, float radius)
    {
        return juce::Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (centre);
    }

    void strokeArc (juce::Graphics& g, juce::Point<float> centre, float radius, float from, float to,
                    float thickness, juce::PathStrokeType::EndCapStyle ends)
    {
        juce::Path arc;
        // Uses the same clockwise-from-top angles as pointOnArc, so arcs and dots line up.
        arc.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, from, to, true);
        g.strokePath (arc, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, ends));
    }

    float arcRadius (juce::Rectangle<float> bounds, const QuillsongHardwareKnob::HardwareKnobStyle& style)
    {
        // Half the shorter side less the inset; for example, 80 by 60 bounds with the default
        // inset of 8 give 30 - 8 = 22.
        return std::min (bounds.getWidth(), bounds.getHeight()) * 0.5f - style.arcInset;
    }
}

QuillsongHardwareKnob::QuillsongHardwareKnob (int kind, int format, unsigned styleFlags)
    : QuillsongKnob (kind, format)
{
    // Each flag is one bit, so styleFlags 3 turns on both the segmented arc and the cap ring.
    style.segmentedArc = (styleFlags & segmentedArcFlag) != 0;
    style.capRing = (styleFlags & capRingFlag) != 0;
}

QuillsongHardwareKnob::~QuillsongHardwareKnob() = default;

void QuillsongHardwareKnob::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();

    // A disabled knob without dimming is drawn with enabled false, which gives the plain cap and
    // no value arc, pointer or text.
    if (isEnabled() || ! style.dimWhenDisabled)
    {
        drawHardwareKnob (g, *this, bounds, style, isEnabled());
        return;
    }

    // Faded as a whole, with the value text kept readable on top.
    auto faded = style;
    // A transparent text colour makes drawHardwareKnob skip its own text, so the text is not faded
    // along with the rest.
    faded.valueTextColour = juce::Colours::transparentBlack;
    // The enabled look (arc, cap, pointer) is drawn at disabledOpacity, 0.5 by default.
    g.beginTransparencyLayer (style.disabledOpacity);
    drawHardwareKnob (g, *this, bounds, faded, true);
    g.endTransparencyLayer();

    // This knob's own valueTextColour wins when its alpha is non-zero; otherwise the style's
    // disabled text colour is used.
    drawHardwareKnobValueText (g, *this, bounds, style,
                               valueTextColour.getAlpha() != 0 ? valueTextColour : style.disabledTextColour);
}

void QuillsongHardwareKnob::drawHardwareKnob (juce::Graphics& g, QuillsongKnob& knob,
                                              juce::Rectangle<float> bounds, const HardwareKnobStyle& style,
                                              bool enabled)
{
    const auto centre = bounds.getCentre();
    const float R = arcRadius (bounds, style);
    // Below 8 px nothing is drawn, text included; for example, 30 by 30 bounds with the default
    // inset give R = 7.
    if (R < 8.0f)
        return;

    const auto rotary = knob.getRotaryParameters();
    const float thickness = style.arcThickness;

    g.setColour (enabled ? style.trackColour : style.trackDisabledColour);
    strokeArc (g, centre, R, rotary.startAngleRadians, rotary.endAngleRadians, thickness,
               juce::PathStrokeType::rounded);

    // Cap radius, 0.78 of the arc radius by default.
    const float C = R * style.capRatio;

    // Disabled without dimming: only the track in its disabled colour and a flat, outlined cap.
    if (! enabled)
    {
        g.setColour (style.plainCapColour);
        g.fillEllipse (circle (centre, C));
        g.setColour (style.plainCapOutlineColour);
        g.drawEllipse (circle (centre, C), 1.0f);
        return;
    }

    const float valueAngle = knob.angleForValue (knob.getValue());
    const float origin = knob.originAngle();
    const auto accent = knob.getAccentColour();

    if (std::abs (valueAngle - origin) > 0.0001f)
    {
        // The arc always runs from the smaller angle to the larger one, whichever side of the
        // origin the value lies on.
        const float lo = std::min (valueAngle, origin);
        const float hi = std::max (valueAngle, origin);

        if (! style.segmentedArc)
        {
            g.setColour (accent);
            strokeArc (g, centre, R, lo, hi, thickness, juce::PathStrokeType::rounded);
        }
        else
        {
            // A ramp from dark at the origin to light at the value.
            const auto dark = accent.withMultipliedBrightness (0.45f);
            const auto light = accent.brighter (0.35f);
            const bool forward = valueAngle >= origin;
            // About one segment per 0.06 rad, and never fewer than 2; a span of 1.0 rad gives
            // ceil(16.67) = 17 segments.
            const int n = std::max (2, (int) std::ceil ((hi - lo) / 0.06f));

            for (int i = 0; i < n; ++i)
            {
                // t is taken at each segment's midpoint and mirrored when the value is below the
                // origin, so the ramp still runs dark at the origin to light at the value. With n
                // = 4 and i = 0, t is 0.125 forward and 0.875 backward.
                float t = ((float) i + 0.5f) / (float) n;
                if (! forward)
                    t = 1.0f - t;

                const float from = lo + (hi - lo) * (float) i / (float) n;
                // Each butt-ended segment reaches 0.004 rad into the next, clamped at hi, so
                // neighbours overlap instead of meeting edge to edge.
                const float to = std::min (lo + (hi - lo) * (float) (i + 1) / (float) n + 0.004f, hi);
                g.setColour (dark.interpolatedWith (light, t));
                strokeArc (g, centre, R, from, to, thickness, juce::PathStrokeType::butt);
            }

            // Butt ends leave the arc square. Round dots in the end colours at lo and hi give it
            // rounded ends like the plain arc. Going forward, lo is the origin (dark) and hi is
            // the value (light).
            const float capRadius = thickness * 0.5f;
            g.setColour (forward ? dark : light);
            g.fillEllipse (circle (pointOnArc (centre, R, lo), capRadius));
            g.setColour (forward ? light : dark);
            g.fillEllipse (circle (pointOnArc (centre, R, hi), capRadius));
        }
    }

    if (knob.secondValue.shown)
    {
        // angleForValue clamps the second value into the range, so the marker stays on the arc.
        const auto p = pointOnArc (centre, R, knob.angleForValue (knob.secondValue.value));
        const float d = thickness * 0.75f;
        g.setColour (secondValueHaloColour);
        // A halo in the window background colour, 1.5 px larger than the dot, cuts the marker out
        // of the arc beneath it.
        g.fillEllipse (circle (p, d + 1.5f));
        g.setColour (knob.secondValue.colour.getAlpha() != 0 ? knob.secondValue.colour : accent);
        g.fillEllipse (circle (p, d));
    }

    if (style.capRing)
    {
        // The rim is a ring 2.5 px outside the cap, stroked 3 px wide, with a vertical gradient
        // running top, mid, bottom.
        const float q = C + 2.5f;
        juce::ColourGradient rim (style.rimTopColour, centre.x, centre.y - q,
                                  style.rimBottomColour, centre.x, centre.y + q, false);
        rim.addColour (0.5, style.rimMidColour);
        g.setGradientFill (rim);
        g.drawEllipse (circle (centre, q), 3.0f);
    }

    // A radial gradient centred up and left of the knob's centre at (-0.2C, -0.3C), reaching the
    // bottom colour at (+0.8C, +0.8C).
    g.setGradientFill (juce::ColourGradient (style.capTopColour, centre.x - 0.2f * C, centre.y - 0.3f * C,
                                             style.capBottomColour, centre.x + 0.8f * C, centre.y + 0.8f * C,
                                             true));
    g.fillEllipse (circle (centre, C));
    g.setColour (style.capOutlineColour);
    g.drawEllipse (circle (centre, C), 1.0f);

    g.setColour (style.pointerColour);
    // The pointer runs from 0.55R to 0.72R, inside the default cap radius of 0.78R, so it lies on
    // the cap face.
    g.drawLine ({ pointOnArc (centre, 0.55f * R, valueAngle), pointOnArc (centre, 0.72f * R, valueAngle) }, 2.4f);

    // A style text alpha of 0 turns the text off; otherwise the knob's own valueTextColour
    // overrides the style's when it is set.
    if (style.valueTextColour.getAlpha() != 0)
        drawHardwareKnobValueText (g, knob, bounds, style,
                                   knob.valueTextColour.getAlpha() != 0 ? knob.valueTextColour
                                                                        : style.valueTextColour);
}

void QuillsongHardwareKnob::drawHardwareKnobValueText (juce::Graphics& g, QuillsongKnob& knob,
                                                       juce::Rectangle<float> bounds,
                                                       const HardwareKnobStyle& style, juce::Colour colour)
{
    const float R = arcRadius (bounds, style);
    // Text height is valueTextRatio of R, at least 12; R = 40 gives 16.8, while R = 20 gives 8.4,
    // raised to 12.
    const float t = std::max (R * style.valueTextRatio, 12.0f);

    g.setFont (QuillsongTheme::getMonoFont (t));
    g.setColour (colour);
    // The box is 1.3 times the cap radius wide and 1.3 times the text height tall, centred; R = 40
    // with the defaults gives about 40.6 by 21.8.
    const auto box = juce::Rectangle<float> (R * style.capRatio * 1.3f, t * 1.3f).withCentre (bounds.getCentre());
    g.drawText (knob.getValueText(), box, juce::Justification::centred, false);
}
