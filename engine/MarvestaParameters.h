#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "parameters/ParameterTable.h"

// The ten host parameters as JUCE parameters, made from the parameter table.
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

    // The ten parameters of the table, in its order (the order the host lists them).
    juce::AudioProcessorValueTreeState::ParameterLayout buildParameterLayout();
}
