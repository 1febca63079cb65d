// The factory JUCE's VST3 wrapper calls for each instance.
#include "plugin/MarvestaPluginProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new MarvestaPluginProcessor();
}
