#pragma once

#include "kit/widgets/InfoBar.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The window's hover help: which help key a component or a spot of the
// panel's own painting stands for, and the help bar's texts in English and
// Japanese. The empty key means "no key": the help bar shows the default hint.
namespace marvesta::ui
{
    // The help key of a component ID, or the empty key when the ID has none.
    juce::String helpKeyForComponentId (const juce::String& componentId);

    // The help key of a spot of the panel's painting (panel coordinates):
    // the readout captions and numbers and the footer; empty elsewhere.
    juce::String helpKeyForZone (juce::Point<int> position);

    // The English text when the interface speaks English, else the Japanese
    // one; a null text gives the empty string.
    juce::String pickLanguageText (const char* japanese, const char* english);

    // The help sentence of a key in the interface language; empty for an
    // unknown key.
    juce::String helpTextForKey (const juce::String& key);
    // The hint shown when no key applies, in the interface language.
    juce::String defaultHelpText();
    // The text of a help bar whose help is switched off: none.
    juce::String helpOffText();

    // The same texts in a chosen language.
    juce::String helpTextForKeyInLanguage (const juce::String& key, bool english);
    juce::String defaultHelpTextInLanguage (bool english);

    // Every help key, in the order of the help table.
    juce::StringArray allHelpKeys();

    // The three providers of the panel's help bar.
    quillsong::InfoBar::Providers makeHelpProviders();
}
