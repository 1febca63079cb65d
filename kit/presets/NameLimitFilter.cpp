#include "kit/presets/NameLimitFilter.h"

namespace quillsong
{
NameLimitFilter::NameLimitFilter (std::function<bool (const juce::String&)> acceptsWholeText)
    : accepts (std::move (acceptsWholeText))
{
}

juce::String NameLimitFilter::filterNewText (juce::TextEditor& editor, const juce::String& newInput)
{
    // The input replaces the selection; a one-line editor stores line
    // breaks as spaces, so they are judged as spaces.
    const auto input = editor.isMultiLine() ? newInput : newInput.replaceCharacters ("\r\n", "  ");
    const auto text = editor.getText();
    const auto selection = editor.getHighlightedRegion();
    const auto before = text.substring (0, selection.getStart());
    const auto after = text.substring (selection.getEnd());

    if (! accepts || accepts (before + input + after))
        return input;

    // The longest beginning of the input that keeps the text acceptable,
    // found by halving: whatever is pasted, only a few dozen questions.
    int taken = 0, refused = input.length();
    while (refused - taken > 1)
    {
        const int middle = taken + (refused - taken) / 2;
        if (accepts (before + input.substring (0, middle) + after))
            taken = middle;
        else
            refused = middle;
    }
    return input.substring (0, taken);
}
}
