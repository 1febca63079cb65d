#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "editor/MarvestaPanel.h"

#include <memory>

class MarvestaProcessor;

// The plug-in window: one MarvestaPanel laid out at 960 x 600 and shown at
// one of the seven window scales. The host cannot resize it; the panel's
// size choice does, and the choice is remembered for the next window.
class MarvestaEditor : public juce::AudioProcessorEditor
{
public:
    explicit MarvestaEditor (MarvestaProcessor& processor);
    ~MarvestaEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // Shows the panel at the allowed scale nearest to x and selects its size
    // item without notification.
    void setScale (float x);

    MarvestaPanel& getPanel() noexcept { return panel; }

private:
    MarvestaPanel panel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MarvestaEditor)
};
