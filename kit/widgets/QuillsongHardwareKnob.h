#pragma once

#include "kit/theme/QuillsongTheme.h"
#include "kit/widgets/QuillsongKnob.h"

// A QuillsongKnob drawn like a physical control: a track and value arc
// (plain, or segmented with a colour ramp), a shaded cap with an optional
// metal rim, a pointer and the value text on the cap. Behaviour, formats and
// the inline editor are the knob's.
class QuillsongHardwareKnob : public QuillsongKnob
{
public:
    static constexpr unsigned segmentedArcFlag = 1u << 0;
    static constexpr unsigned capRingFlag = 1u << 1;

    struct HardwareKnobStyle
    {
        juce::Colour trackColour { QuillsongTheme::trackColour };
        juce::Colour trackDisabledColour { 0xff1f262f };
        juce::Colour capTopColour { 0xff2a323c };
        juce::Colour capBottomColour { 0xff141a21 };
        juce::Colour capOutlineColour { QuillsongTheme::steelEdgeColour };
        juce::Colour plainCapColour { 0xff12171d };
        juce::Colour plainCapOutlineColour { QuillsongTheme::darkSteelColour };
        juce::Colour pointerColour { QuillsongTheme::nearWhiteColour };
        juce::Colour valueTextColour { QuillsongTheme::nearWhiteColour };   // alpha 0: no value text
        float arcThickness = 6.0f;
        float arcInset = 8.0f;
        float capRatio = 0.78f;
        float valueTextRatio = 0.42f;
        bool segmentedArc = false;
        bool capRing = false;
        bool dimWhenDisabled = false;
        float disabledOpacity = 0.5f;
        juce::Colour disabledTextColour { 0xff9aa3ad };
        juce::Colour rimTopColour { 0xff8e98a3 };
        juce::Colour rimMidColour { 0xff4a535d };
        juce::Colour rimBottomColour { 0xff232a33 };
    };

    QuillsongHardwareKnob (int colourKind, int valueFormat, unsigned styleFlags);
    ~QuillsongHardwareKnob() override;

    void paint (juce::Graphics&) override;

    static void drawHardwareKnob (juce::Graphics&, QuillsongKnob&, juce::Rectangle<float> bounds,
                                  const HardwareKnobStyle&, bool enabled);
    static void drawHardwareKnobValueText (juce::Graphics&, QuillsongKnob&, juce::Rectangle<float> bounds,
                                           const HardwareKnobStyle&, juce::Colour colour);

    HardwareKnobStyle style;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuillsongHardwareKnob)
};
