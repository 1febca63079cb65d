#pragma once

#include <map>

#include <juce_core/juce_core.h>

namespace marvesta
{
    // Preset values by parameter ID, in the parameters' real units (dB, dBTP,
    // LUFS, 0-100; "mode" holds the choice index). A map holds any subset of
    // the preset IDs and never "gain", "delta", "matchLevel" or "bypass".
    using PresetValues = std::map<juce::String, float>;
}
