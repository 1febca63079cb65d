#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quillsong
{
    // The look of the preset menu and its sub-menus. Its colours are set by
    // the bar.
    class PresetMenuLook : public juce::LookAndFeel_V4
    {
    public:
        PresetMenuLook() = default;

        void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
        void drawPopupMenuSectionHeader (juce::Graphics&, const juce::Rectangle<int>& area,
                                         const juce::String& sectionName) override;
        juce::Font getPopupMenuFont() override;
        // The preset menus ignore the keyboard but Escape (MenuKeyBlocker).
        void preparePopupMenuWindow (juce::Component& menuWindow) override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetMenuLook)
    };
}
