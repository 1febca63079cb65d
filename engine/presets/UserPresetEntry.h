#pragma once

#include <juce_core/juce_core.h>

namespace marvesta
{
    // One preset file of the user preset folder, as listed.
    struct UserPresetEntry
    {
        juce::String name;   // the name it was saved under (presetNameOfFile)
        juce::File file;
    };
}
