/*
 * Implements the kit's rotary slider. It configures a vertical-drag rotary with no text box and
 * paints a disc, track, a value arc from originAngle to the value, an end dot, an optional
 * second-value tick and the formatted text. mouseDoubleClick creates a TextEditor as a child of
 * the parent, registers a global mouse listener and wires Return, Escape and focus loss to
 * closeValueEditor; a press outside the editor reaches the same method through
 * GlobalClickListener. closeValueEditor is the single teardown. It clears the open flag and the
 * listener first, commits inside a drag gesture when asked, removes the editor and posts its
 * deletion.
 */
#include "kit/widgets/QuillsongKnob.h"

#include "kit/theme/QuillsongTheme.h"
#include "kit/widgets/MomentaryFocusLoss.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
    const juce::Colour discColour { 0xff1e1e28 };
    const juce::Colour ringColour { 0xff28283a };
    const juce::Colour editorOutlineColour { 0xff3a3a50 };

    // Rounded to the nearest integer, halves away from zero.
    juce::String integerText (double v)
    {
        // std::round takes halves away from zero: 2.5 gives "3", -2.5 gives "-3".
        return juce::String ((juce::int64) std::round (v));
    }

    bool isNearInteger (double v)
    {
        // A tolerance of 0.05: 2.96 counts as whole and shows "3", while 2.94 does not.
        return std::abs (v - std::round (v)) < 0.05;
    }

    // A typed number. Where a comma is the decimal sign, people type
    // "-0,5": a single comma in a text without a point is read as the point.
    // Whatever else the text holds is read as juce::String reads numbers.
    double parseTypedNumber (const juce::String& text)
    {
        // "-0,5" becomes "-0.5"; "1,000,5" (two commas) and "1,5." (has a point) are left as
        // typed.
        const bool decimalComma = text.indexOfChar (',') >= 0
                                  && text.indexOfChar (',') == text.lastIndexOfChar (',')
                                  && ! text.containsChar ('.');
        return (decimalComma ? text.replaceCharacter (',', '.') : text).getDoubleValue();
    }

    juce::Point<float> pointOnArc (float cx, float cy, float radius, float angle)
    {
        return { cx + radius * std::sin (angle), cy - radius * std::cos (angle) };
    }

    juce::PathStrokeType arcStroke (float thickness)
    {
        return { thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
    }
}

QuillsongKnob::QuillsongKnob (int kind, int format)
    : colourKind (kind), valueFormat (format)
{
    setSliderStyle (juce::Slider::RotaryVerticalDrag);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // Start 1.25π and end 2.75π, clockwise from 12 o'clock, give a 270° sweep from the lower left
    // round to the lower right; true stops drags at the ends.
    setRotaryParameters (juce::MathConstants<float>::pi * 1.25f,
                         juce::MathConstants<float>::pi * 2.75f,
                         true);
}

QuillsongKnob::~QuillsongKnob()
{
    // An open editor lives in the parent, not in the knob; close it so it
    // does not stay behind, unowned, after the knob has gone.
    closeValueEditor (false);
}

void QuillsongKnob::setTextFormatter (std::function<juce::String (double)> formatter)
{
    textFormatter = std::move (formatter);
    repaint();
}

juce::Colour QuillsongKnob::getAccentColour() const
{
    // An accent with alpha 0 counts as unset, and the colour for colourKind is used instead.
    return accentColour.getAlpha() != 0 ? accentColour : colourForKind (colourKind);
}

juce::Colour QuillsongKnob::colourForKind (int kind)
{
    switch (kind)
    {
        case amber:        return QuillsongTheme::amberColour;
        case cyan:         return QuillsongTheme::cyanColour;
        case slateGrey:    return juce::Colour (0xff94a3b8);
        case violet:       return QuillsongTheme::violetColour;
        case teal:         return juce::Colour (0xff2dd4bf);
        case darkGreyBlue: return QuillsongTheme::darkGreyBlueColour;
        // Covers lime and any number outside the enum.
        default:           return QuillsongTheme::knobLimeColour;
    }
}

