#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace quillsong
{
    // A text editor's input filter that takes typed or pasted text only as
    // far as the editor's whole text stays acceptable: the longest beginning
    // of the insertion that does, the rest is dropped. What counts as
    // acceptable (a length in whatever units) is the owner's question, which
    // must hold for every shorter text when it holds for a longer one.
    class NameLimitFilter : public juce::TextEditor::InputFilter
    {
    public:
        explicit NameLimitFilter (std::function<bool (const juce::String&)> acceptsWholeText);

        juce::String filterNewText (juce::TextEditor&, const juce::String& newInput) override;

    private:
        std::function<bool (const juce::String&)> accepts;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NameLimitFilter)
    };
}
