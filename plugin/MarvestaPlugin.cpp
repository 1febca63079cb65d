// The plug-in's composition root: the only place that ties the engine to its
// window, and the factory JUCE's VST3 wrapper calls for each instance.
#include "MarvestaEditor.h"
#include "MarvestaProcessor.h"

juce::AudioProcessorEditor* MarvestaProcessor::createEditor()
{
    return new MarvestaEditor (*this);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new MarvestaProcessor();
}