juce::String QuillsongKnob::getValueText() const
{
    const double v = getValue();

    // A formatter, when set, replaces every valueFormat.
    if (textFormatter)
        return textFormatter (v);

    const double lo = getMinimum(), hi = getMaximum();

    switch (valueFormat)
    {
        // 3.02 gives "3"; 3.4 gives "3.4".
        case plainNumber:   return isNearInteger (v) ? integerText (v) : juce::String (v, 1);
        case milliseconds:  return integerText (v) + " ms";
        case percent:       return integerText (v) + " %";
        case decibels:      return (v > 0.0 ? "+" : "") + juce::String (v, 1) + " dB";
        // 440 gives "440 Hz"; 9.5 gives "9.50 Hz".
        case hertz:         return (v >= 10.0 ? integerText (v) : juce::String (v, 2)) + " Hz";
        case twoDecimals:   return juce::String (v, 2);

        case noteDivision:
        {
            static const char* const divisions[] = { "1/1", "1/2", "1/4D", "1/4", "1/8D",
                                                     "1/8", "1/8T", "1/16", "1/16T" };
            // The value is rounded and clamped to 0..8, one index per entry; 3.4 gives "1/4", and
            // 12 gives "1/16T".
            const auto index = juce::jlimit (0.0, 8.0, std::round (v));
            return divisions[(int) index];
        }

        case rangePercent:
        {
            const double span = hi - lo;
            // An empty or inverted range shows "0%" instead of dividing by the span.
            if (span <= 1.0e-9)
                return "0%";
            // Range -12..12 with a value of 0 gives "50%".
            return integerText ((v - lo) / span * 100.0) + "%";
        }

        case signedSidePercent:
        {
            double p = 0.0;
            // Positive values are a share of the maximum and negative ones a share of the
            // minimum's size. In range -24..12, 6 gives "+50%" and -12 gives "-50%". A side with
            // no room leaves p at 0.
            if (v >= 0.0 && hi > 1.0e-9)
                p = v / hi * 100.0;
            else if (v < 0.0 && lo < -1.0e-9)
                p = v / std::abs (lo) * 100.0;

            const auto rounded = std::round (p);
            // The sign is chosen from the rounded share, so 0.3 shows "0%", not "+0%".
            return (rounded > 0.0 ? "+" : "") + integerText (p) + "%";
        }

        default:            return juce::String (v, 1);
    }
}

juce::Font QuillsongKnob::getValueFont (float height)
{
    // Falls back to the default font at the same height when the theme has no mono typeface.
    if (QuillsongTheme::monoTypeface() == nullptr)
        return juce::Font (height);
    return QuillsongTheme::getMonoFont (height);
}

float QuillsongKnob::angleForValue (double value)
{
    const auto rotary = getRotaryParameters();
    // Range 0..100, value 50, no skew: 1.25π + 1.5π × 0.5 = 2π, which is 12 o'clock.
    const auto clamped = juce::jlimit (getMinimum(), getMaximum(), value);
    return rotary.startAngleRadians
         + (rotary.endAngleRadians - rotary.startAngleRadians) * (float) valueToProportionOfLength (clamped);
}

float QuillsongKnob::originAngle()
{
    const auto rotary = getRotaryParameters();
    const auto zeroAngle = [&]
    {
        return rotary.startAngleRadians
             + (rotary.endAngleRadians - rotary.startAngleRadians) * (float) valueToProportionOfLength (0.0);
    };

    switch (arcOrigin)
    {
        // Range -1..1 starts the arc at zero's angle, 12 o'clock; range 0..1 starts it at the arc
        // start.
        case automaticOrigin:  return getMinimum() < 0.0 ? zeroAngle() : rotary.startAngleRadians;
        case zeroOrigin:       return zeroAngle();
        // arcStartOrigin and any other value.
        default:               return rotary.startAngleRadians;
    }
}

