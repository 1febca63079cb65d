#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quillsong
{
    // Selects a stamp's colours.
    enum class StampKind : int
    {
        save = 0,
        del = 1,
        yes = 2,
        no = 3
    };

    // A small labelled button of the preset bar with a coloured top stripe.
    // It takes no keyboard focus: no key may save, delete or confirm.
    class StampButton : public juce::Button
    {
    public:
        StampButton (const juce::String& text, StampKind kind);
        ~StampButton() override;

        void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted,
                          bool shouldDrawButtonAsDown) override;

        juce::String text;
        StampKind kind;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StampButton)
    };
}
