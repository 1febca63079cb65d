// The processor without its window, for binaries that run the engine alone
// (tests, benchmarks): the plug-in links plugin/'s definition instead.
#include "MarvestaProcessor.h"

juce::AudioProcessorEditor* MarvestaProcessor::createEditor()
{
    return nullptr;
}
