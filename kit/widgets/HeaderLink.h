#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

#include "kit/theme/QuillsongTheme.h"

namespace quillsong::hardware
{
    // The link text colour while the pointer is over a link.
    inline const juce::Colour& headerLinkHoverColour = QuillsongTheme::nearWhiteColour;

    // A small underlined text link that opens a web page in the default
    // browser. The address is asked for at each click, never stored.
    class HeaderLink : public juce::Component
    {
    public:
        HeaderLink (const juce::String& componentName, juce::String label, std::function<juce::URL()> urlProvider);
        ~HeaderLink() override;

        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;

        // Opens an address; the default launches the system browser.
        std::function<void (const juce::URL&)> launcher;
        juce::String label;
        std::function<juce::URL()> urlProvider;
        bool hovered = false;
        juce::Colour linkColour = QuillsongTheme::accentColour;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HeaderLink)
    };
}
