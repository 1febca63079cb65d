#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

// The kit's push button with an indicator lamp and a label, in two looks:
// the LED style (a body tinted by the lamp while on, a glowing LED, the LED
// font) and the flat style (a fixed body, a smaller lamp, a bold label that
// can be centred). Clicking, toggling and notifications are juce::Button's;
// it takes no keyboard focus, so no key presses it.
class QuillsongLedButton : public juce::Button
{
public:
    enum Style
    {
        ledStyle = 0,
        flatStyle = 1
    };

    QuillsongLedButton (const juce::String& buttonName, const juce::String& label,
                        const juce::String& secondaryLabel);
    ~QuillsongLedButton() override;

    void setLedColour (juce::Colour colour);
    void setStyle (Style newStyle);
    void setLabelLayout (float fontSize, bool centred);

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    juce::String label;
    juce::String secondaryLabel;          // LED style only, drawn when not empty
    std::optional<juce::Colour> ledColour; // empty: the kit's lime
    Style style = ledStyle;
    float labelFontSize = 12.0f;          // flat style only
    bool centreLabel = false;             // flat style only

private:
    void paintFlatStyle (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuillsongLedButton)
};