void QuillsongKnob::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    // Disc radius with a 3 px margin; under 5 px nothing is painted.
    const float R = std::min (bounds.getWidth(), bounds.getHeight()) * 0.5f - 3.0f;
    if (R < 5.0f)
        return;

    const float cx = bounds.getX() + bounds.getWidth() * 0.5f;
    const float cy = bounds.getY() + bounds.getHeight() * 0.5f;
    const auto rotary = getRotaryParameters();
    const float valueAngle = angleForValue (getValue());
    const auto accent = getAccentColour();

    g.setColour (discColour);
    g.fillEllipse (cx - R, cy - R, R * 2.0f, R * 2.0f);
    g.setColour (ringColour.withMultipliedAlpha (0.95f));
    g.drawEllipse (cx - R, cy - R, R * 2.0f, R * 2.0f, 1.0f);

    // Track thickness is 11% of R, clamped to 1.5..2.5. R = 30 gives T = 2.5 and a track radius r
    // = 30 - 3.5 - 1.25 = 25.25.
    const float T = juce::jlimit (1.5f, 2.5f, R * 0.11f);
    const float r = std::max (R - 3.5f - T * 0.5f, 4.0f);

    juce::Path track;
    track.addCentredArc (cx, cy, r, r, 0.0f, rotary.startAngleRadians, rotary.endAngleRadians, true);
    g.setColour (ringColour.withMultipliedAlpha (0.9f));
    g.strokePath (track, arcStroke (T));

    const float origin = originAngle();
    juce::Path valueArc;
    // min and max let the arc run either way from the origin; with the value at the origin it has
    // zero length.
    valueArc.addCentredArc (cx, cy, r, r, 0.0f, std::min (valueAngle, origin), std::max (valueAngle, origin), true);
    g.setColour (accent);
    g.strokePath (valueArc, arcStroke (T));

    // The end dot is 2.2T across, clamped to 3..5; T = 2.5 gives 5.
    const float d = juce::jlimit (3.0f, 5.0f, T * 2.2f);
    g.fillEllipse (juce::Rectangle<float> (d, d).withCentre (pointOnArc (cx, cy, r, valueAngle)));

    if (secondValue.shown)
    {
        const float angle = angleForValue (secondValue.value);
        // The second value is a tick crossing the track, 1.1T each side of it, drawn at 55% alpha.
        const auto colour = (secondValue.colour.getAlpha() != 0 ? secondValue.colour : accent).withAlpha (0.55f);
        g.setColour (colour);
        g.drawLine ({ pointOnArc (cx, cy, r - 1.1f * T, angle), pointOnArc (cx, cy, r + 1.1f * T, angle) },
                    std::max (T * 0.6f, 1.0f));
    }

    // Text height is 0.62R capped at valueFontSize, but 10 whenever 0.62R is under 10; R = 30
    // gives 13, and R = 14 gives 10.
    const float t = R * 0.62f < 10.0f ? 10.0f : std::min (valueFontSize, R * 0.62f);
    g.setFont (getValueFont (t));
    g.setColour (valueTextColour.getAlpha() != 0 ? valueTextColour : juce::Colours::white.withAlpha ((juce::uint8) 0xcc));

    const int bw = (int) (R * 1.75f);
    const int bh = (int) (R * 0.95f);
    const juce::Rectangle<int> box ((int) (cx - (float) bw * 0.5f), (int) (cy - (float) bh * 0.5f), bw, bh);
    // One line in a box 1.75R by 0.95R; the text may be squeezed to 0.6 of its width to fit.
    g.drawFittedText (getValueText(), box, juce::Justification::centred, 1, 0.6f);
}

