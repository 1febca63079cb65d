#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The kit's rotary control: a flat disc with a track arc, a value arc and
// end dot in an accent colour, and the value as text in its centre. A
// double-click opens a small numeric editor over the knob: Return, focus
// loss or a press anywhere else commits the typed number (to the listeners
// as a drag: a start, the value, an end), Escape cancels.
class QuillsongKnob : public juce::Slider
{
public:
    // Accent colours when no custom accent is set.
    enum ColourKind
    {
        lime = 0,
        amber = 1,
        cyan = 2,
        slateGrey = 3,
        violet = 4,
        teal = 5,
        darkGreyBlue = 6
    };

    // How the value is written when no text formatter is set.
    enum ValueFormat
    {
        plainNumber = 0,      // integer near whole numbers, else one decimal
        milliseconds = 1,     // "12 ms"
        percent = 2,          // "40 %"
        decibels = 3,         // "+2.5 dB", "0.0 dB"
        hertz = 4,            // "440 Hz", "9.50 Hz"
        twoDecimals = 5,
        noteDivision = 6,     // "1/4", "1/8T" ...
        rangePercent = 7,     // position in the range, "25%"
        signedSidePercent = 8 // share of the side of zero, "+50%", "-50%"
    };

    // Where the value arc starts.
    enum ArcOrigin
    {
        automaticOrigin = 0,  // from 0 when the range goes below 0, else from the arc start
        arcStartOrigin = 1,
        zeroOrigin = 2
    };

    struct SecondValue
    {
        bool shown = false;
        double value = 0.0;
        juce::Colour colour { 0x00000000 };
    };

    QuillsongKnob (int colourKind, int valueFormat);
    ~QuillsongKnob() override;

    void setTextFormatter (std::function<juce::String (double)> formatter);

    juce::Colour getAccentColour() const;
    static juce::Colour colourForKind (int kind);
    juce::String getValueText() const;
    static juce::Font getValueFont (float height);

    void paint (juce::Graphics&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

    // Closes the inline editor, setting the typed value when commit is true
    // (inside drag start and end notifications, so that an attachment makes
    // one change gesture of it).
    void closeValueEditor (bool commit);

    bool isValueEditorOpen() const noexcept             { return valueEditorOpen; }
    juce::TextEditor* getValueEditor() const noexcept   { return valueEditor; }

    // The angle of a value on the rotary arc (radians clockwise from 12
    // o'clock), the value clamped into the range first.
    float angleForValue (double value);
    // The angle where the value arc starts, following arcOrigin.
    float originAngle();

    // Look: the owner sets these and repaints the knob.
    int colourKind;
    int valueFormat;
    juce::Colour accentColour { 0x00000000 };   // used when its alpha is not 0
    int arcOrigin = automaticOrigin;
    float valueFontSize = 13.0f;                // upper limit of the value-text height
    juce::Colour valueTextColour { 0x00000000 }; // used when its alpha is not 0
    std::function<juce::String (double)> textFormatter;
    SecondValue secondValue;

private:
    // Watches presses anywhere while the inline editor is open.
    struct GlobalClickListener : public juce::MouseListener
    {
        void mouseDown (const juce::MouseEvent&) override;

        QuillsongKnob* knob = nullptr;
        juce::TextEditor* editor = nullptr;
    };

    bool valueEditorOpen = false;
    juce::TextEditor* valueEditor = nullptr;   // owned by the knob until closed, then by a posted message
    GlobalClickListener clickListener;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuillsongKnob)
};
