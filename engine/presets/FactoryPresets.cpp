/*
 * Builds the table of built-in presets from a compact row list and hands it out by reference. Each
 * row goes through makeFactoryPreset, which files the row's target under the ID its mode uses, and
 * buildFactoryPresets then adds the default for the other target. As a result each factory preset
 * holds all six preset IDs.
 */
#include "engine/presets/FactoryPresets.h"

#include "parameters/ParameterTable.h"

namespace marvesta
{
namespace
{
    // The defaults of the two targets: a preset gets the default for the
    // target its mode does not use.
    constexpr float defaultTargetLufs = (float) parameter::targetLufs.defaultValue;
    constexpr float defaultTargetGr = (float) parameter::targetGr.defaultValue;

    struct FactoryRow
    {
        const char* name;
        int mode;
        float target, ceiling, weight, release;
    };

    // Row order is menu order and thus preset index; target is the value filed under targetLufs
    // for masterMode rows and under targetGr for the others.
    constexpr FactoryRow factoryRows[] = {
        { "Master Streaming -14", masterMode, -14.0f, -1.0f,  50.0f, 50.0f },
        { "Master Clean -14",     masterMode, -14.0f, -1.0f,   0.0f, 30.0f },
        { "Master Thick -11",     masterMode, -11.0f, -1.0f, 100.0f, 40.0f },
        { "Master Loud -9",       masterMode,  -9.0f, -1.0f,  60.0f, 60.0f },
        { "Master Club -9",       masterMode,  -9.0f, -0.3f,  80.0f, 70.0f },
        { "Mix Bus 2 dB",         mixMode,      2.0f, -1.0f,  50.0f, 50.0f },
        { "Drum Bus 4 dB",        mixMode,      4.0f, -1.0f,  70.0f, 60.0f },
        { "Vocal 2 dB",           mixMode,      2.0f, -1.0f,  20.0f, 40.0f },
        { "Bass 3 dB",            mixMode,      3.0f, -1.0f,  80.0f, 30.0f },
    };
}

PresetValues makeFactoryPreset (int mode, float target, float ceiling, float weight, float release)
{
    PresetValues values;
    values[ids::mode] = static_cast<float> (mode);
    // Any mode other than masterMode counts as MIX: the "Drum Bus 4 dB" row (mixMode, 4.0) yields
    // targetGr = 4 and no targetLufs entry until buildFactoryPresets adds the default.
    values[mode == masterMode ? ids::targetLufs : ids::targetGr] = target;
    values[ids::ceiling] = ceiling;
    values[ids::weight] = weight;
    values[ids::release] = release;
    return values;
}

std::vector<FactoryPreset> buildFactoryPresets()
{
    std::vector<FactoryPreset> table;
    table.reserve (std::size (factoryRows));

    for (const auto& row : factoryRows)
    {
        auto values = makeFactoryPreset (row.mode, row.target, row.ceiling, row.weight, row.release);
        // emplace never overwrites: the row's own target keeps its value.
        values.emplace (ids::targetLufs, defaultTargetLufs);
        values.emplace (ids::targetGr, defaultTargetGr);
        table.push_back ({ row.name, std::move (values) });
    }

    return table;
}

const std::vector<FactoryPreset>& getFactoryPresets()
{
    // A function-local static: built on the first call, with thread-safe initialisation guaranteed
    // by C++, and the same vector returned on every later call.
    static const std::vector<FactoryPreset> table = buildFactoryPresets();
    return table;
}

const juce::StringArray& getPresetParameterIds()
{
    static const juce::StringArray presetIds { ids::mode, ids::targetLufs, ids::targetGr,
                                               ids::ceiling, ids::weight, ids::release };
    return presetIds;
}
}