void QuillsongKnob::mouseDoubleClick (const juce::MouseEvent&)
{
    auto* parent = getParentComponent();
    // A second editor, a disabled knob or a knob with no parent to host the editor is ignored.
    if (valueEditorOpen || ! isEnabled() || parent == nullptr)
        return;

    valueEditorOpen = true;
    // valueEditor owns this until closeValueEditor hands it to a posted deletion; adding it to the
    // parent does not transfer ownership.
    auto* editor = new juce::TextEditor (juce::String());
    valueEditor = editor;

    // Font and colours first: a TextEditor gives them only to text added
    // after they are set.
    editor->setColour (juce::TextEditor::backgroundColourId, discColour);
    editor->setColour (juce::TextEditor::textColourId, juce::Colours::white.withAlpha ((juce::uint8) 0xe6));
    editor->setColour (juce::TextEditor::outlineColourId, editorOutlineColour);
    editor->setColour (juce::TextEditor::focusedOutlineColourId, getAccentColour());
    editor->setColour (juce::TextEditor::highlightColourId, editorOutlineColour);
    editor->setFont (getValueFont (12.0f));

    const double v = getValue();
    editor->setText (isNearInteger (v) ? integerText (v) : juce::String (v, 1), false);
    editor->selectAll();
    editor->setJustification (juce::Justification::centred);

    const auto knobBounds = getBounds();
    // getBounds is in the parent's coordinates, where the editor lives; the editor is centred on
    // the knob, at least 54 px wide and 20 px high.
    const int ew = std::max (54, knobBounds.getWidth());
    editor->setBounds (knobBounds.getX() + knobBounds.getWidth() / 2 - ew / 2,
                       knobBounds.getY() + knobBounds.getHeight() / 2 - 10,
                       ew, 20);

    parent->addAndMakeVisible (editor);
    // toFront(false) raises the editor without focusing it; focus is taken on the next line.
    editor->toFront (false);
    editor->grabKeyboardFocus();

    clickListener.knob = this;
    clickListener.editor = editor;
    // The global listener sees presses on every component, so a press anywhere can close the
    // editor.
    juce::Desktop::getInstance().addGlobalMouseListener (&clickListener);

    // The SafePointer becomes null if the knob is deleted, and each callback checks it first.
    juce::Component::SafePointer<QuillsongKnob> safeThis (this);
    editor->onReturnKey  = [safeThis] { if (safeThis != nullptr) safeThis->closeValueEditor (true); };
    editor->onEscapeKey  = [safeThis] { if (safeThis != nullptr) safeThis->closeValueEditor (false); };
    // The raw editor pointer stays usable because closeValueEditor clears this callback before the
    // editor is deleted.
    editor->onFocusLost  = [safeThis, editor]
    {
        if (safeThis != nullptr && ! quillsong::isMomentaryFocusLoss (*editor))
            safeThis->closeValueEditor (true);
    };
}

void QuillsongKnob::closeValueEditor (bool commit)
{
    // Makes repeated calls harmless; the editor's callbacks and the click listener can all reach
    // this.
    if (! valueEditorOpen)
        return;

    // State is cleared before the editor is touched, so a focus loss or press during teardown
    // finds nothing open.
    valueEditorOpen = false;
    juce::Desktop::getInstance().removeGlobalMouseListener (&clickListener);
    clickListener.knob = nullptr;
    clickListener.editor = nullptr;

    auto* editor = std::exchange (valueEditor, nullptr);
    if (editor == nullptr)
        return;

    // Removing the editor takes its focus away; nothing may react to that.
    editor->onReturnKey = nullptr;
    editor->onEscapeKey = nullptr;
    editor->onFocusLost = nullptr;

    if (commit)
    {
        auto typed = parseTypedNumber (editor->getText());
        // A reading of NaN is taken as 0.
        if (std::isnan (typed))
            typed = 0.0;
        // A drag of the knob, to its listeners: a host hears the typed value
        // inside one change gesture, as it hears a drag. A press on the knob
        // itself (which commits) has begun a drag already; the value joins it.
        const auto value = juce::jlimit (getMinimum(), getMaximum(), typed);
        // A thumb index of 0 or more means a drag is under way, so the value joins that gesture
        // instead of opening another.
        if (getThumbBeingDragged() >= 0)
        {
            setValue (value, juce::sendNotificationSync);
        }
        else
        {
            // ScopedDragNotification sends drag start now and drag end when it goes out of scope,
            // around the synchronous setValue.
            const ScopedDragNotification gesture (*this);
            setValue (value, juce::sendNotificationSync);
        }
    }

    if (auto* parent = editor->getParentComponent())
        parent->removeChildComponent (editor);

    // This may run inside one of the editor's own callbacks, so the editor
    // is deleted later, from the message loop.
    if (! juce::MessageManager::callAsync ([editor] { delete editor; }))
        delete editor;
}

void QuillsongKnob::GlobalClickListener::mouseDown (const juce::MouseEvent& e)
{
    if (knob == nullptr || editor == nullptr)
        return;

    auto* target = e.eventComponent;
    // Presses inside the editor are its own; any other press, the knob itself included, commits.
    if (target == editor || editor->isParentOf (target))
        return;

    knob->closeValueEditor (true);
}
