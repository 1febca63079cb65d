#pragma once

#include "engine/MarvestaProcessor.h"

// The processor as the plug-in ships it: the engine's processor with its
// window. Only the plug-in target ties the two together.
class MarvestaPluginProcessor final : public MarvestaProcessor
{
public:
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
};
