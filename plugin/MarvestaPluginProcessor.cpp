#include "MarvestaPluginProcessor.h"

#include "MarvestaEditor.h"

juce::AudioProcessorEditor* MarvestaPluginProcessor::createEditor()
{
    return new MarvestaEditor (*this);
}

bool MarvestaPluginProcessor::hasEditor() const { return true; }
