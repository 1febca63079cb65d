#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The plug-in's saved state as the host keeps it: the block that
// juce::AudioProcessor::copyXmlToBinary writes ("VC2!", the length of the
// text, the XML text of the parameter tree). Reading one back checks
// everything a damaged or hostile block could harm before the tree may
// replace the state.
class PluginStateBlock
{
public:
    // The parameter tree that a block holds, or an invalid tree when the
    // block fails a check: too short, another magic, a length that is not
    // positive, text that is unsafe or does not parse, or a root that is not
    // the parameter tree's type (compared ignoring case). Every value that
    // the tree would hand to a parameter is a finite number in the tree
    // returned; a value that is none keeps the parameter's present value.
    static juce::ValueTree read (const void* data, int sizeInBytes,
                                 const juce::AudioProcessorValueTreeState& parameters);
};
