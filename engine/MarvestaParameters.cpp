/*
 * Turns each entry of the parameter table into a choice, float or bool JUCE parameter. Each ID
 * carries the same version hint, and the parameters go into the layout in table order.
 */
#include "engine/MarvestaParameters.h"

namespace marvesta
{
std::unique_ptr<juce::AudioParameterFloat> makeFloatParameter (const juce::String& id,
                                                               const juce::String& name,
                                                               float minimum, float maximum,
                                                               float step, float defaultValue,
                                                               const juce::String& unitLabel)
{
    // A skew of 1 keeps the range linear, and the step makes values snap: with minimum 0 and step
    // 0.5, only 0, 0.5, 1 and so on are allowed.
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

    for (const auto* p : parameterTable)
    {
        const juce::ParameterID id { p->id, parameterVersionHint };
        switch (p->kind)
        {
            case ParameterKind::choice:
            {
                juce::StringArray items;
                // A choice gets one name per whole step from minimum to maximum, so a range of 0
                // to 2 reads three names from choiceNames.
                for (int i = 0; i <= (int) (p->maximum - p->minimum); ++i)
                    items.add (p->choiceNames[i]);
                // The default index counts from the minimum: a minimum of 1 and a default of 2
                // select the second item.
                layout.add (std::make_unique<juce::AudioParameterChoice> (id, p->name, items,
                                                                          (int) (p->defaultValue - p->minimum)));
                break;
            }
            case ParameterKind::real:
                layout.add (makeFloatParameter (p->id, p->name, (float) p->minimum, (float) p->maximum,
                                                (float) p->step, (float) p->defaultValue, p->unitLabel));
                break;
            case ParameterKind::toggle:
                // A toggle starts on when its table default is above 0.5, so 1 is on and 0 is off.
                layout.add (std::make_unique<juce::AudioParameterBool> (id, p->name, p->defaultValue > 0.5));
                break;
        }
    }
    return layout;
}
}
