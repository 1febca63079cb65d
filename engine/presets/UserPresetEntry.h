#pragma once

#include <juce_core/juce_core.h>

namespace marvesta
{
    // One preset file of the user preset folder, as listed.
    struct UserPresetEntry
    {
        juce::String name;   // the file name without its extension
        juce::File file;
    };
}
