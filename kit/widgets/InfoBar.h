#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

#include "kit/theme/QuillsongTheme.h"

namespace quillsong
{
    inline const juce::Colour& infoBarIndicatorColour = QuillsongTheme::knobLimeColour;
    inline const juce::Colour infoBarTextColour { 0xffa6a4a4 };

    // A transparent strip that shows one short help text, chosen by a help
    // key and produced by its owner's text providers. It takes no mouse
    // events: the pointer over it belongs to the component beneath.
    class InfoBar : public juce::Component
    {
    public:
        struct Providers
        {
            std::function<juce::String (const juce::String&)> helpTextForKey; // empty text: none for the key
            std::function<juce::String()> defaultHelpText;
            std::function<juce::String()> helpOffText;
        };

        explicit InfoBar (Providers&& providers);
        ~InfoBar() override;

        // Shows the help for the key; the same key again changes nothing.
        void setHelpKey (const juce::String& key);
        void refreshText();

        const juce::String& getHelpKey() const noexcept     { return helpKey; }
        const juce::String& getShownText() const noexcept   { return shownText; }

        void paint (juce::Graphics&) override;

        juce::String message;       // when not empty, shown in place of every provider text
        bool showHelp = true;       // false: the help-off text, in dimmed colours
        juce::Font font { 11.5f };  // the owner may replace it, then repaints the bar

    private:
        Providers providers;
        juce::String helpKey;
        juce::String shownText;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InfoBar)
    };
}
