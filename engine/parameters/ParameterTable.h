#pragma once

#include <array>

// The ten host parameters as plain data: for each its ID, name, kind, range,
// step, default and unit label, in the order the host lists them. The
// processor's parameter layout is built from this table, and everything else
// that needs one of these facts (LEARN, the factory presets, the window, the
// host tool) reads it here. No JUCE, so that the layers below the engine can
// read it too.

// The IDs are stored in projects and preset files, so they never change.
namespace marvesta::ids
{
    inline constexpr const char* mode       = "mode";
    inline constexpr const char* gain       = "gain";
    inline constexpr const char* ceiling    = "ceiling";
    inline constexpr const char* weight     = "weight";
    inline constexpr const char* release    = "release";
    inline constexpr const char* targetLufs = "targetLufs";
    inline constexpr const char* targetGr   = "targetGr";
    inline constexpr const char* delta      = "delta";
    inline constexpr const char* matchLevel = "matchLevel";
    inline constexpr const char* bypass     = "bypass";
}

namespace marvesta
{
    enum class ParameterKind
    {
        choice,   // items by index; the raw value is the index
        real,     // linear, in real units, on a grid of its step
        toggle    // off 0, on 1
    };

    struct ParameterDefinition
    {
        const char* id;
        const char* name;
        ParameterKind kind;
        double minimum, maximum, step, defaultValue;   // real units; a choice's item indices
        const char* unitLabel;                         // empty when there is none
        const char* const* choiceNames = nullptr;      // a choice's items, minimum to maximum
    };

    // The items of "mode", and their indices (the raw value of "mode").
    inline constexpr int mixMode = 0;
    inline constexpr int masterMode = 1;
    inline constexpr const char* modeNames[] = { "MIX", "MASTER" };

    namespace parameter
    {
        using Kind = ParameterKind;
        inline constexpr ParameterDefinition mode       { ids::mode,       "MODE",    Kind::choice, mixMode, masterMode, 1,  masterMode, "", modeNames };
        inline constexpr ParameterDefinition gain       { ids::gain,       "GAIN",    Kind::real,   -12.0,    24.0,  0.1,    0.0, "dB" };
        inline constexpr ParameterDefinition ceiling    { ids::ceiling,    "CEILING", Kind::real,    -3.0,     0.0,  0.1,   -1.0, "dBTP" };
        inline constexpr ParameterDefinition weight     { ids::weight,     "WEIGHT",  Kind::real,     0.0,   100.0,  1.0,   50.0, "" };
        inline constexpr ParameterDefinition release    { ids::release,    "RELEASE", Kind::real,     0.0,   100.0,  1.0,   50.0, "" };
        inline constexpr ParameterDefinition targetLufs { ids::targetLufs, "TARGET",  Kind::real,   -20.0,    -6.0,  0.1,  -14.0, "LUFS" };
        inline constexpr ParameterDefinition targetGr   { ids::targetGr,   "AMOUNT",  Kind::real,     1.0,    10.0,  0.1,    3.0, "dB" };
        inline constexpr ParameterDefinition delta      { ids::delta,      "DELTA",   Kind::toggle,   0.0,     1.0,  1.0,    0.0, "" };
        inline constexpr ParameterDefinition matchLevel { ids::matchLevel, "MATCH",   Kind::toggle,   0.0,     1.0,  1.0,    0.0, "" };
        inline constexpr ParameterDefinition bypass     { ids::bypass,     "BYPASS",  Kind::toggle,   0.0,     1.0,  1.0,    0.0, "" };
    }

    // All ten, in the order the host lists them.
    inline constexpr std::array<const ParameterDefinition*, 10> parameterTable {
        &parameter::mode, &parameter::gain, &parameter::ceiling, &parameter::weight, &parameter::release,
        &parameter::targetLufs, &parameter::targetGr, &parameter::delta, &parameter::matchLevel, &parameter::bypass
    };
}
