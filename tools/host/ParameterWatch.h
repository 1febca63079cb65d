#pragma once

#include <functional>

#include <juce_audio_processors/juce_audio_processors.h>

// Watches every parameter of a hosted plug-in the way a host's automation
// does: each change gesture and each value the plug-in reports, in order, as
// "begin mode", "value mode MASTER" and "end mode" (the plug-in's own IDs
// where the host knows them). A DAW records automation from exactly these
// calls, so a change outside a gesture would be lost or recorded wrongly.
class ParameterWatch : private juce::AudioProcessorParameter::Listener
{
public:
    // Calls onEvent for each event as it arrives, if given.
    explicit ParameterWatch (juce::AudioPluginInstance& instance, std::function<void (const juce::String&)> onEvent = {});
    ~ParameterWatch() override;

    const juce::StringArray& getEvents() const noexcept { return events; }
    void clear() { events.clear(); }

    // The events of one parameter, without its ID: "begin", "value 3.0 dB", "end".
    juce::StringArray eventsOf (const juce::String& id) const;

private:
    void parameterValueChanged (int index, float newValue) override;
    void parameterGestureChanged (int index, bool starting) override;
    void add (const juce::String& event);

    juce::AudioPluginInstance& instance;
    std::function<void (const juce::String&)> onEvent;
    juce::StringArray events;
};
