#include "MarvestaParameters.h"

namespace marvesta
{
std::unique_ptr<juce::AudioParameterFloat> makeFloatParameter (const juce::String& id,
                                                               const juce::String& name,
                                                               float minimum, float maximum,
                                                               float step, float defaultValue,
                                                               const juce::String& unitLabel)
{
    return std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { id, parameterVersionHint },
        name,
        juce::NormalisableRange<float> (minimum, maximum, step, 1.0f, false),
        defaultValue,
        juce::AudioParameterFloatAttributes().withLabel (unitLabel));
}

juce::AudioProcessorValueTreeState::ParameterLayout buildParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { ids::mode, parameterVersionHint },
                                                              "MODE", juce::StringArray { "MIX", "MASTER" }, 1));
    layout.add (makeFloatParameter (ids::gain,       "GAIN",    -12.0f,  24.0f, 0.1f,   0.0f, "dB"));
    layout.add (makeFloatParameter (ids::ceiling,    "CEILING",  -3.0f,   0.0f, 0.1f,  -1.0f, "dBTP"));
    layout.add (makeFloatParameter (ids::weight,     "WEIGHT",    0.0f, 100.0f, 1.0f,  50.0f, {}));
    layout.add (makeFloatParameter (ids::release,    "RELEASE",   0.0f, 100.0f, 1.0f,  50.0f, {}));
    layout.add (makeFloatParameter (ids::targetLufs, "TARGET",  -20.0f,  -6.0f, 0.1f, -14.0f, "LUFS"));
    layout.add (makeFloatParameter (ids::targetGr,   "AMOUNT",    1.0f,  10.0f, 0.1f,   3.0f, "dB"));
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { ids::delta, parameterVersionHint },
                                                            "DELTA", false));
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { ids::matchLevel, parameterVersionHint },
                                                            "MATCH", false));
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { ids::bypass, parameterVersionHint },
                                                            "BYPASS", false));
    return layout;
}
}
