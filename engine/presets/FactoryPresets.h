#pragma once

#include <vector>

#include "engine/presets/PresetValues.h"

namespace marvesta
{
    // One built-in preset. The name is a string literal that lives as long as
    // the module.
    struct FactoryPreset
    {
        const char* name = nullptr;
        PresetValues values;
    };

    // The nine factory presets in menu order; a preset's position is its index
    // everywhere (preset bar, saved state). Built once, on first use.
    const std::vector<FactoryPreset>& getFactoryPresets();

    // The IDs that presets carry, in the order in which they are written,
    // read and applied: "mode", "targetLufs", "targetGr", "ceiling", "weight",
    // "release". Built once, on first use.
    const juce::StringArray& getPresetParameterIds();

    // Builds the factory table; only getFactoryPresets calls it.
    std::vector<FactoryPreset> buildFactoryPresets();

    // The values a factory row gives: mode, ceiling, weight, release, and the
    // target under "targetLufs" for MASTER (mode 1) or "targetGr" for MIX.
    PresetValues makeFactoryPreset (int mode, float target, float ceiling, float weight, float release);
}
