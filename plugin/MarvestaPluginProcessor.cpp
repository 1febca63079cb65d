/*
 * Gives the engine's processor its window, a MarvestaEditor bound to this processor.
 */
#include "plugin/MarvestaPluginProcessor.h"

#include "editor/MarvestaEditor.h"

juce::AudioProcessorEditor* MarvestaPluginProcessor::createEditor()
{
    return new MarvestaEditor (*this);
}

bool MarvestaPluginProcessor::hasEditor() const { return true; }
