/*
 * Checks the factory preset table, the preset parameter id list and makeFactoryPreset against
 * values written out by hand. The first test compares every entry of getFactoryPresets, in order,
 * with expectedTable and also checks that repeated calls return the same table object. The second
 * checks the id list in the same way. The last checks that makeFactoryPreset stores its single
 * target under targetLufs when mode is 1 and under targetGr when mode is 0.
 */
#include <gtest/gtest.h>

#include "engine/presets/FactoryPresets.h"

using marvesta::PresetValues;

namespace
{
// One row per factory preset, in table order: the name, then the six values in the order of
// getPresetParameterIds.
struct ExpectedFactoryPreset
{
    const char* name;
    float mode, targetLufs, targetGr, ceiling, weight, release;
};

// Mode 1 rows carry their own LUFS target and targetGr 3; mode 0 rows carry their own targetGr and
// targetLufs -14, the value the unused target is given.
const ExpectedFactoryPreset expectedTable[] = {
    { "Master Streaming -14", 1, -14, 3, -1.0f,  50, 50 },
    { "Master Clean -14",     1, -14, 3, -1.0f,   0, 30 },
    { "Master Thick -11",     1, -11, 3, -1.0f, 100, 40 },
    { "Master Loud -9",       1,  -9, 3, -1.0f,  60, 60 },
    { "Master Club -9",       1,  -9, 3, -0.3f,  80, 70 },
    { "Mix Bus 2 dB",         0, -14, 2, -1.0f,  50, 50 },
    { "Drum Bus 4 dB",        0, -14, 4, -1.0f,  70, 60 },
    { "Vocal 2 dB",           0, -14, 2, -1.0f,  20, 40 },
    { "Bass 3 dB",            0, -14, 3, -1.0f,  80, 30 },
};
}

TEST (FactoryPresets, TableHoldsTheNinePresetsWithAllSixValuesAndTheDefaultForTheUnusedTarget)
{
    const auto& table = marvesta::getFactoryPresets();
    // Equal addresses show that both calls hand back one shared table rather than a fresh copy
    // each time.
    EXPECT_EQ (&table, &marvesta::getFactoryPresets());
    // ASSERT rather than EXPECT, so the loop below never indexes past the end of either table when
    // the sizes differ.
    ASSERT_EQ (table.size(), std::size (expectedTable));

    for (size_t i = 0; i < table.size(); ++i)
    {
        const auto& e = expectedTable[i];
        SCOPED_TRACE (e.name);
        EXPECT_STREQ (table[i].name, e.name);
        // Built as a PresetValues map, so the comparison below also fails on an extra id or a
        // missing id, not only on a wrong value.
        const PresetValues expected { { "mode", e.mode }, { "targetLufs", e.targetLufs }, { "targetGr", e.targetGr },
                                      { "ceiling", e.ceiling }, { "weight", e.weight }, { "release", e.release } };
        // Exact: the values are the floats the table names (-0.3 the float nearest to it).
        EXPECT_EQ (table[i].values, expected);
        // No factory preset stores gain, so loading one can never move it.
        EXPECT_EQ (table[i].values.count ("gain"), 0u);
    }
}

TEST (FactoryPresets, ParameterIdsAreTheSixPresetIdsInFileOrder)
{
    const auto& ids = marvesta::getPresetParameterIds();
    EXPECT_EQ (&ids, &marvesta::getPresetParameterIds());
    EXPECT_EQ (ids, juce::StringArray ({ "mode", "targetLufs", "targetGr", "ceiling", "weight", "release" }));
}

TEST (FactoryPresets, MakeFactoryPresetPutsTheTargetUnderTheModesParameterOnly)
{
    // Five arguments, no name: with mode 1 the second argument lands under targetLufs and targetGr
    // is absent, unlike the table entries, which hold both targets.
    EXPECT_EQ (marvesta::makeFactoryPreset (1, -9.0f, -1.0f, 60.0f, 60.0f),
               (PresetValues { { "mode", 1.0f }, { "targetLufs", -9.0f }, { "ceiling", -1.0f }, { "weight", 60.0f }, { "release", 60.0f } }));
    EXPECT_EQ (marvesta::makeFactoryPreset (0, 2.0f, -1.0f, 50.0f, 50.0f),
               (PresetValues { { "mode", 0.0f }, { "targetGr", 2.0f }, { "ceiling", -1.0f }, { "weight", 50.0f }, { "release", 50.0f } }));
}
