#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

#include "ports/PresetSource.h"

namespace quillsong
{
    // The preset bar's dark display window: the current preset's slot badge,
    // PRO mark, name and modified mark, read from the source at each paint.
    // Any mouse button pressed on it calls onPress (the bar opens its preset
    // menu).
    class PresetDisplay : public juce::Component
    {
    public:
        PresetDisplay (PresetSource& source, std::function<void()> onPress);
        ~PresetDisplay() override;

        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;

        bool hovered = false;

    private:
        PresetSource& source;
        std::function<void()> onPress;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetDisplay)
    };
}
