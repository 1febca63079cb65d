#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quillsong
{
    // The preset bar's "<" and ">" step buttons, drawn as a chevron over a
    // thin line. They take no keyboard focus: no key may step a preset.
    class ChevronButton : public juce::Button
    {
    public:
        explicit ChevronButton (const juce::String& text);
        ~ChevronButton() override;

        void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted,
                          bool shouldDrawButtonAsDown) override;

        juce::String text;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChevronButton)
    };
}
