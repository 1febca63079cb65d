#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The ten host parameters. The IDs are stored in projects and preset files, so
// they never change.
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
    // Every parameter ID carries this version hint.
    inline constexpr int parameterVersionHint = 1;

    // A linear float parameter in real units whose step is the range's interval.
    std::unique_ptr<juce::AudioParameterFloat> makeFloatParameter (const juce::String& id,
                                                                   const juce::String& name,
                                                                   float minimum, float maximum,
                                                                   float step, float defaultValue,
                                                                   const juce::String& unitLabel);

    // The ten parameters in the order the host lists them.
    juce::AudioProcessorValueTreeState::ParameterLayout buildParameterLayout();
}
