#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The kit's look-and-feel: V4's dark scheme with the kit's colours, and its
// own combo boxes, popup menus and toggle buttons. Install it on a container
// so that every plain JUCE widget inside takes the kit's look.
class QuillsongLookAndFeel : public juce::LookAndFeel_V4
{
public:
    QuillsongLookAndFeel();
    ~QuillsongLookAndFeel() override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH,
                       juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area,
                            bool isSeparator, bool isActive, bool isHighlighted, bool isTicked,
                            bool hasSubMenu, const juce::String& text, const juce::String& shortcutKeyText,
                            const juce::Drawable* icon, const juce::Colour* textColour) override;
    juce::Font getPopupMenuFont() override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;
    // Menus in this look ignore the keyboard but Escape (MenuKeyBlocker).
    void preparePopupMenuWindow (juce::Component& menuWindow) override;

    void drawToggleButton (juce::Graphics&, juce::ToggleButton&,
                           bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPos, float minSliderPos, float maxSliderPos,
                           juce::Slider::SliderStyle, juce::Slider&) override;

    // The font of a toggle button's text; a subclass may change it.
    virtual juce::Font getToggleButtonFont (juce::Button&);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuillsongLookAndFeel)
};
